#!/usr/bin/env bash
# The Windows build: `make windows` (aqview.exe) and the Windows part of `make test` (the
# suites under Wine). Installs what is missing first (scripts/windows-toolchain.sh), then
# configures the second CMake tree with the cross toolchain and builds it.
#
#   scripts/windows-build.sh program          builds aqview.exe, qgf.exe and the codec DLLs
#                                             (32-bit and 64-bit), and says their sizes
#   scripts/windows-build.sh installer        builds them and the installer (NSIS), and says
#                                             its size
#   scripts/windows-build.sh test LINUX_BUILD  builds everything and runs the suites under
#                                             Wine; the smoke test compares with LINUX_BUILD's
#                                             qgf
#
# JOBS (default: the processors), WINDOWS_BUILD (default: build-windows/build) and
# WINDOWS_CMAKE_FLAGS (added to the configuration, such as -DAQ_WERROR=ON) from the
# environment. Where Wine cannot be installed the suites are skipped with one line, and
# the status is 0.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
linux_build=${2:-}
case "$mode" in
program | installer) ;;
test)
    if [ -z "$linux_build" ]; then
        echo "usage: $0 program | installer | test LINUX_BUILD" >&2
        exit 2
    fi
    ;;
*)
    echo "usage: $0 program | installer | test LINUX_BUILD" >&2
    exit 2
    ;;
esac
jobs=${JOBS:-$(nproc)}
build=${WINDOWS_BUILD:-build-windows/build}

wine_status=0
JOBS=$jobs scripts/windows-toolchain.sh || wine_status=$?
if [ "$wine_status" -ne 0 ] && [ "$wine_status" -ne 77 ]; then
    echo "the Windows toolchain could not be prepared" >&2
    exit "$wine_status"
fi

# The 64-bit codec in a tree of its own beside the 32-bit one (cmake/mingw-x86_64.cmake).
build64=${WINDOWS64_BUILD:-$(dirname "$build")/build64}
# shellcheck disable=SC2086 # the flags are words of their own
cmake -S . -B "$build64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake ${WINDOWS_CMAKE_FLAGS:-} \
    > /dev/null
cmake --build "$build64" -j "$jobs" --target qgf_wic wic_client

configure=(-S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
    -DAQ_WINDOWS64_BUILD="$(cd "$build64" && pwd)")
if [ -n "$linux_build" ]; then
    configure+=(-DAQ_LINUX_BUILD="$(cd "$linux_build" && pwd)")
fi
# shellcheck disable=SC2086 # the flags are words of their own
cmake "${configure[@]}" ${WINDOWS_CMAKE_FLAGS:-} > /dev/null

if [ "$mode" = installer ]; then
    cmake --build "$build" -j "$jobs" --target windows_installer
    exit 0
fi
if [ "$mode" = program ]; then
    cmake --build "$build" -j "$jobs" --target aqview qgf qgf_wic
    for made in "$build/aqview.exe" "$build/qgf.exe" "$build/qgf_wic.dll" "$build64/qgf_wic.dll"; do
        echo "$made: $(stat -c %s "$made") bytes"
    done
    exit 0
fi
cmake --build "$build" -j "$jobs"
if [ "$wine_status" -eq 77 ]; then
    echo "SKIPPED: the Windows suites, since Wine cannot be installed on this machine (see above)"
    exit 0
fi
cd "$build" && ctest --output-on-failure -j "$jobs"
