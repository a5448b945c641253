#!/usr/bin/env bash
# Builds the Windows DLLs and the test host into build-win32/ and runs the
# host's tests under Wine, headless, in a Wine prefix of its own that is made
# once for the run and removed at the end.
# Usage: scripts/test-windows.sh [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZARED_JOBS:-$(nproc)}
ZARED_JOBS=$jobs scripts/build-windows.sh >/dev/null

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zared-wine.XXXXXX")
cleanup() {
  # Only the Wine server of this prefix is ended.
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win32
# No installers for the .NET and HTML engines: the tests need neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
start=$(date +%s)
wineboot --init >/dev/null 2>&1
WINEPREFIX="$prefix" wineserver -w
echo "Wine prefix made in $(( $(date +%s) - start )) s"
ctest --test-dir build-win32 --output-on-failure -j "$jobs" "$@"

# The release folder holds what docs/windows.md promises, and its drawing
# library no test hooks.
release="$prefix/release"
ZARED_JOBS=$jobs scripts/release-windows.sh "$release" >/dev/null
for file in bin/zared32.oro bin/QZGDI32.DLL bin/pqmut.dll bin/gdfconv.exe \
    lib/libzared32.dll.a lib/libQZGDI32.dll.a lib/libpqmut.dll.a \
    include/zared/zared.h include/zared/zared_records.h include/zared/zared_status.h \
    include/qzgdi/dl.h include/zplatform/optutil.h include/zplatform/memory.h share/doc/zared/windows.md; do
  [ -f "$release/$file" ] || { echo "not in the Windows release: $file" >&2; exit 1; }
done
if i686-w64-mingw32-objdump -p "$release/bin/QZGDI32.DLL" | grep -q "DlTest"; then
  echo "the released QZGDI32.DLL exports test hooks" >&2
  exit 1
fi
echo "Windows release folder complete"
