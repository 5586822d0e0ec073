#!/usr/bin/env bash
# Builds the suite and shows it working. Until the main program exists this
# prints a sample personality.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qvr_need_packages "${QVR_BUILD_PACKAGES[@]}"

cmake -S . -B build -DQVR_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
demo=demo
mkdir -p "$demo"
if [ -x build/bin/qvrpt ]; then
  cp tests/printer/fixtures/rich.QVR "$demo/SAMPLE.QVR"
  (cd "$demo" && ../build/bin/qvrpt SAMPLE.QVR)
  echo
fi

# A simulated radio on COM1 of the demo folder, programmed and read by the
# tools (by the main program, once it is there). The radio stops with the demo.
if [ -x build/bin/qvrsim ] && [ -x build/bin/qvrwt ] && [ -x build/bin/qvrrd ]; then
  bin=$(cd build/bin && pwd)
  folder=$(cd "$demo" && pwd)
  printf '# the demo radio\nCOM1=%s/radio.link\n' "$folder" >"$demo/qvr.ports"
  [ -e "$demo/qvr.ovr" ] || printf 'QVR\000\001\000' >"$demo/qvr.ovr"
  for f in rich new; do
    [ -e "$demo/${f^^}.QVR" ] || cp "tests/printer/fixtures/$f.QVR" "$demo/${f^^}.QVR"
  done
  "$bin/qvrsim" --link "$folder/radio.link" --memory "$folder/radio.mem" \
    --log "$folder/radio.log" >>"$folder/radio.out" 2>&1 &
  sim=$!
  trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
  for _ in $(seq 1 500); do [ -e "$folder/radio.link" ] && break; sleep 0.01; done
  if [ -x "$bin/qvr" ]; then
    (cd "$demo" && "$bin/qvr") || true   # qvr ends with status 1
  else
    cat <<TEXT
A simulated radio is listening on COM1 of $folder
(qvr.ports maps COM1 to its link; qvr.ovr selects COM1). In that folder:
  $bin/qvrwt RICH.QVR        program the radio from a personality
  $bin/qvrrd UNIT1.QVR       read the radio into a new personality file
  $bin/qvrrd UNIT1.IMG /h    save the radio's 512 bytes as they are
Now programming it from RICH.QVR and reading it back into READ.QVR
(line mode: each message is a line, answers come from 'yes'):
TEXT
    (cd "$demo" && yes | "$bin/qvrwt" RICH.QVR) || true
    (cd "$demo" && yes | "$bin/qvrrd" READ.QVR) || true
    echo "The radio's traffic is in $folder/radio.log."
    if [ -x "$bin/qvrpt" ]; then
      echo "Read back from the radio:"
      (cd "$demo" && "$bin/qvrpt" READ.QVR | head -20) || true
    fi
  fi
fi
if [ -x build/bin/qvr ] && [ ! -x build/bin/qvrsim ]; then
  (cd "$demo" && ../build/bin/qvr) || true
fi
