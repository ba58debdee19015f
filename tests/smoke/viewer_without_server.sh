#!/usr/bin/env bash
# The viewer where it has no X server to open its window on: no DISPLAY, an empty one, a
# DISPLAY or a -display that names a display where no server runs. Each ends at once with
# exit code 1 and one line on standard error that says why; none aborts.
#
# usage: viewer_without_server.sh AQVIEW
# AQ_PROGRAM_RUNNER, when set, runs aqview (scripts/memcheck.sh in the memcheck build).
set -u

aqview=$1
runner=()
if [ -n "${AQ_PROGRAM_RUNNER:-}" ]; then runner=("$AQ_PROGRAM_RUNNER"); fi
if ! command -v xdpyinfo > /dev/null; then
    echo "FAIL: xdpyinfo is missing (scripts/install-deps.sh installs it)"
    exit 1
fi

# A display number where no server answers.
free=5000
while xdpyinfo -display ":$free" > /dev/null 2>&1; do free=$((free + 1)); done

work=$(mktemp -d /tmp/aqview-noserver-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

# expect NAME WANTED-LINE ENV-ASSIGNMENTS... -- ARGUMENTS...
expect() {
    local name=$1 wanted=$2
    shift 2
    local assignments=()
    while [ "$1" != "--" ]; do
        assignments+=("$1")
        shift
    done
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" "${assignments[@]}" \
        timeout 60 "${runner[@]}" "$aqview" "$@" > "$work/out" 2> "$work/err"
    local code=$?
    local said
    said=$(grep -v '^==' "$work/err")  # memcheck's own lines aside
    if [ "$code" -ne 1 ] || [ "$said" != "$wanted" ]; then
        echo "FAIL: $name: exit code $code, standard error:"
        cat "$work/err"
        failed=1
    else
        echo "ok: $name: exit code 1, \"$said\""
    fi
}

none="aqview: no display to open the window on (DISPLAY is not set)"
expect "no DISPLAY" "$none" --
expect "an empty DISPLAY" "$none" DISPLAY= --
expect "a DISPLAY without a server" \
    "aqview: cannot open the display :$free (no X server answers there)" DISPLAY=":$free" --
expect "a -display without a server" \
    "aqview: cannot open the display :$free (no X server answers there)" -- -display ":$free"
expect "the X platform named, without a server" \
    "aqview: cannot open the display :$free (no X server answers there)" DISPLAY=":$free" \
    QT_QPA_PLATFORM=xcb --
exit "$failed"
