#!/usr/bin/env bash
# Times a fleet of radios programmed by qvrtool fleet --auto against qvrsim
# pacing its answers at 1200 baud, and compares it with single writes of
# qvrwt: the batch should cost the writes plus the waiting for each radio.
# One simulator after the other on COM1 (--once: it leaves the line after
# its end of programming), each with alignment bytes of its own. Not part of
# ./test.sh; run it by hand:
#   bench/fleet_bench.sh [build-dir] [radios]   # radios: default 20
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
radios=${2:-20}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d)
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

printf 'COM1=%s/com1\n' "$work" >"$work/qvr.ports"
cp tests/printer/fixtures/rich.QVR "$work/BENCH.QVR"
export QVR_HISTORY="$work/history.sqlite"

# Radio k: 512 bytes of its own (the alignment bytes differ from radio to radio).
radio() {
  head -c 512 </dev/urandom >"$work/radio$1.bin"
  "$bin/qvrsim" --link "$work/com1" --memory "$work/radio$1.bin" --line-rate --once \
    --log "$work/radio$1.log" >"$work/sim$1.out" 2>&1 &
  sim=$!
  for _ in $(seq 1 300); do [ -e "$work/com1" ] && break; sleep 0.01; done
}
now() { date +%s.%N; }

# One single write, as the baseline.
radio 0
start=$(now)
(cd "$work" && yes | "$bin/qvrwt" BENCH.QVR >/dev/null 2>"$work/single.err") || true
single=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
wait "$sim" 2>/dev/null || true
sim=""

# The batch: the next simulator starts as soon as the last one left the line.
radio 1
start=$(now)
(cd "$work" && yes | "$bin/qvrtool" fleet BENCH.QVR --auto --ani-from 1001 --count "$radios" \
   >"$work/fleet.out" 2>"$work/fleet.err") &
fleet=$!
for k in $(seq 1 "$radios"); do
  [ "$k" = 1 ] || radio "$k"
  wait "$sim" 2>/dev/null || true
  sim=""
done
wait "$fleet" || true
batch=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')

done_count=$(grep -c "programmed and verified" "$work/fleet.out" || true)
echo "single write (qvrwt): $single s"
echo "fleet of $radios radios (qvrtool fleet --auto): $batch s, $done_count programmed and verified"
awk -v b="$batch" -v s="$single" -v n="$radios" 'BEGIN {
  printf "per radio:  %.3f s, %.3f x a single write; beyond %d single writes: %.3f s (%.3f s a radio)\n",
         b / n, b / n / s, n, b - n * s, (b - n * s) / n
}'
tail -1 "$work/fleet.out"
