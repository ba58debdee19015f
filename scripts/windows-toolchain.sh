#!/usr/bin/env bash
# `make windows-toolchain`: everything the 32-bit Windows build needs, in build-windows/
# of this checkout, each step skipped when it is already done:
#
#   the cross compiler, a Japanese locale and Wine    scripts/install-windows-deps.sh
#   libpng (Debian's source) and zlib's MinGW build   build-windows/prefix
#   GoogleTest and GoogleMock                         build-windows/prefix
#   libpng for the 64-bit codec                       build-windows/prefix64
#   the Wine prefixes, code page 932                  build-windows/wine (X11 driver)
#                                                     build-windows/wine-headless (null)
#                                                     build-windows/wine64-headless (64-bit)
#
# When Wine cannot be installed here the libraries are still built, and the script says
# that the Windows programs cannot be run; its exit status is then 77.
set -euo pipefail
cd "$(dirname "$0")/.."
repository=$(pwd)
windows_build="$repository/build-windows"
prefix="$windows_build/prefix"
prefix64="$windows_build/prefix64"

wine_status=0
scripts/install-windows-deps.sh || wine_status=$?
if [ "$wine_status" -ne 0 ] && [ "$wine_status" -ne 77 ]; then exit "$wine_status"; fi

AQ_SOURCE_CACHE="$windows_build/sources" scripts/build-libpng.sh i686-w64-mingw32 "$prefix"
# The 64-bit codec's own libpng.
AQ_SOURCE_CACHE="$windows_build/sources" scripts/build-libpng.sh x86_64-w64-mingw32 "$prefix64"
scripts/build-googletest.sh "$prefix"
if [ "$wine_status" -eq 0 ]; then
    # Both at once: each takes about 10 s, mostly waiting for Wine's services.
    AQ_WINEPREFIX="$windows_build/wine" AQ_WINE_GRAPHICS=x11 scripts/wine-run.sh --prepare &
    x11_prefix=$!
    AQ_WINEPREFIX="$windows_build/wine" AQ_WINE_GRAPHICS=null AQ_WINE_ARCH=win64 \
        scripts/wine-run.sh --prepare &
    wide_prefix=$!
    AQ_WINEPREFIX="$windows_build/wine" AQ_WINE_GRAPHICS=null scripts/wine-run.sh --prepare
    wait "$x11_prefix"
    wait "$wide_prefix"
fi

cat <<EOF

Windows toolchain (i686-w64-mingw32, posix threads, static linking):
  compilers       $(command -v i686-w64-mingw32-g++-posix), $(command -v i686-w64-mingw32-windres)
  CMake toolchain $repository/cmake/mingw-i686.cmake
  libpng          $prefix/lib/libpng16.a, $prefix/include/png.h
                  $prefix64/lib/libpng16.a (x86_64, for the 64-bit codec)
  zlib            /usr/i686-w64-mingw32/lib/libz.a
  GoogleTest      $prefix/lib/cmake/GTest (GTest::gtest, GTest::gtest_main, GTest::gmock)
  libpng source   $(find "$windows_build/sources" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | sort -V | tail -n 1)
EOF
if [ "$wine_status" -eq 0 ]; then
    cat <<EOF
  Wine            $(wine --version), code page 932, prefixes $windows_build/wine
                  (with DISPLAY set) and $windows_build/wine-headless (without)
  run a program   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]

  cmake -S . -B build-windows/build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
EOF
else
    echo "  Wine            not available here: Windows programs can be built but not run"
fi
exit "$wine_status"
