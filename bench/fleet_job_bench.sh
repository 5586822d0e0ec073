#!/usr/bin/env bash
# Times one fleet job of 40 units (qvrtool fleet-job create, then
# qvrtool fleet --job --auto) on one, two and four benches against a
# throwaway PostgreSQL cluster of its own (a Unix socket in a temporary
# folder; as the user nobody when run as root). Each bench has its own
# folder, local history and COM1, where one qvrsim after the other answers
# at the line's own rate (--line-rate --once, alignment bytes of its own).
# Then the time a claim of a unit takes. Not part of ./test.sh; run it by
# hand:
#   bench/fleet_job_bench.sh [build-dir] [units]   # units: default 40
# (QVR_BENCHES="1 2 4" chooses the numbers of benches.)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
units=${2:-40}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target history_server_benchmark qvrsim qvrtool >/dev/null
bin=$(cd "$build/bin" && pwd)
benchmark=$(cd "$build/tests" && pwd)/history_server_benchmark
. scripts/pg_server.sh

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  wait 2>/dev/null || true
  pg_server_stop "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT
pg_server_start "$work/pg"
export QVR_HISTORY="host=$work/pg user=qvr dbname=shop"
cp tests/printer/fixtures/rich.QVR "$work/BENCH.QVR"
(cd "$work" && QVR_BENCH=admin XDG_DATA_HOME="$work/admin" "$bin/qvrtool" server init >/dev/null)
now() { date +%s.%N; }

# Bench b of the job: its fleet, fed one radio after the other until it ends.
bench() {
  local job=$1 b=$2 dir="$work/$1-bench$2" k=0 sim fleet
  mkdir -p "$dir"
  printf 'COM1=%s/com1\n' "$dir" >"$dir/qvr.ports"
  export QVR_BENCH="bench$b" XDG_DATA_HOME="$dir/data"
  radio() {
    head -c 512 </dev/urandom >"$dir/radio$k.bin"
    "$bin/qvrsim" --link "$dir/com1" --memory "$dir/radio$k.bin" --line-rate --once \
      --log /dev/null >/dev/null 2>&1 &
    sim=$!
    for _ in $(seq 1 300); do [ -e "$dir/com1" ] && break; sleep 0.01; done
  }
  radio
  (set +o pipefail; cd "$dir" && yes | "$bin/qvrtool" fleet --job "$job" --auto >"$dir/fleet.out" 2>"$dir/fleet.err") &
  fleet=$!
  while kill -0 "$fleet" 2>/dev/null; do
    while kill -0 "$sim" 2>/dev/null && kill -0 "$fleet" 2>/dev/null; do sleep 0.05; done
    kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true
    k=$((k + 1))
    kill -0 "$fleet" 2>/dev/null && radio
  done
  local code=0
  wait "$fleet" || code=$?
  [ "$code" = 0 ] || { echo "bench$b: exit $code" >&2; cat "$dir/fleet.out" "$dir/fleet.err" >&2; }
  return "$code"
}

echo "== a job of $units units at qvrsim --line-rate"
one=""
for n in ${QVR_BENCHES:-1 2 4}; do
  job="job$n"
  (cd "$work" && QVR_BENCH=admin XDG_DATA_HOME="$work/admin" \
     "$bin/qvrtool" fleet-job create "$job" BENCH.QVR --ani-from 1001 --count "$units" >/dev/null)
  start=$(now)
  pids=""
  for b in $(seq 1 "$n"); do bench "$job" "$b" & pids="$pids $!"; done
  for p in $pids; do wait "$p" || echo "a bench of $job failed" >&2; done
  took=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
  [ -n "$one" ] || one=$took
  done_units=$("$pg/psql" -X -q -A -t -h "$work/pg" -U qvr -d shop -c \
    "SELECT count(*) FROM qvr_fleet_units u JOIN qvr_fleet_jobs j ON j.id = u.job_id
     WHERE j.name = '$job' AND u.state = 'done'")
  awk -v n="$n" -v t="$took" -v u="$units" -v one="$one" -v d="$done_units" 'BEGIN {
    printf "%d bench(es): %.1f s, %.2f s per unit, %.3f x one bench'\''s time (%d units done)\n",
           n, t, t / u, t / one, d }'
done

echo "== claiming a unit over the Unix socket"
(cd "$work" && QVR_BENCH=admin XDG_DATA_HOME="$work/admin" \
   "$bin/qvrtool" fleet-job create claims BENCH.QVR --ani-from 1001 --count 200 >/dev/null)
QVR_BENCH=admin XDG_DATA_HOME="$work/admin" "$benchmark" claim claims 200
