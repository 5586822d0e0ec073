#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qvr_need_packages "${QVR_BUILD_PACKAGES[@]}" "${QVR_TEST_PACKAGES[@]}"

build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQVR_SANITIZE=ON -DQVR_TESTS=ON
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Most tests wait (on a pseudo-terminal, on the radio's pacing) far more than
# they compute: run many more at once than there are processors.
jobs=$(( $(nproc) * 16 ))
[ "$jobs" -le 32 ] || jobs=32
ctest --test-dir "$build" --output-on-failure -j"$jobs"

# Short fuzz runs of the code that reads what comes from outside (files, the
# port map, help texts, a radio's answers), built with clang's libFuzzer in a
# second build dir; fuzz/run.sh runs them for longer.
cc=$(command -v clang-14 || command -v clang || true)
cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -n "$cc" ] && [ -n "$cxx" ]; then
  fuzz=build-fuzz
  CC=$cc CXX=$cxx cmake -S . -B "$fuzz" -DCMAKE_BUILD_TYPE=Debug -DQVR_SANITIZE=ON \
    -DQVR_TESTS=OFF -DQVR_FUZZ=ON
  cmake --build "$fuzz" -j"$(nproc)"
  ctest --test-dir "$fuzz" --output-on-failure -j"$(nproc)"
else
  echo "clang not found: the fuzz runs are skipped" >&2
fi
