#!/usr/bin/env bash
# A long chaos run by hand: the chaos tests of build-test/ (./test.sh builds
# them) with many runs each, all tests side by side. Prints the seed; the
# same seed repeats the same faults:
#   tests/chaos/run_long.sh [runs-per-test] [seed]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-40}
seed=${2:-$RANDOM$RANDOM}
test -x build-test/tests/chaos_tests || { echo "build the tests first (./test.sh)"; exit 2; }
export QVR_CHAOS_RUNS=$runs QVR_CHAOS_SEED=$seed
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "chaos: $runs runs per test, QVR_CHAOS_SEED=$seed"
start=$(date +%s)
ctest --test-dir build-test -R '^Chaos\.' -j"$(nproc)" --timeout 100000 --output-on-failure
echo "took $(( $(date +%s) - start )) s"
