# shellcheck shell=bash
# What the smoke tests share: an X server of their own (Xvfb, on a display number it picks)
# with a window manager (openbox), and the end of everything they started. Sourced once the
# script has made its folder `work`; start_x_session calls the script's own
# `wait_for WHAT COMMAND...`, which fails the test when COMMAND does not succeed in time.

pids=() # what the test started, ended last first
keep=0  # 1 keeps the folder `work`, for a look at what failed
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null
        wait "${pids[i]}" 2> /dev/null
    done
    if [ "$keep" -eq 0 ]; then rm -rf "${work:?}"; fi
}
trap cleanup EXIT

# start_x_session WIDTHxHEIGHTxDEPTH: the server, DISPLAY exported for it, and the window
# manager once it has announced itself. Exits 77 (skipped) when no X server can be started
# here, which is the only problem that skips a smoke test.
start_x_session() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 "$1" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "SKIPPED: no X server could be started here:"
        cat "$work/xvfb.log"
        exit 77
    fi
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    openbox --sm-disable > "$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for "the window manager" xprop -root -notype _NET_SUPPORTING_WM_CHECK
}
