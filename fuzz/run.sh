#!/usr/bin/env bash
# Long fuzz runs by hand: builds the targets with clang's libFuzzer and the
# sanitizers in build-fuzz/ and runs each for the given time, one after the
# other (or only the targets named), keeping the corpus in
# build-fuzz/fuzz-corpus/. A crash stops that target and leaves its input as
# build-fuzz/fuzz-out/<target>/crash-*; the script then exits non-zero.
#   fuzz/run.sh [seconds-per-target] [target...]
# Targets: fuzz_personality fuzz_decoder fuzz_tracking fuzz_ports fuzz_help fuzz_radio
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
cc=$(command -v clang-14 || command -v clang)
cxx=$(command -v clang++-14 || command -v clang++)
build=build-fuzz
CC=$cc CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQVR_SANITIZE=ON \
  -DQVR_TESTS=OFF -DQVR_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_personality fuzz_decoder fuzz_tracking fuzz_ports fuzz_help fuzz_radio)
status=0
for t in "${targets[@]}"; do
  seeds=(fuzz/seeds/${t#fuzz_})
  case $t in
    fuzz_personality) seeds=(tests/printer/fixtures) ;;
    fuzz_help) seeds+=(help/HELP) ;;
  esac
  out=$build/fuzz-out/$t
  mkdir -p "$out" "$build/fuzz-corpus/$t"
  echo "== $t: $seconds s"
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
      -artifact_prefix="$out/" "$build/fuzz-corpus/$t" "${seeds[@]}" >"$out/log" 2>&1; then
    echo "   FAILED, see $out/log"
    status=1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$out/log" | tail -1 || true
done
exit $status
