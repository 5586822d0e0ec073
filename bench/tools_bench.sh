#!/usr/bin/env bash
# Times a full normal-mode write with verify (qvrwt) against qvrsim pacing
# its answers at 1200 baud, and compares the wall time with the line's floor:
# every character of the radio's answers at 1200 baud, the wake byte at 300
# baud and the pauses the protocol requires. Not part of ./test.sh; run it
# by hand:
#   bench/tools_bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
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
cp tests/printer/fixtures/rich.QVR "$work/BENCH.QVR"
"$bin/qvrsim" --link "$work/com1" --memory "$work/radio.bin" --line-rate \
  --log "$work/radio.log" >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 1 300); do [ -e "$work/com1" ] && break; sleep 0.01; done

TIMEFORMAT='%R %U %S'
times=$( { time (cd "$work" && { yes | "$bin/qvrwt" BENCH.QVR 2>"$work/messages" >/dev/null
                                    echo "${PIPESTATUS[1]}" >"$work/status"; }) ; } 2>&1 )
code=$(cat "$work/status")
read -r wall user sys <<<"$times"

# The protocol's traffic for one write with verify:
#   wake: 1 byte at 300 baud, then a pause of 50 cs
#   sync 0x55 and its answer: 1 + 1 characters
#   identify "G2" and 4 hex characters of answer
#   eight alignment block reads "G4"+count+address (8 characters each),
#     answers 2 x (16 + 7 x 6) = 116 characters
#   16 write records of 72 characters, each followed by 2 cs
#   read-back "G7" and 1025 characters of answer
#   end "G9", then a pause of 75 cs
# Every command character is followed by a pause of 1 cs, counted with the
# pauses; the PC's characters are not counted again at 1200 baud: qvrsim
# paces what it sends, what the PC sends reaches it at pseudo-terminal speed.
received=$((1 + 4 + 116 + 1025))
command_chars=$((2 + 8 * 8 + 16 * 72 + 2 + 2))
pauses_cs=$((50 + command_chars + 16 * 2 + 75))
floor=$(awk -v r="$received" -v p="$pauses_cs" \
  'BEGIN { printf "%.3f", r * 10 / 1200 + 10 / 300 + p / 100 }')

echo "qvrwt exit status: $code (1 = written and verified)"
echo "characters received at 1200 baud: $received; pauses: $pauses_cs cs; the wake at 300 baud"
echo "line floor: $floor s"
awk -v w="$wall" -v u="$user" -v s="$sys" -v f="$floor" 'BEGIN {
  printf "wall time:  %.3f s  (%.3f x the floor, %+.1f %%)\n", w, w / f, (w / f - 1) * 100
  printf "processor:  %.3f s user + %.3f s system = %.2f %% of wall time\n", u, s, (u + s) / w * 100
}'
[ "$code" = 1 ] || { echo "the write failed:"; cat "$work/messages"; exit 1; }
