#!/usr/bin/env bash
# Times the real qvr on a terminal: start-up to the directory screen (in a
# folder of 3 files and in each folder size) and every PgDn from the first
# page to the last of each folder size (default 1,000, 30,000 and 100,000
# personality files). Not part of ./test.sh; run it by hand:
#   bench/qvr_bench.sh [build-dir] [files...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target qvr_benchmark >/dev/null
"$build/tests/qvr_benchmark" "$@"
