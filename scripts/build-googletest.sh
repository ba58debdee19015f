#!/usr/bin/env bash
# Cross-builds GoogleTest and GoogleMock from Debian's source (/usr/src/googletest, the
# googletest package) with the Windows toolchain, static, and installs them into PREFIX,
# where find_package(GTest) in a Windows build finds them:
#
#   scripts/build-googletest.sh PREFIX
#
# Built once into the prefix rather than inside every Windows build, so that the
# project's own warning flags (-Werror in CI) never apply to GoogleTest's sources. A
# second run with the same source and toolchain does nothing.
set -euo pipefail

case "${1:-}" in -h | --help | "")
    echo "usage: $0 PREFIX" >&2
    echo "  cross-builds GoogleTest from /usr/src/googletest for 32-bit Windows into PREFIX" >&2
    [ -n "${1:-}" ] && exit 0
    exit 2
    ;;
esac
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
repository=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$repository/cmake/mingw-i686.cmake"
source=/usr/src/googletest
jobs=${JOBS:-$(nproc)}

if [ ! -f "$source/CMakeLists.txt" ]; then
    echo "no GoogleTest source in $source (Debian package googletest)" >&2
    exit 1
fi

stamp="$prefix/.googletest-build"
description="googletest=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)"
description+=" toolchain=$(sha256sum "$toolchain" | cut -c1-16)"
if [ -f "$prefix/lib/libgtest.a" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$description" ]; then
    echo "GoogleTest in $prefix is up to date ($description)"
    exit 0
fi

work=$(mktemp -d "$(dirname "$prefix")/googletest-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "building GoogleTest for Windows into $prefix"
cmake -S "$source" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DAQ_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON \
    -DINSTALL_GTEST=ON >"$work/configure.log" 2>&1 ||
    { tail -n 30 "$work/configure.log" >&2; exit 1; }
cmake --build "$work" -j "$jobs" >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; exit 1; }
cmake --install "$work" >"$work/install.log" 2>&1 ||
    { tail -n 40 "$work/install.log" >&2; exit 1; }
echo "$description" >"$stamp"
echo "GoogleTest: $prefix/lib/libgtest.a, libgtest_main.a, libgmock.a; $prefix/lib/cmake/GTest"
