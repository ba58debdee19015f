#!/usr/bin/env bash
# Runs a Windows program under Wine the way the Windows build's tests expect it: a
# 32-bit prefix of the project's own (created on first use, crash dialog off), a Japanese
# locale so that the ANSI code page is 932, and none of Wine's debug chatter.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   scripts/wine-run.sh --prepare      only create the prefix (about 10 s, once)
#   scripts/wine-run.sh --start-server start the prefix's server to stay, and Wine's services
#   scripts/wine-run.sh --stop-server  end them
#
# A suite starts the server before its first program and stops it after its last (a CTest
# fixture). Left to itself, Wine's server ends a moment after its last program, and a
# program that starts just then loses it ("wine client error:0: recvmsg: connection reset
# by peer"), which on a busy machine of few processors happens in every long suite. The
# services that the first program of a server starts (explorer, services, winedevice...)
# stay as long as the server and hold whatever output the program had: started here, away
# from any test, they hold nothing of CTest's.
#
# The exit status is the program's low 8 bits (Wine turns a non-zero code whose low 8
# bits are zero into 1). The cross toolchain (cmake/mingw-i686.cmake) makes this CTest's
# emulator for every Windows program.
#
# Windows need a display driver. With DISPLAY set, Wine's X11 driver shows them there;
# without it the programs run in a second prefix whose driver is Wine's null one: windows
# are created and receive messages, but nothing is shown (as Qt's offscreen platform).
#
# AQ_WINEPREFIX      the prefix (default: build-windows/wine in this checkout); the
#                    headless one is the same path with "-headless" appended
# AQ_WINE_GRAPHICS   x11 or null, to choose the driver whatever DISPLAY says
# AQ_WINE_ARCH       win32 (the default: the programs are 32-bit) or win64, for a prefix of
#                    64-bit Windows in which the 64-bit codec is tested; its path has "64"
#                    appended (build-windows/wine64-headless)
# AQ_WINEDEBUG       Wine's debug channels (default: -all)
set -euo pipefail

case "${1:-}" in
"" | -h | --help)
    echo "usage: $0 PROGRAM.exe [ARGUMENTS...] | --prepare | --start-server | --stop-server" >&2
    echo "  runs a Windows program under Wine with code page 932 in the project's prefix;" >&2
    echo "  --prepare only creates the prefix; --start-server starts its server to stay," >&2
    echo "  with Wine's services, and --stop-server ends them" >&2
    [ -n "${1:-}" ] && exit 0
    exit 2
    ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
repository=$(dirname "$here")
prefix=${AQ_WINEPREFIX:-$repository/build-windows/wine}
arch=${AQ_WINE_ARCH:-win32}
case "$arch" in
win32) ;;
win64) prefix="${prefix}64" ;;
*)
    echo "AQ_WINE_ARCH must be win32 or win64, not '$arch'" >&2
    exit 2
    ;;
esac
mkdir -p "$(dirname "$prefix")"
prefix="$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")"

graphics=${AQ_WINE_GRAPHICS:-}
if [ -z "$graphics" ]; then
    if [ -n "${DISPLAY:-}" ]; then graphics=x11; else graphics=null; fi
fi
case "$graphics" in
x11) ;;
null) prefix="$prefix-headless" ;;
*)
    echo "AQ_WINE_GRAPHICS must be x11 or null, not '$graphics'" >&2
    exit 2
    ;;
esac
export AQ_WINE_GRAPHICS=$graphics

export WINEPREFIX=$prefix
export WINEARCH=$arch
export AQ_WINE_ARCH=$arch
export WINEDEBUG=${AQ_WINEDEBUG:--all}
# Wine takes its code page from the locale: Japanese UTF-8 gives GetACP() == 932. LC_ALL
# as well, so that a caller's LC_ALL cannot override it.
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
# No Mono or Gecko: a new prefix would otherwise offer to download them, and block.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if ! command -v wine >/dev/null; then
    echo "wine is not installed (scripts/install-windows-deps.sh installs it)" >&2
    exit 77
fi

# The prefix is made once, under a lock, since CTest starts many programs at once. It
# counts as made only when complete: an interrupted creation is started again.
ready="$prefix/.aq-prefix-ready"
if [ "$1" = --create-prefix ]; then
    exec 9>"$prefix.lock"
    flock 9
    [ -f "$ready" ] && exit 0
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1
    # A crash must end the program with an error status for the tests, not wait in a
    # dialog for someone to close it.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
    if [ "$graphics" = null ]; then
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f \
            >/dev/null 2>&1
    fi
    # Until the server exits the registry may exist only in its memory.
    wineserver -w
    touch "$ready"
    exit 0
fi
if [ ! -f "$ready" ]; then
    # Made by a detached process (its parent is gone at once), so that a caller killed
    # on a timeout does not take the half-made prefix with it: CMake kills a timed-out
    # command with all its descendants, and CTest's test discovery allows 5 s while a
    # new prefix takes about 10. The creation goes on and the next caller finds it done.
    (setsid bash "$here/wine-run.sh" --create-prefix </dev/null >/dev/null 2>&1 &)
    waited=0
    while [ ! -f "$ready" ]; do
        # The creator holds the lock while it works; a free lock after a moment's grace
        # without the prefix means that it failed.
        if [ "$waited" -ge 20 ] && flock -n "$prefix.lock" true; then
            [ -f "$ready" ] && break
            echo "the Wine prefix $prefix could not be created (wineboot failed)" >&2
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
fi

case "$1" in
--prepare)
    echo "Wine prefix: $prefix ($graphics driver)"
    exit 0
    ;;
--start-server)
    # A server left by an earlier program (the listing of a suite's tests) would end by
    # itself soon: it is ended now and one that stays takes its place.
    wineserver -k > /dev/null 2>&1 || true
    wineserver -w
    wineserver -p < /dev/null > /dev/null 2>&1
    wine cmd /c exit < /dev/null > /dev/null 2>&1
    echo "Wine server and services started for $prefix ($graphics driver)"
    exit 0
    ;;
--stop-server)
    wineserver -k > /dev/null 2>&1 || true
    wineserver -w
    echo "Wine server ended for $prefix"
    exit 0
    ;;
esac
exec wine "$@"
