#!/usr/bin/env bash
# Which display the viewer opens its window on, with X and Wayland both to be had or not:
# a live compositor and a live X server (Xvfb), named or not, and Qt's Wayland platform
# installed or, in a sandbox that hides it, missing. Where a server answers, the viewer
# runs there without a word on standard error (no stray line of a platform Qt tried in
# vain); where none does, it ends at once with exit code 1 and one line that says why,
# never by an abort.
#
# usage: viewer_display_choice.sh AQVIEW QT_PLATFORMS_DIR (the folder of Qt's platform plug-ins)
# AQ_PROGRAM_RUNNER, when set, runs aqview (scripts/memcheck.sh in the memcheck build).
set -u

aqview=$1
platforms=$2
runner=()
if [ -n "${AQ_PROGRAM_RUNNER:-}" ]; then runner=("$AQ_PROGRAM_RUNNER"); fi
factor=${AQ_TIMEOUT_FACTOR:-1}
for tool in weston Xvfb xwininfo bwrap; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d /tmp/aqview-displays-XXXXXX)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null
        wait "${pids[i]}" 2> /dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

export XDG_RUNTIME_DIR="$work/run" HOME="$work"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
(cd "$work" && exec weston --backend=headless-backend.so --socket=aq-live --idle-time=0) \
    > "$work/weston.log" 2>&1 &
pids+=($!)
exec 3> "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/aq-live" ] && [ -s "$work/display" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/aq-live" ] || { echo "FAIL: weston did not start"; cat "$work/weston.log"; exit 1; }
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
x=":$(head -n1 "$work/display")"
free=5000
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done

# A system without Qt's Wayland platform: its platforms folder holds only the X one.
without_wayland=(bwrap --dev-bind / / --tmpfs "$platforms" --ro-bind "$platforms/libqxcb.so"
    "$platforms/libqxcb.so")

# run SANDBOX(yes|no) ENV...: the viewer in that environment, in the background ($viewer),
# its standard error in $work/err.
run() {
    local sandbox=$1
    shift
    local wrap=()
    [ "$sandbox" = yes ] && wrap=("${without_wayland[@]}")
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$@" \
        "${wrap[@]}" "${runner[@]}" "$aqview" > "$work/out" 2> "$work/err" &
    viewer=$!
}
# The viewer's own process: the sandbox's child, where there is one.
program_pid() {
    local child
    child=$(pgrep -P "$viewer" | head -n1)
    echo "${child:-$viewer}"
}
said() { grep -v '^==' "$work/err"; } # memcheck's own lines aside

# expect_line NAME SANDBOX WANTED ENV...: exit code 1 and exactly that line.
expect_line() {
    local name=$1 sandbox=$2 wanted=$3
    shift 3
    run "$sandbox" "$@"
    local waited=0
    while kill -0 "$viewer" 2> /dev/null && [ "$waited" -lt $((600 * factor)) ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill "$viewer" 2> /dev/null
    wait "$viewer"
    local code=$?
    if [ "$code" -ne 1 ] || [ "$(said)" != "$wanted" ]; then
        fail "$name: exit code $code, standard error: $(cat "$work/err")"
    else
        echo "ok: $name: exit code 1, \"$wanted\""
    fi
}

# expect_runs NAME SANDBOX PLATFORM ENV...: the window opens on that platform, silently.
expect_runs() {
    local name=$1 sandbox=$2 platform=$3
    shift 3
    run "$sandbox" "$@"
    local opened=0
    for _ in $(seq $((100 * factor))); do
        kill -0 "$viewer" 2> /dev/null || break
        if [ "$platform" = xcb ]; then
            DISPLAY=$x xwininfo -root -tree 2> /dev/null | grep -q '"Amber Quill View"' && opened=1
        else
            local maps
            maps="/proc/$(program_pid)/maps"
            grep -q 'libqwayland' "$maps" 2> /dev/null && ! grep -q 'libqxcb' "$maps" 2> /dev/null &&
                opened=1
        fi
        [ "$opened" -eq 1 ] && break
        sleep 0.1
    done
    sleep 0.5 # time for a stray line, if any were to come
    kill "$viewer" 2> /dev/null
    wait "$viewer" 2> /dev/null
    if [ "$opened" -ne 1 ]; then
        fail "$name: no window on $platform; standard error: $(cat "$work/err")"
    elif [ -n "$(said)" ]; then
        fail "$name: the window opened on $platform, with a stray line: $(said)"
    else
        echo "ok: $name: the window opens on $platform, and nothing is said"
    fi
}

live_wayland=(WAYLAND_DISPLAY=aq-live)
expect_runs "Wayland and X both answer" no wayland "${live_wayland[@]}" DISPLAY="$x"
expect_runs "Wayland answers, no DISPLAY" no wayland "${live_wayland[@]}"
expect_runs "no compositor on WAYLAND_DISPLAY, X answers" no xcb WAYLAND_DISPLAY=aq-none DISPLAY="$x"
expect_runs "the Wayland platform missing, X answers" yes xcb "${live_wayland[@]}" DISPLAY="$x"
expect_line "the Wayland platform missing, no DISPLAY" yes \
    "aqview: no display to open the window on: Qt's Wayland platform is not installed (qt6-wayland); DISPLAY is not set" \
    "${live_wayland[@]}"
expect_line "the Wayland platform missing, no X server" yes \
    "aqview: no display to open the window on: Qt's Wayland platform is not installed (qt6-wayland); no X server answers on :$free" \
    "${live_wayland[@]}" DISPLAY=":$free"
expect_line "neither a compositor nor an X server answers" no \
    "aqview: no display to open the window on: no Wayland compositor answers on aq-none; no X server answers on :$free" \
    WAYLAND_DISPLAY=aq-none DISPLAY=":$free"
expect_line "a Wayland session without a compositor on wayland-0" no \
    "aqview: no display to open the window on: no Wayland compositor answers on wayland-0; no X server answers on :$free" \
    XDG_SESSION_TYPE=wayland DISPLAY=":$free"
expect_line "the Wayland platform named, no compositor" no \
    "aqview: no display to open the window on: no Wayland compositor answers on aq-none" \
    QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=aq-none DISPLAY="$x"
expect_line "the X platform named, no DISPLAY" no \
    "aqview: no display to open the window on: DISPLAY is not set" QT_QPA_PLATFORM=xcb "${live_wayland[@]}"
expect_line "a Wayland session, and no display named" no \
    "aqview: no display to open the window on (neither WAYLAND_DISPLAY nor DISPLAY is set)" \
    XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY= DISPLAY=
exit "$failed"
