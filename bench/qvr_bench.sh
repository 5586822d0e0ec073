#!/usr/bin/env bash
# Times the real qvr on a terminal: start-up to the directory screen (in a
# folder of 3 and of N files) and PgDn through a folder of N personality
# files (default 10,000). Not part of ./test.sh; run it by hand:
#   bench/qvr_bench.sh [build-dir] [files]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
files=${2:-10000}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target qvr_benchmark >/dev/null
"$build/tests/qvr_benchmark" "$files"
