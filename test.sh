#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qvr_need_packages "${QVR_BUILD_PACKAGES[@]}" "${QVR_TEST_PACKAGES[@]}"

build=build-test
# Line tables (-g1) are what the sanitizers' reports need; full debugging
# information would cost a tenth of the build.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQVR_SANITIZE=ON \
  -DQVR_TESTS=ON
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Short fuzz runs of the code that reads what comes from outside (files, the
# port map, help texts, a radio's answers), built with clang's libFuzzer in a
# second build dir; fuzz/run.sh runs them for longer. That build and the runs
# go on beside the tests, at a lower priority, in the processor time they
# leave (the tests mostly wait on the radio's pacing).
cc=$(command -v clang-14 || command -v clang || true)
cxx=$(command -v clang++-14 || command -v clang++ || true)
fuzz=build-fuzz
fuzz_job=
if [ -n "$cc" ] && [ -n "$cxx" ]; then
  mkdir -p "$fuzz"
  ( (CC=$cc CXX=$cxx nice -n 10 cmake -S . -B "$fuzz" -DCMAKE_BUILD_TYPE=Debug -DQVR_SANITIZE=ON \
       -DQVR_TESTS=OFF -DQVR_FUZZ=ON &&
     nice -n 10 cmake --build "$fuzz" --target fuzzers -j"$(nproc)") >"$fuzz/build.log" 2>&1 ||
      { cat "$fuzz/build.log" >&2; echo "the fuzz build failed (log: $fuzz/build.log)" >&2; exit 1; }
    nice -n 10 ctest --test-dir "$fuzz" --output-on-failure -j"$(nproc)" >"$fuzz/test.log" 2>&1 ||
      { cat "$fuzz/test.log" >&2; exit 1; }
    cat "$fuzz/test.log" ) &
  fuzz_job=$!
else
  echo "clang not found: the fuzz runs are skipped" >&2
fi

# Most tests wait (on a pseudo-terminal, on the radio's pacing) far more than
# they compute: run many more at once than there are processors.
jobs=$(( $(nproc) * 16 ))
[ "$jobs" -le 32 ] || jobs=32
status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" || status=$?

if [ -n "$fuzz_job" ]; then
  wait "$fuzz_job" || status=1
fi
exit "$status"
