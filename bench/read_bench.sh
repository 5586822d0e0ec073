#!/usr/bin/env bash
# Times a full read (qvrrd, normal mode) against qvrsim pacing its answers
# at 1200 baud, and compares the wall time with the line's floor: every
# character of the radio's answers at 1200 baud plus the pauses the protocol
# requires. Not part of ./test.sh; run it by hand:
#   bench/read_bench.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-3}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target qvrrd qvrsim qvrimg >/dev/null
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d)
export QVR_HISTORY="$work/history.sqlite"   # never the user's own database
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

printf 'COM1=%s/com1\n' "$work" >"$work/qvr.ports"
# A radio that holds a personality (a blank one is not read into a file).
"$bin/qvrimg" encode tests/printer/fixtures/rich.QVR - "$work/radio.bin" >/dev/null
"$bin/qvrsim" --link "$work/com1" --memory "$work/radio.bin" --line-rate \
  --log "$work/radio.log" >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 1 300); do [ -e "$work/com1" ] && break; sleep 0.01; done

# The protocol's traffic for one read:
#   wake: 1 byte at 300 baud, then a pause of 50 cs
#   sync 0x55 and its answer: 1 + 1 characters
#   identify "G2" and 4 hex characters of answer
#   read "G7" and 1025 characters of answer
#   a pause of 50 cs, then the end "G9"
# Every command character is followed by a pause of 1 cs. qvrsim paces what
# it sends; what the PC sends reaches it at pseudo-terminal speed.
received=$((1 + 4 + 1025))
command_chars=$((2 + 2 + 2))
pauses_cs=$((50 + command_chars + 50))
floor=$(awk -v r="$received" -v p="$pauses_cs" \
  'BEGIN { printf "%.3f", r * 10 / 1200 + 10 / 300 + p / 100 }')
echo "characters received at 1200 baud: $received; pauses: $pauses_cs cs; line floor: $floor s"

TIMEFORMAT='%R %U %S'
for run in $(seq 1 "$runs"); do
  rm -f "$work/READ.QVR"
  times=$( { time (cd "$work" && "$bin/qvrrd" READ.QVR </dev/null 2>"$work/messages" >/dev/null || true) ; } 2>&1 )
  read -r wall user sys <<<"$times"
  size=$(stat -c %s "$work/READ.QVR" 2>/dev/null || echo 0)
  [ "$size" = 1288 ] || { echo "the read failed:"; cat "$work/messages"; exit 1; }
  awk -v n="$run" -v w="$wall" -v u="$user" -v s="$sys" -v f="$floor" 'BEGIN {
    printf "run %d: wall %.3f s (%.3f x the floor, %+.1f %%); processor %.3f s = %.2f %% of wall\n",
      n, w, w / f, (w / f - 1) * 100, u + s, (u + s) / w * 100 }'
done
