#!/usr/bin/env bash
# Times the shop's history server on a throwaway PostgreSQL cluster of its
# own (a Unix socket in a temporary folder; as the user nobody when run as
# root): a push's median and longest time, qvrtool history over 100,000
# server events with and without its indexes, and what a write with qvrwt
# costs more with the server up, stopped and hung than with history off.
# Not part of ./test.sh; run it by hand:
#   bench/server_bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target history_server_benchmark qvrwt qvrsim qvrtool >/dev/null
bin=$(cd "$build/bin" && pwd)
benchmark=$(cd "$build/tests" && pwd)/history_server_benchmark
. scripts/pg_server.sh

work=$(mktemp -d)
chmod 755 "$work"
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  [ -f "$work/pg/data/postmaster.pid" ] && kill -CONT "$(head -1 "$work/pg/data/postmaster.pid")" 2>/dev/null
  pg_server_stop "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT
# Commits reach the disk (fsync on): the figures are a real server's.
pg_server_start "$work/pg"
psql() { "$pg/psql" -X -q -A -t -h "$work/pg" -U qvr -d shop "$@"; }
export QVR_HISTORY="host=$work/pg user=qvr dbname=shop" XDG_DATA_HOME="$work/bench" QVR_BENCH=bench
"$bin/qvrtool" server init >/dev/null

echo "== a push over the Unix socket (history_record with and without the server)"
"$benchmark" push 200

echo "== qvrtool history over 100,000 server events"
psql -c "INSERT INTO qvr_events (uuid, bench, seq, prev_hash, hash, started_ms, duration_ms,
  \"user\", host, program, mode, unit, file_name, file_sha256, radio_type, radio_level,
  fingerprint, new_fingerprint, image_before, image_written, image_read, outcome, message,
  before_sha256, written_sha256, read_sha256)
  SELECT gen_random_uuid(), 'filled', i, '', '', $(date +%s)000 - i::bigint * 60000, 23330, 'ann',
  'pc', 'qvrwt', 'write', '', 'UNIT' || (i % 1000) || '.QVR', '', 33, '16',
  lpad(to_hex(i % 5000), 12, '0'), '', NULL, decode(repeat('ab', 512), 'hex'),
  decode(repeat('ab', 512), 'hex'), CASE WHEN i % 50 = 0 THEN 'verify differs' ELSE 'done' END,
  '', '', '', '' FROM generate_series(1, 100000) i; ANALYZE qvr_events"
echo "-- with the indexes of qvrtool server init"
"$benchmark" list
psql -c "DROP INDEX qvr_events_started, qvr_events_fingerprint, qvr_events_new_fingerprint,
  qvr_events_failed; ANALYZE qvr_events"
echo "-- without them"
"$benchmark" list
"$bin/qvrtool" server init >/dev/null
psql -c "DELETE FROM qvr_events WHERE bench = 'filled'"

echo "== a write with verify (qvrwt against qvrsim), wall time"
printf 'COM1=%s/com1\n' "$work" >"$work/qvr.ports"
cp tests/printer/fixtures/rich.QVR "$work/BENCH.QVR"
write() {
  rm -f "$work/com1"
  "$bin/qvrsim" --link "$work/com1" --memory "$work/radio.bin" --log /dev/null >/dev/null 2>&1 &
  sim=$!
  for _ in $(seq 1 300); do [ -e "$work/com1" ] && break; sleep 0.01; done
  local start end
  start=$(date +%s.%N)
  (cd "$work" && yes | "$bin/qvrwt" BENCH.QVR >/dev/null 2>"$work/messages" || true)
  end=$(date +%s.%N)
  kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; sim=""
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
median() { tr ' ' '\n' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
runs() { local t=""; for _ in 1 2 3 4 5; do t="$t $(write)"; done; echo "$t" | median; }
off=$(QVR_HISTORY=off runs)
up=$(runs)
pg_server_stop "$work/pg"
down=$(runs)
pg_server_resume "$work/pg"
kill -STOP "$(head -1 "$work/pg/data/postmaster.pid")"
hung=$(runs)
kill -CONT "$(head -1 "$work/pg/data/postmaster.pid")"
echo "history off: median ${off} s"
for what in up down hung; do
  t=${!what}
  awk -v w="$what" -v t="$t" -v o="$off" \
    'BEGIN { printf "server %-5s median %s s, %+.3f s against history off\n", w ":", t, t - o }'
done
echo "time-out: ${QVR_HISTORY_TIMEOUT:-2} s"
