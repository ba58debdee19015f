#!/usr/bin/env bash
# Builds the Windows installer from the programs of a Windows build and the 64-bit codec,
# with Debian's NSIS (packaging/windows/installer.nsi):
#
#   scripts/windows-installer.sh BUILD BUILD64 OUTPUT.exe
#
# BUILD is the 32-bit tree (aqview.exe, qgf.exe, qgf_wic.dll, the icon), BUILD64 the
# 64-bit one (qgf_wic.dll). Prints the installer's size.
set -euo pipefail
if [ "$#" -ne 3 ]; then
    echo "usage: $0 BUILD BUILD64 OUTPUT.exe" >&2
    exit 2
fi
repository=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
build64=$(cd "$2" && pwd)
output=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
version=$(sed -n 's/^project(AmberQuillView VERSION \([0-9.]*\).*/\1/p' "$repository/CMakeLists.txt")
files=("$build/aqview.exe" "$build/qgf.exe" "$build/qgf_wic.dll" "$build64/qgf_wic.dll")
for file in "${files[@]}"; do
    [ -f "$file" ] || { echo "missing: $file" >&2; exit 1; }
done
# What the list of programs shows as its size, in KiB.
bytes=0
for size in $(stat -c %s "${files[@]}"); do bytes=$((bytes + size)); done
size_kb=$(((bytes + 1023) / 1024))
makensis -V2 -NOCD \
    -DVERSION="$version" -DSIZE_KB="$size_kb" \
    -DAQVIEW="$build/aqview.exe" -DQGF="$build/qgf.exe" \
    -DCODEC32="$build/qgf_wic.dll" -DCODEC64="$build64/qgf_wic.dll" \
    -DLICENSE="$repository/LICENSE" -DICON="$build/resources/FirstIco.ico" \
    -DOUTFILE="$output" "$repository/packaging/windows/installer.nsi"
echo "$output: $(stat -c %s "$output") bytes"
