#!/usr/bin/env bash
# Builds the suite and shows it working. Until the main program exists this
# prints a sample personality.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qvr_need_packages "${QVR_BUILD_PACKAGES[@]}"

cmake -S . -B build -DQVR_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
demo=demo
mkdir -p "$demo"
if [ -x build/bin/qvrpt ]; then
  cp tests/printer/fixtures/rich.QVR "$demo/SAMPLE.QVR"
  (cd "$demo" && ../build/bin/qvrpt SAMPLE.QVR)
  echo
fi
