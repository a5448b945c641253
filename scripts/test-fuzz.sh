#!/usr/bin/env bash
# The fuzz targets as CI runs them: an optimised build with AddressSanitizer
# and UndefinedBehaviorSanitizer (clang, libFuzzer) in build-fuzz/, then every
# target for a minute on its seed corpus, side by side
# (fuzz/run-fuzzer.sh <build> <seconds> ci). A crash, a leak, a sanitizer
# report, an input over the memory limit or one that runs longer than the
# time-out fails the run; the input is kept in build-fuzz/fuzz/findings/.
#   scripts/test-fuzz.sh [build folder] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${ZARED_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARED_FUZZ=ON -DZARED_SANITIZE=ON \
  -DZARED_BUILD_CONVERTER=OFF -DZARED_WERROR=ON
cmake --build "$build" -j "$jobs" --target zared_fuzzers
fuzz/run-fuzzer.sh "$build" "$seconds" ci
