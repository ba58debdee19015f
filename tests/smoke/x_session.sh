# shellcheck shell=bash
# What the smoke tests share: an X server of their own (Xvfb, on a display number it picks)
# with a window manager (openbox), the wait for what they drive, and the end of everything
# they started. Sourced once the script has made its folder `work`; a wait that runs out
# calls the script's own `fail MESSAGE`.

pids=() # what the test started, ended last first
keep=0  # 1 keeps the folder `work`, for a look at what failed
# A script that started more than processes (a Wine server) defines `stop_before_x`, which
# ends it first, while the X server that its programs draw on is still there.
cleanup() {
    if declare -F stop_before_x > /dev/null; then stop_before_x; fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null
        wait "${pids[i]}" 2> /dev/null
    done
    if [ "$keep" -eq 0 ]; then rm -rf "${work:?}"; fi
}
trap cleanup EXIT

# wait_for WHAT COMMAND...: until COMMAND succeeds, for up to `wait_tenths` tenths of a
# second (100 unless the script sets it); then the test fails, saying what it waited for.
wait_for() {
    local what=$1
    shift
    for _ in $(seq "${wait_tenths:-100}"); do
        if "$@" > /dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

# expect_exit_zero PID WHO WHAT: the program ends, within a wait, after WHAT, with exit code 0.
expect_exit_zero() {
    for _ in $(seq "${wait_tenths:-100}"); do
        kill -0 "$1" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2> /dev/null && fail "$2 is still running after $3"
    wait "$1"
    local code=$?
    [ "$code" -eq 0 ] || fail "$2 ended with exit code $code"
}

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
