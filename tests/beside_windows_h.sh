#!/usr/bin/env bash
# The platform headers compiled after <windows.h> and <windowsx.h> by the Windows cross
# compiler, which checks that their values are the native ones.
#
# usage: beside_windows_h.sh SOURCE_ROOT TEST_SOURCE
# The compiler is looked for when the test runs, not when the build is configured, so that
# the set of tests is the same whatever was installed first; where there is none (a build
# without the Windows part, WINDOWS=0) the test is skipped with exit code 77.
set -u
root=$1
source=$2
compiler=$(command -v i686-w64-mingw32-g++-posix || command -v i686-w64-mingw32-g++) || {
    echo "SKIPPED: no Windows cross compiler (scripts/install-windows-deps.sh installs it)"
    exit 77
}
exec "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$root" "$source"
