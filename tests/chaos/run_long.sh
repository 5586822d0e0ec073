#!/usr/bin/env bash
# A long chaos run by hand: every chaos test of build-test/ (./test.sh
# builds them) with many runs each, all tests side by side. Prints the seed;
# the same seed repeats the same faults:
#   tests/chaos/run_long.sh [runs-per-test] [seed]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-40}
seed=${2:-$RANDOM$RANDOM}
tests=build-test/tests/chaos_tests
test -x "$tests" || { echo "build the tests first (./test.sh)"; exit 2; }
export QVR_CHAOS_RUNS=$runs QVR_CHAOS_SEED=$seed
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
out=$(mktemp -d)
echo "chaos: $runs runs per test, QVR_CHAOS_SEED=$seed; output in $out"
start=$(date +%s)
pids=()
names=$("$tests" --gtest_list_tests --gtest_filter='Chaos.*' | sed -n 's/^  //p')
for name in $names; do
  "$tests" --gtest_filter="Chaos.$name" >"$out/$name.log" 2>&1 &
  pids+=("$!:$name")
done
status=0
for entry in "${pids[@]}"; do
  if wait "${entry%%:*}"; then
    echo "passed: ${entry#*:} ($(grep -o '[0-9]* runs, seed [0-9]*, longest [0-9.]* s' "$out/${entry#*:}.log" || true))"
  else
    echo "FAILED: ${entry#*:}, see $out/${entry#*:}.log"
    status=1
  fi
done
echo "took $(( $(date +%s) - start )) s"
exit $status
