#!/usr/bin/env bash
# Times the recording of one event in the history database, as every radio
# transfer makes it: in a new database, in one of 10,000 events, with the
# disk loaded; then the check before a run's first write and qvrtool
# history's listings at 100,000 events. Not part of ./test.sh; run it by hand:
#   bench/history_bench.sh [build-dir] [events] [folder]
# folder: where the database lies (default /tmp; give a folder on the disk
# the shop's database will live on).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=ON >/dev/null
cmake --build "$build" -j6 --target history_benchmark qvrtool >/dev/null
"$build/tests/history_benchmark" "${2:-200}" "${3:-/tmp}"
