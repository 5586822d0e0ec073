#!/usr/bin/env bash
# Builds the suite and starts qvr in the folder demo/, with two sample
# personalities and a simulated radio on COM1 of that folder. The radio stops
# when qvr ends.
set -euo pipefail
cd "$(dirname "$0")"
# The programs need a terminal of at least 80 x 25 characters (80 x 24 is a
# common default): checked before anything is built. A smaller terminal is
# asked to resize itself (the xterm window-size sequence) and checked again.
if ! [ -t 0 ] || ! [ -t 1 ] || ! size=$(stty size 2>/dev/null); then
  echo "demo.sh: run it in a terminal of at least 80 x 25 characters." >&2
  exit 1
fi
read -r rows cols <<<"$size"
if [ "$rows" -lt 25 ] || [ "$cols" -lt 80 ]; then
  printf '\033[8;%d;%dt' "$((rows < 25 ? 25 : rows))" "$((cols < 80 ? 80 : cols))"
  for _ in $(seq 1 20); do
    sleep 0.05
    read -r rows cols <<<"$(stty size)"
    if [ "$rows" -ge 25 ] && [ "$cols" -ge 80 ]; then break; fi
  done
fi
if [ "$rows" -lt 25 ] || [ "$cols" -lt 80 ]; then
  echo "demo.sh: this terminal has $cols x $rows characters; make its window at least 80 x 25 and start ./demo.sh again." >&2
  exit 1
fi
. scripts/deps.sh
qvr_need_packages "${QVR_BUILD_PACKAGES[@]}"

echo "Building the suite into build/ ..."
cmake -S . -B build -DQVR_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
bin=$(cd build/bin && pwd)
mkdir -p demo
folder=$(cd demo && pwd)

# Sample personalities: a fleet of five channels with tones, codes, scan, home
# channel and a dialing number, and one fresh from New; both can be saved and
# programmed as they are. Files of an earlier run are left as they are.
[ -e "$folder/FLEET.QVR" ] || cp scripts/demo/FLEET.QVR "$folder/FLEET.QVR"
[ -e "$folder/NEW.QVR" ] || cp tests/printer/fixtures/new.QVR "$folder/NEW.QVR"
# COM1 of this folder is the simulated radio; qvr.ovr selects COM1.
printf '# the demo radio\nCOM1=%s/radio.link\n' "$folder" >"$folder/qvr.ports"
[ -e "$folder/qvr.ovr" ] || printf 'QVR\000\001\000' >"$folder/qvr.ovr"

rm -f "$folder/radio.link"
"$bin/qvrsim" --link "$folder/radio.link" --memory "$folder/radio.mem" \
  --log "$folder/radio.log" >>"$folder/radio.out" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 1 500); do [ -e "$folder/radio.link" ] && break; sleep 0.01; done
if [ ! -e "$folder/radio.link" ]; then
  echo "The simulated radio did not start; see $folder/radio.out" >&2
  exit 1
fi

(cd "$folder" && "$bin/qvr") || true   # qvr ends with status 1
cat <<TEXT
The demo has ended. In $folder:
  radio.mem    the simulated radio's 512-byte memory
  radio.log    every command the radio received
Run ./demo.sh again to go on where you left off.
TEXT
