#!/usr/bin/env bash
# Installs every Debian package the build, the converter and the tests need,
# or only the packages named on the command line.
set -euo pipefail
packages=("$@")
((${#packages[@]})) || packages=(
  build-essential cmake pkg-config
  libgtest-dev googletest
  libcairo2-dev libfontconfig-dev libpng-dev
  fonts-dejavu-core fonts-liberation2
  librsvg2-bin emf2svg poppler-utils chromium
  libfreetype-dev
  binutils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
