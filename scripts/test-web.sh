#!/usr/bin/env bash
# Builds the WebAssembly module and the viewer page (build-web/web/) and tests
# them: node tools/gdfconv.mjs against the golden traces and the Linux
# converter (the table of tests/front_ends/cases.txt among them), and the
# page in headless chromium against the Cairo PNGs. Needs the Linux build's
# gdfconv in build/ (scripts/test.sh makes it first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-web-deps.sh
scripts/build-web.sh
node tests/web/gdfconv_mjs_test.mjs
node tests/web/front_ends_test.mjs
node tests/web/viewer_test.mjs
