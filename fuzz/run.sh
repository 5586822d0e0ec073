#!/usr/bin/env bash
# Long fuzz runs by hand: builds the targets with clang's libFuzzer and the
# sanitizers in build-fuzz/ and runs each for the given time (or only the
# targets named), keeping the corpus in build-fuzz/fuzz-corpus/. A crash
# stops that target and leaves its input as build-fuzz/fuzz-out/<target>/crash-*;
# the script then exits non-zero.
#   fuzz/run.sh [seconds-per-target] [target...]
# QVR_FUZZ_RUNS=N ends a target after N executions if that comes first;
# QVR_FUZZ_JOBS=N runs N targets side by side (default 1: one after the other).
# Targets: fuzz_personality fuzz_decoder fuzz_tracking fuzz_ports fuzz_help fuzz_radio
# fuzz_channel_csv fuzz_text fuzz_handed_screen fuzz_fleet_units fuzz_history_row
# fuzz_server_row, and
# fuzz_help_screen fuzz_radio_pty (the slow end-to-end ones of the help viewer and the radio, on
# a real screen and pseudo-terminal)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
runs=${QVR_FUZZ_RUNS:--1}
jobs=${QVR_FUZZ_JOBS:-1}
cc=$(command -v clang-14 || command -v clang)
cxx=$(command -v clang++-14 || command -v clang++)
build=build-fuzz
CC=$cc CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQVR_SANITIZE=ON \
  -DQVR_TESTS=OFF -DQVR_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(fuzz_personality fuzz_decoder fuzz_tracking fuzz_ports fuzz_help fuzz_radio
           fuzz_channel_csv fuzz_text fuzz_handed_screen fuzz_fleet_units fuzz_history_row
           fuzz_server_row
           fuzz_help_screen fuzz_radio_pty)

# One target's run; its log in build-fuzz/fuzz-out/<target>/log.
run_target() {
  local t=$1 out=$build/fuzz-out/$1 seeds=(fuzz/seeds/${1#fuzz_})
  case $t in
    fuzz_personality) seeds=(tests/printer/fixtures) ;;
    fuzz_help) seeds+=(help/HELP) ;;
    fuzz_help_screen) seeds=(fuzz/seeds/help help/HELP) ;;
    fuzz_radio_pty) seeds=(fuzz/seeds/radio) ;;
  esac
  mkdir -p "$out" "$build/fuzz-corpus/$t"
  "$build/fuzz/$t" -max_total_time="$seconds" -runs="$runs" -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$out/" "$build/fuzz-corpus/$t" "${seeds[@]}" >"$out/log" 2>&1
}

# Its outcome and final figures.
report() {
  local t=$1 code=$2
  echo "== $t: $seconds s at most"
  [ "$code" -eq 0 ] || echo "   FAILED, see $build/fuzz-out/$t/log"
  grep -E '^#[0-9]+[[:space:]]+DONE' "$build/fuzz-out/$t/log" | tail -1 || true
}

status=0
for ((i = 0; i < ${#targets[@]}; i += jobs)); do
  batch=("${targets[@]:i:jobs}")
  pids=()
  for t in "${batch[@]}"; do
    run_target "$t" &
    pids+=("$!")
  done
  for k in "${!batch[@]}"; do
    code=0
    wait "${pids[k]}" || code=$?
    [ "$code" -eq 0 ] || status=1
    report "${batch[k]}" "$code"
  done
done
exit $status
