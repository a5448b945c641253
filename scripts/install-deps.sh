#!/usr/bin/env bash
# Installs every Debian package the build, the converter and the tests need,
# the Windows cross build and Wine, which runs its tests, among them; or only
# the packages named on the command line. The fuzz build takes clang, its
# sanitizer and libFuzzer runtimes (libclang-rt-dev, only recommended by
# clang) and llvm's symbolizer for readable reports. The desktop pieces are
# tested in the programs that use them: GdkPixbuf and its thumbnailer, the
# MIME tools, file(1), ImageMagick, GIMP, and eog under Xvfb.
set -euo pipefail
packages=("$@")
((${#packages[@]})) || packages=(
  build-essential cmake pkg-config
  libgtest-dev googletest
  libcairo2-dev libfontconfig-dev libpng-dev zlib1g-dev libharfbuzz-dev
  fonts-dejavu-core fonts-liberation2
  librsvg2-bin emf2svg poppler-utils chromium
  libreoffice-draw-nogui python3-uno inkscape
  libfreetype-dev
  binutils
  python3 python3-pytest python3-dask python3-distributed
  clang libclang-rt-dev llvm
  g++-mingw-w64-i686-posix wine wine32:i386
  libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin libglib2.0-bin shared-mime-info xdg-utils file
  imagemagick xvfb xauth xdotool dbus-daemon eog libgimp2.0-dev gimp
)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
update=false
# Wine for 32-bit Windows programs comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  update=true
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  update=true
fi
if $update; then
  $SUDO apt-get update
fi
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
