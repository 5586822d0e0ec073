#!/usr/bin/env bash
# The captures of program output in the README, the user guide and the
# manual pages, made from the programs of BIN (default build/bin) against
# simulated radios in a temporary folder:
#
#   scripts/captures.sh [BIN]           writes each capture into its block
#   scripts/captures.sh --check [BIN]   changes nothing; exits 1 when a block
#                                       differs from what the programs print
#
# A block is marked in Markdown by "<!-- capture: NAME -->" and
# "<!-- /capture -->" lines, its text indented four columns more than the
# marker (an indented code block); in roff by ".\" capture: NAME" and
# ".\" /capture" lines inside .nf/.fi, the text escaped for roff. A capture
# is "$ COMMAND" followed by what the command printed on standard output and
# standard error, in the order it came; a few are a file the programs wrote
# (a trace), and the screens are cut from the golden screens of
# tests/golden/screens. Trailing blanks and blank lines at the end are left
# out.
#
# Made the same way each time: TZ=UTC and the C locale; each group of
# captures runs in a folder of its own under the temporary folder, shown
# without it ($TMP/fleet/home/shop/radios as /home/shop/radios); the history
# database is the group's, and before it is listed its events' user and
# host are set to "ann" and "bench1" and their files shown without the
# temporary folder there too. What still differs from run to run (the
# time of day, durations, SHA-256 sums of images that hold the day's date,
# pseudo-terminal numbers, process ids, the milliseconds of a trace) is
# masked when a block is compared: a block whose masked text is unchanged
# keeps the values of the run that wrote it.
set -euo pipefail

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
src=$(cd "$(dirname "$0")/.." && pwd -P)
bin=$(cd "${1:-$src/build/bin}" && pwd -P)
cd "$src"
documents=(README.md docs/user-guide.md man/*.1)
fixtures=$src/tests/printer/fixtures

work=$(mktemp -d)
work=$(cd "$work" && pwd -P)
trap 'rm -rf "$work"' EXIT
out=$work/captures
mkdir -p "$out"

export TZ=UTC LC_ALL=C TERM=xterm PATH="$bin:$PATH"
unset QVR_TRACE QVR_BACKUP QVR_HISTORY_FILE XDG_DATA_HOME

# --- the groups of captures -------------------------------------------------
# Each runs in a subshell, in the folder FOLDER under its root $work/NAME,
# with COM1 of qvr.ovr and qvr.ports on the simulated radio radio.link.

die() {
  echo "captures.sh: $group: $*" >&2
  exit 1
}

start_group() {  # NAME FOLDER
  group=$1
  root=$work/$1
  folder=$root$2
  mkdir -p "$folder"
  cd "$folder"
  export HOME=$root QVR_HISTORY=$root/history.sqlite
  printf 'QVR\000\001\000' >qvr.ovr
  printf 'COM1=%s/radio.link\n' "$folder" >qvr.ports
  sim=
  holder=
  trap 'for p in $sim $holder; do kill "$p" 2>/dev/null || true; done' EXIT
}

# Polls until the command succeeds (60 seconds at most).
wait_until() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 1200 ] || die "timed out waiting for: $*"
    sleep 0.05
  done
}

# A radio on radio.link, with qvrsim's options; $sim is its process.
radio() {
  "$bin/qvrsim" --link "$folder/radio.link" "$@" >>"$root/qvrsim.out" 2>&1 &
  sim=$!
  wait_until test -e "$folder/radio.link"
}
# The radio switched off, or (gone) waited for until it leaves by itself.
radio_off() {
  kill -TERM "$sim"
  radio_gone
}
radio_gone() {
  wait "$sim" || true
  sim=
}

# The group's paths without its root.
shown() {
  sed "s|$root||g"
}

# cap NAME COMMAND: "$ COMMAND" and what it prints, appended to capture NAME.
cap() {
  local name=$1
  shift
  { printf '$ %s\n' "$*"; eval "$*" </dev/null 2>&1 || true; } | shown >>"$out/$name"
}

# The events' user and host as the documents show them, and their files
# without the group's root (so that the listing cuts a long path as it
# would cut the one shown).
pin_history() {
  sqlite3 "$QVR_HISTORY" "UPDATE events SET user = 'ann', host = 'bench1',
                                             file_name = replace(file_name, '$root', '')"
}

# A personality of band 0 with three channels (channel 3 receives on
# 151.0250), made with qvrtool from the New personality.
make_personality() {  # FILE
  cp "$fixtures/new.QVR" "$1"
  printf 'channel,tx_mhz,tx_tonvex\n1,150.000,100.0\n2,150.500,131.8\n3,151.025,023\n' >plan.csv
  qvrtool import-csv "$1" plan.csv >/dev/null 2>&1 || die "import-csv $1"
  rm plan.csv
}

# A write from qvr's editor (qvrwt on a temporary copy, the event named as
# qvr names it) and a read of the radio into a new file.
write_from_editor_and_read() {
  radio --memory radio.mem
  make_personality temp.QVR
  QVR_HISTORY_FILE='(new personality)' qvrwt temp.QVR >/dev/null 2>&1 </dev/null || true
  rm temp.QVR
  qvrrd COPY1.QVR >/dev/null 2>&1 </dev/null || true
  radio_off
  pin_history
}

# README: the walkthrough after ./demo.sh, in the folder demo/ of a clone.
walkthrough() {
  start_group walkthrough /home/ann/qvr/demo
  mkdir -p ../build
  ln -s "$bin" ../build/bin
  write_from_editor_and_read
  cd ..
  cap walkthrough-history build/bin/qvrtool history
  cap walkthrough-show build/bin/qvrtool show 1
}

# The user guide's history: the same transfers in the shop's folder.
guide_history() {
  start_group history /home/shop/radios
  write_from_editor_and_read
  cap history qvrtool history
  cap history qvrtool show 1
}

# A batch of two radios, the second losing its cable part-way and tried
# again; the history it leaves; the last radio compared with the template;
# two units' personalities compared.
fleet() {
  start_group fleet /home/shop/radios
  make_personality FIRE.QVR
  mkfifo answers
  radio --memory radio1.mem --band 1
  printf '$ qvrtool fleet FIRE.QVR --ani-from 1001 --count 2\n' >"$out/fleet"
  qvrtool fleet FIRE.QVR --ani-from 1001 --count 2 <answers >fleet.out 2>&1 &
  local batch=$!
  exec 3>answers
  wait_until grep -q "press Enter" fleet.out
  radio_off
  radio --memory radio2.mem --band 2 --unplug-after 5
  echo >&3
  wait_until grep -q "r to retry" fleet.out
  radio_gone
  radio --memory radio2.mem --band 2
  echo r >&3
  wait "$batch" || true
  exec 3>&-
  shown <fleet.out >>"$out/fleet"
  pin_history
  cap fleet-history qvrtool history
  cap fleet-diff-radio qvrtool diff FIRE.QVR --radio
  radio_off
  qvrimg decode radio1.mem UNIT1.QVR 16 2>/dev/null || die "decode radio1.mem"
  qvrimg decode radio2.mem UNIT2.QVR 16 2>/dev/null || die "decode radio2.mem"
  qvrtool export-csv UNIT2.QVR | sed 's/^3,151.02500,151.02500,/3,151.02500,151.03750,/' >plan.csv
  qvrtool import-csv UNIT2.QVR plan.csv >/dev/null 2>&1 || die "import-csv UNIT2.QVR"
  cap diff qvrtool diff UNIT1.QVR UNIT2.QVR
}

# A fleet job of two units on a history server of the group's own (a
# throwaway PostgreSQL cluster on a Unix socket in the group's folder, run
# as the user nobody when this runs as root): made, a unit taken on bench
# north, its radio refused on bench south, which takes the other unit; the
# job's status and list.
fleet_job() {
  start_group fleet-job /home/shop
  . "$src/scripts/pg_server.sh"
  [ -n "$pg" ] || die "no PostgreSQL server installed (scripts/deps.sh installs it)"
  chmod 755 "$work" "$root"
  mkdir -p "$root/run"
  trap 'kill $sim 2>/dev/null || true
        pg_server_stop "$root/run/postgresql" || true' EXIT
  pg_server_start "$root/run/postgresql" -c fsync=off || die "the PostgreSQL server did not start"
  export QVR_HISTORY="host=$root/run/postgresql user=qvr dbname=shop" QVR_BENCH=admin
  export XDG_DATA_HOME=$root/admin
  qvrtool server init >/dev/null 2>&1 || die "server init failed"
  make_personality FIRE.QVR
  cap fleet-job-create qvrtool fleet-job create fire FIRE.QVR --ani-from 1001 --count 2
  local b shop=$folder
  for b in north south; do
    mkdir -p "$shop/$b"
    cp qvr.ovr "$shop/$b/"
    printf 'COM1=%s/%s/radio.link\n' "$shop" "$b" >"$shop/$b/qvr.ports"
  done
  # north: one unit, then the end of its input ends the batch.
  folder=$shop/north
  cd "$folder"
  radio --memory "$shop/radio1.mem" --band 1
  printf '$ qvrtool fleet --job fire\n' >"$out/fleet-job-north"
  QVR_BENCH=north XDG_DATA_HOME=$root/north qvrtool fleet --job fire </dev/null 2>&1 |
    shown >>"$out/fleet-job-north"
  radio_off
  # south: north's radio first, then one of its own.
  folder=$shop/south
  cd "$folder"
  radio --memory "$shop/radio1.mem" --band 1
  printf '$ qvrtool fleet --job fire --auto\n' >"$out/fleet-job-south"
  QVR_BENCH=south XDG_DATA_HOME=$root/south qvrtool fleet --job fire --auto \
    </dev/null >fleet.out 2>&1 &
  local batch=$!
  wait_until grep -q "connect the next radio" fleet.out
  radio_off
  radio --memory "$shop/radio2.mem" --band 2
  wait "$batch" || true
  radio_off
  shown <fleet.out >>"$out/fleet-job-south"
  cd "$shop"
  cap fleet-job-status qvrtool fleet-job status fire
  cap fleet-job-list qvrtool fleet-job list
}

# qvrtool's commands; a customer's channel list with an unknown column and
# two refused cells.
commands() {
  start_group commands /home/shop/radios
  cap qvrtool-help qvrtool --help
  cp "$fixtures/new.QVR" NEW.QVR
  printf 'channel,tx_mhz,tx_tonvex,colour\n1,150.0021,100.0,red\n2,150.500,99.9,blue\n' >customer.csv
  cap import-csv qvrtool import-csv NEW.QVR customer.csv
}

# The ports of qvr.ports (COM1 the radio, named relative to the folder; COM2
# a cable that is not plugged in), free and then held by another program (a
# shell that keeps COM1 open and locked); a tool that finds COM1 held. Only the
# lines of the ports qvr.ports names are kept: the machine's own ports and
# hints differ from one machine to the next.
ports() {
  start_group ports /home/shop/radios
  local cable=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
  printf 'COM1=radio.link\nCOM2=%s\n' "$cable" >qvr.ports
  make_personality UNIT7.QVR
  radio
  local pty
  pty=$(readlink radio.link)
  cap ports-free qvrtool ports
  mkfifo hold
  bash -c 'exec 7<>radio.link && flock -n 7 && : >held && read -r -t 120 _ <>hold' &
  holder=$!
  wait_until test -e held
  cap ports-held qvrtool ports
  cap qvrwt-busy qvrwt UNIT7.QVR
  kill "$holder"
  wait "$holder" || true
  holder=
  radio_off
  cat "$out/ports-free" "$out/ports-held" |
    awk -v a="$pty:" -v b="$cable:" '
      /^\$ / || /^qvr\.ports: / || index($0, a) == 1 || index($0, b) == 1 { keep = 1; print; next }
      /^ / && keep { print; next }
      { keep = 0 }' >"$out/ports"
  rm "$out/ports-free" "$out/ports-held"
}

# The writer against a radio with a fault, in line mode; for a capture
# named trace-... the trace of the line it wrote.
fault() {  # GROUP CAPTURE QVRSIM-OPTION...
  start_group "$1" /home/shop/radios
  local capture=$2
  shift 2
  make_personality UNIT7.QVR
  radio "$@"
  case $capture in
  trace-*)
    qvrwt --trace unit7.trace UNIT7.QVR </dev/null >/dev/null 2>&1 || true
    shown <unit7.trace >"$out/$capture"
    ;;
  *) cap "$capture" qvrwt UNIT7.QVR ;;
  esac
  radio_off
}

# The verify error's trace, shortened: the record sent to 0020, the
# read-back and the end. Hex shows its first bytes; the record's text its
# first 34 characters, the read-back's its first 8 and those of bytes 20h
# to 2Ch, "..." where text is left out.
verify_trace() {
  fault verify-trace trace-verify-full --corrupt-byte 0x28
  awk 'function shorten(bytes,  h) { h = substr(hex, 1, 3 * bytes - 1); return length(hex) > length(h) ? h " ..." : h }
       { prefix = substr($0, 1, 20); rest = substr($0, 21); bar = index(rest, " |") }
       bar == 0 { next }
       { hex = substr(rest, 1, bar - 1); text = substr(rest, bar + 2, length(rest) - bar - 2) }
       text ~ /^G1200020/ { print prefix shorten(16) " |" substr(text, 1, 34) "...|"; next }
       text == "G7" { print; readback = 1; next }
       readback { print prefix shorten(8) " |" substr(text, 1, 8) "..." substr(text, 65, 26) "...|"; readback = 0; next }
       text == "G9" { print }' "$out/trace-verify-full" >"$out/trace-verify-error"
  rm "$out/trace-verify-full"
}

# qvr on a terminal too small, without one, and with a TERM it cannot use.
terminal() {
  start_group terminal /home/shop/radios
  plain() {  # a program's lines on a pseudo-terminal, without its control sequences
    sed -E 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b[()][0-9A-Za-z]//g; s/\x1b[=>]//g; s/\r//g' | grep -v '^$'
  }
  {
    echo '$ stty size'
    script -qec 'stty rows 20 cols 70; stty size' /dev/null | plain
    echo '$ qvr'
    script -qec 'stty rows 20 cols 70; qvr' /dev/null | plain || true
  } | shown >"$out/qvr-small-terminal"
  cap qvr-no-terminal 'qvr </dev/null'
  {
    echo '$ TERM=vt999 qvr'
    TERM=vt999 script -qec qvr /dev/null | plain || true
    echo '$ TERM=dumb qvr'
    TERM=dumb script -qec qvr /dev/null | plain || true
    echo '$ env -u TERM qvr'
    script -qec 'env -u TERM qvr' /dev/null | plain || true
  } | shown >"$out/qvr-terminal-type"
}

# Screens of qvr and the tools, cut from the golden files of tests/golden,
# which the golden tests compare whole with what the programs show: the
# capture screen-NAME, its golden file, the first row and column and the
# number of rows and columns shown.
screens=(
  "qvr-directory            qvr-directory             0  0 25 80"
  "qvr-utility-keys         qvr-utility              22  0  3 80"
  "qvr-port                 qvr-port                  9 20 12 41"
  "qvr-change-dir           qvr-change-dir            9 20 10 41"
  "qvr-delete               qvr-delete                9 20 10 41"
  "qvr-print                qvr-print                 5 20 17 41"
  "qvr-print-file           qvr-print-file            5 20 17 41"
  "qvr-printout             qvr-printout              0  0 25 80"
  "qvr-ext                  qvr-ext                   9 20 10 41"
  "qvr-history-backup       qvr-history-backup        5  1 16 78"
  "editor-rich-decode       editor-rich-decode        0  0 25 80"
  "editor-rich-crystal      editor-rich-crystal       5  0 16 80"
  "editor-rich-text         editor-rich-text          5 20 17 39"
  "editor-rich-tone         editor-rich-tone          5 20 17 41"
  "editor-rich-options      editor-rich-options       5 17 17 46"
  "editor-rich-scan         editor-rich-scan          7 17 12 46"
  "editor-rich-ani          editor-rich-ani           5 14 17 52"
  "editor-rich-dial         editor-rich-dial          5 15 14 52"
  "editor-rich-save         editor-rich-save          7 15 14 51"
  "qvr-program              qvr-program               9 20 12 41"
  "editor-new-program       editor-new-program        9 20 12 41"
  "qvr-read                 qvr-read                  9 20 12 41"
  "maintenance-files-count  maintenance-files-count   0  0 25 80"
  "maintenance-data-changed maintenance-data-changed  0  0 25 80"
  "maintenance-save-read    maintenance-save-read     8 20 11 41"
  "qvrwt-wrong-radio        qvrwt-wrong-radio        10 10  7 61"
  "qvr-help-field           qvr-help-field            5 20 17 41"
  "qvr-help-window          qvr-help-window           0  0 25 80"
  "qvr-program-no-port      qvr-program-no-port      10 10  8 61"
)
# The golden tests' folders (their random part masked), as the guide names
# them. The blanks a shorter name leaves go to the last run of blanks in its
# row, as a shorter text would leave them.
golden_folders=(
  "/tmp/qvr-test-~~~~~~/work /home/shop/radios"
  "/tmp/qvr-test-~~~~~~/prog /home/shop/qvr"
)

golden_screens() {
  group=screens
  local LC_ALL=C.UTF-8
  local spec name golden first column rows columns text line part pair from to head
  for spec in "${screens[@]}"; do
    read -r name golden first column rows columns <<<"$spec"
    text=()
    while IFS= read -r line; do
      line=${line#*|}
      text+=("${line%|}")
    done < <(sed -n '/^text$/,/^foreground/p' "$src/tests/golden/screens/$golden.screen" | sed '1d;$d')
    [ "${#text[@]}" -eq 25 ] || die "$golden.screen: not 25 rows of text"
    for ((row = first; row < first + rows; row++)); do
      part=${text[row]:column:columns}
      for pair in "${golden_folders[@]}"; do
        read -r from to <<<"$pair"
        if [[ $part == *"$from"* ]]; then
          part=${part/"$from"/"$to"}
          head=${part%  *}
          printf -v to '%*s' $((${#from} - ${#to})) ''
          part=$head$to${part:${#head}}
        fi
      done
      [[ $part != *"~"* ]] || die "$golden.screen: row $row is masked where screen-$name shows it"
      printf '%s\n' "$part"
    done >"$out/screen-$name"
  done
}

groups=(
  walkthrough
  guide_history
  fleet
  fleet_job
  commands
  ports
  "fault silent qvrwt-silent --silent"
  "fault silent-trace trace-silent --silent"
  "fault wrong-type qvrwt-wrong-type --wrong-type"
  "fault wrong-type-trace trace-wrong-type --wrong-type"
  "fault verify qvrwt-verify-error --corrupt-byte 0x28"
  verify_trace
  terminal
  golden_screens
)
pids=()
for g in "${groups[@]}"; do
  (eval "$g") &
  pids+=($!)
done
failed=0
for p in "${pids[@]}"; do
  wait "$p" || failed=1
done
[ "$failed" -eq 0 ] || exit 1

# --- the blocks of the documents -------------------------------------------

# What differs from run to run, masked for the comparison.
masked() {
  sed -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[ T][0-9]{2}:[0-9]{2}:[0-9]{2}Z?/<time>/g' \
    -e 's/^( *)Duration: +[0-9.]+ s$/\1Duration: <seconds>/' \
    -e 's/[0-9a-f]{64}/<sha-256>/g' \
    -e 's#/dev/pts/[0-9]+#/dev/pts/<n>#g' \
    -e 's/pid [0-9]+/pid <n>/g' \
    -e 's/^ *[0-9]+ (out|in) /<ms> \1 /' "$1"
}

# A capture as the block of a document shows it, without blank lines at its
# end.
formatted() {  # DOCUMENT MARKER-LINE CAPTURE
  case $1 in
  *.md)
    local indent
    indent=$(printf '%s' "$2" | sed -E 's/^( *).*/\1/')
    sed -E -e "s/^/$indent    /" -e 's/[[:space:]]+$//' "$3"
    ;;
  *)
    sed -E -e 's/[[:space:]]+$//' -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^([.'])/\\\\\&\\1/" "$3"
    ;;
  esac | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

start_marker='^ *(<!--|\.\\") capture: [a-z0-9-]+( -->)?$'
end_marker='^ *(<!--|\.\\") /capture( -->)?$'
blocks=$work/blocks
changed=0
used=" "
for document in "${documents[@]}"; do
  file=$src/$document
  dir=$blocks/$document
  mkdir -p "$dir"
  document_changed=0
  while IFS= read -r marker; do
    name=$(printf '%s' "$marker" | sed -E 's/.*capture: ([a-z0-9-]+).*/\1/')
    if [ ! -f "$out/$name" ]; then
      echo "captures.sh: $document: no capture named $name" >&2
      exit 1
    fi
    used="$used$name "
    MARKER=$marker END=$end_marker awk '
      $0 == ENVIRON["MARKER"] { inside = 1; next }
      inside && $0 ~ ENVIRON["END"] { exit }
      inside { print }' "$file" >"$dir/$name.old"
    formatted "$document" "$marker" "$out/$name" >"$dir/$name.new"
    if cmp -s <(masked "$dir/$name.old") <(masked "$dir/$name.new"); then
      cp "$dir/$name.old" "$dir/$name"
    else
      echo "$document: capture $name differs from what the programs print now:"
      diff -u --label "$document ($name)" --label "what the programs print" \
        "$dir/$name.old" "$dir/$name.new" || true
      cp "$dir/$name.new" "$dir/$name"
      document_changed=1
      changed=1
    fi
  done < <(grep -E "$start_marker" "$file" || true)
  if [ "$document_changed" -eq 1 ] && [ "$check" -eq 0 ]; then
    DIR=$dir START=$start_marker END=$end_marker awk '
      $0 ~ ENVIRON["START"] { dir = ENVIRON["DIR"]; print; name = $0; sub(/.*capture: /, "", name); sub(/ .*/, "", name)
                   while ((getline line < (dir "/" name)) > 0) print line
                   close(dir "/" name); skipping = 1; next }
      skipping && $0 ~ ENVIRON["END"] { skipping = 0 }
      !skipping { print }' "$file" >"$file.new"
    mv "$file.new" "$file"
    echo "captures.sh: $document written"
  fi
done

for capture in "$out"/*; do
  name=${capture##*/}
  case $used in
  *" $name "*) ;;
  *)
    echo "captures.sh: the capture $name is in no document" >&2
    exit 1
    ;;
  esac
done
if [ "$changed" -eq 1 ] && [ "$check" -eq 1 ]; then
  echo "The blocks above no longer show what the programs print; scripts/captures.sh rewrites them."
  exit 1
fi
