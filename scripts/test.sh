#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once in a plain build
# and once under AddressSanitizer and UndefinedBehaviorSanitizer, both with
# warnings as errors, and the WebAssembly build with its page in a headless
# browser (scripts/test-web.sh). Every fuzz target then runs for a minute on
# its seed corpus in an optimised sanitizer build (scripts/test-fuzz.sh). A
# Release build with the project's defaults (warnings stay warnings) is built
# once as well, without running the tests again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARED_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The WebAssembly build, node tools/gdfconv.mjs and the viewer page in a browser.
scripts/test-web.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZARED_SANITIZE=ON -DZARED_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
scripts/test-fuzz.sh build-fuzz 60
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release -j "$jobs"
