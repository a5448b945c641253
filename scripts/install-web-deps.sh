#!/usr/bin/env bash
# Installs what the WebAssembly build and its tests need: Debian's emscripten
# and chromium, Node.js with npm, and the pinned puppeteer-core of tests/web
# (which drives the installed chromium and downloads no browser).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(emscripten chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
scripts/install-deps.sh "${packages[@]}"
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
