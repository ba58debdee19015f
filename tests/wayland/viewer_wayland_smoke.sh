#!/usr/bin/env bash
# The viewer as a person uses it on a Wayland desktop: weston's headless back end, with a
# seat of the tests' own (aq_weston_input.so: keys and clicks that go through the
# compositor to the focused window, and the compositor's own record of each window's
# title and size), at an output scale of 1 or 2. The viewer, with no X display, runs on
# Qt's Wayland platform: a 640 x 480 client area (in device pixels, whatever the scale),
# Enter on an empty queue, File > Load File with a typed path, the picture pixel for pixel,
# E to save through the dialog, the saved file against `qgf bmp`, a click that steps the
# queue, a file dragged from another program's window and dropped on the client area,
# sizing to the image, and File > Quit with exit code 0.
#
# usage: viewer_wayland_smoke.sh AQVIEW QGF WRITE_TEST_QGF INPUT_MODULE DRAG_SOURCE SCALE
# AQ_PROGRAM_RUNNER and AQ_TIMEOUT_FACTOR as for the X smoke test.
set -u

aqview=$1
qgf=$2
write_test_qgf=$3
module=$4
drag_source=$5
scale=$6
here=$(cd "$(dirname "$0")" && pwd)
screen=("/usr/bin/python3" "$here/wayland_screen.py")
check=("/usr/bin/python3" "$here/../smoke/screen_check.py")
runner=()
if [ -n "${AQ_PROGRAM_RUNNER:-}" ]; then runner=("$AQ_PROGRAM_RUNNER"); fi
factor=${AQ_TIMEOUT_FACTOR:-1}
pause() { sleep "$(awk -v s="$1" -v f="$factor" 'BEGIN { print s * f }')"; }

for tool in weston weston-screenshooter; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d /tmp/aqview-wayland-XXXXXX)
pids=()
keep=0
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null
        wait "${pids[i]}" 2> /dev/null
    done
    if [ "$keep" -eq 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    shot "$work/failure.png" && echo "screenshot: $work/failure.png"
    echo "--- windows (x, y, width, height, title):"
    windows 2> /dev/null
    echo "--- viewer output:"
    cat "$work/aqview.log" 2> /dev/null
    echo "--- compositor output:"
    tail -n 20 "$work/weston.log" 2> /dev/null
    keep=1
    exit 1
}
wait_for() {
    local what=$1
    shift
    for _ in $(seq $((100 * factor))); do
        if "$@" > /dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for $what"
}
# Whether the check holds within a few seconds; no verdict.
holds_soon() {
    for _ in $(seq $((30 * factor))); do
        if "$@" > /dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}
# A menu's command that may be given twice (it opens a dialog, or ends the program): Alt
# and the menu's letter, then the item's. On a loaded machine the item's key can come
# before Qt's pop-up is up; the viewer then ignores it and the pop-up stays open. So the
# command is given again, after Escape has closed what did open, until its effect shows.
menu_command() {
    local menu=$1 item=$2 what=$3
    shift 3
    local wait
    for wait in 0.5 1.5; do
        send key "alt+$menu"
        pause "$wait"
        send key "$item"
        if holds_soon "$@"; then return 0; fi
        send key Escape
        pause 0.5
        send key Escape
        pause 0.5
    done
    send key "alt+$menu"
    pause 3
    send key "$item"
    wait_for "$what" "$@"
}

# --- A compositor of our own, with the tests' seat, on a socket in a runtime folder of ours.
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" LC_ALL=C.UTF-8
# For the sanitizer build: what leaks inside the system's libraries is not the viewer's,
# which only the slow unwinder finds through the system's libraries.
export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$work/pics" "$work/reference"
chmod 700 "$XDG_RUNTIME_DIR"
input="$work/input"
mkfifo "$input"
# Keys held as long as a slow program needs to take their serial for a menu's grab, and
# never repeated (a person's key does not repeat before its release).
printf '[keyboard]\nrepeat-rate=0\n' > "$work/weston.ini"
# The output: 1280 x 1024 logical pixels at either scale.
(cd "$work" && exec env AQ_WESTON_INPUT="$input" AQ_WESTON_KEY_HOLD_MS=$((100 * factor)) \
    weston --config="$work/weston.ini" --backend=headless-backend.so \
    --use-pixman --debug --socket=aq-wayland --idle-time=0 --scale="$scale" \
    --width=$((1280 * scale)) --height=$((1024 * scale)) --modules="$module") \
    > "$work/weston.log" 2>&1 &
pids+=($!)
wait_for "the compositor" test -S "$XDG_RUNTIME_DIR/aq-wayland"
wait_for "the tests' seat" grep -q 'aq test input: seat aq-test' "$work/weston.log"
exec 4> "$input"

send() { echo "$*" >&4; }
# The windows the compositor knows, one a line: x, y, width, height, 1 where it has the
# keyboard focus (0 elsewhere), title; separated by tabs.
windows() {
    rm -f "$work/report"
    send report "$work/report"
    for _ in $(seq 50); do
        [ -f "$work/report" ] && break
        sleep 0.02
    done
    cat "$work/report"
}
window_titled() { windows | awk -F'\t' -v t="$1" '$6 == t {found = 1} END {exit !found}'; }
# Keys go to the window that has the focus: each window is typed into once it has it.
focused() { windows | awk -F'\t' -v t="$1" '$6 == t && $5 == 1 {found = 1} END {exit !found}'; }
main_window() { windows | awk -F'\t' -v t="$1" '$6 == t {print $1, $2, $3, $4; exit}'; }
shot() {
    rm -f "$work"/wayland-screenshot-*.png
    (cd "$work" && WAYLAND_DISPLAY=aq-wayland timeout 10 weston-screenshooter) > /dev/null 2>&1 || return 1
    mv "$work"/wayland-screenshot-*.png "$1"
}
title_is() { window_titled "$1"; }

photo="$work/pics/photo.qgf"
"$write_test_qgf" "$photo" 300 200 || fail "cannot write the test image"

# --- Start: on Qt's Wayland platform, with no X display at all.
(cd "$work" && exec env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=aq-wayland \
    "${runner[@]}" "$aqview") > "$work/aqview.log" 2>&1 &
viewer=$!
pids+=("$viewer")
wait_for "the main window" window_titled "Amber Quill View"
wait_for "the main window to have the focus" focused "Amber Quill View"
grep -q 'libqwayland' "/proc/$viewer/maps" 2> /dev/null || [ "${#runner[@]}" -gt 0 ] ||
    fail "the viewer does not run on Qt's Wayland platform"
# The black client area inside the window's rectangle (in device pixels) of a fresh
# screenshot: "X Y WIDTH HEIGHT".
client_area() {
    local wx wy ww wh
    read -r wx wy ww wh < <(main_window "$1")
    shot "$work/shot.png" &&
        "${screen[@]}" black-area "$work/shot.png" $((wx * scale)) $((wy * scale)) \
            $((ww * scale)) $((wh * scale))
}
client_area_is() { [ "$(client_area "Amber Quill View" 2> /dev/null | cut -d' ' -f3,4)" = "$1 $2" ]; }
# Once the first frame is there.
wait_for "a 640 x 480 client area" client_area_is 640 480
read -r wx wy ww wh < <(main_window "Amber Quill View")
read -r cx cy cw ch < <(client_area "Amber Quill View")
# Where the client area lies in the window, which is all a Wayland client is told.
dx=$((cx - wx * scale))
dy=$((cy - wy * scale))
echo "ok: on Wayland at scale $scale, a black 640 x 480 client area (device pixels)"

# --- Enter with an empty queue. The title is the status line: the compositor has it, and
# so does the title bar the window draws itself (the upper half of its frame above the
# client area).
shot "$work/before.png" || fail "no screenshot"
send key Return
wait_for 'the title "No Data"' title_is "No Data"
title_bar_redrawn() {
    shot "$work/after.png" &&
        "${screen[@]}" differ "$work/before.png" "$work/after.png" $((wx * scale)) $((wy * scale)) \
            $((ww * scale)) $((dy / 2))
}
wait_for "the title bar to show the new title" title_bar_redrawn
echo "ok: Enter gives No Data, in the title bar too"

# --- File, Load File, a typed path and Enter.
menu_command f l "the open dialog" focused "ファイルを読み込む"
pause 1
send type "$photo"
pause 0.3
send key Return
wait_for "the title of the loaded file" title_is "(1):[1/1]|$photo"
echo "ok: loading gives the title (1):[1/1]|$photo"

# --- E: the first quick save shows the save dialog; Enter writes the BMP.
wait_for "the main window to have the focus" focused "(1):[1/1]|$photo"
send key e
wait_for "the save dialog" focused "ファイルにセーブ"
pause 0.5
send key Return
wait_for "the saved title" title_is "$photo is saved."
saved="$work/pics/photo.BMP"
[ -f "$saved" ] || fail "no $saved"
"${runner[@]}" "$qgf" bmp -o "$work/reference" "$photo" > /dev/null || fail "qgf bmp failed"
cmp "$saved" "$work/reference/photo.BMP" || fail "the saved BMP differs from what qgf bmp writes"
echo "ok: E and Enter save the BMP that qgf bmp writes"

# --- The picture, one image pixel to one device pixel, at the client area's origin.
shows_picture() {
    read -r wx wy ww wh < <(main_window "$photo is saved.")
    shot "$work/shot.png" &&
        "${check[@]}" shows "$work/shot.png" $((wx * scale + dx)) $((wy * scale + dy)) "$saved"
}
wait_for "the image pixel for pixel at the client area's origin" shows_picture
echo "ok: the client area shows the image pixel for pixel"

# --- A click in the client area steps the queue, which is empty now.
send move $(((wx * scale + dx + 320) / scale)) $(((wy * scale + dy + 240) / scale))
send click
wait_for 'the title "No Data" after a click' title_is "No Data"
echo "ok: a click steps the queue"

# --- A file dragged from another program's window (as from a file manager) and dropped on
# the client area is shown.
dropped="$work/pics/dropped.qgf"
"$write_test_qgf" "$dropped" 120 90 || fail "cannot write the second test image"
(cd "$work" && exec env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=aq-wayland \
    "$drag_source" "$dropped") > "$work/drag.log" 2>&1 &
source_pid=$!
pids+=("$source_pid")
wait_for "the drag source's window" window_titled aq-drag-source
pause 0.3
read -r sx sy sw sh < <(main_window aq-drag-source)
read -r wx wy ww wh < <(main_window "No Data")
send move $((sx + sw / 2)) $((sy + sh / 2))
send press
# The pointer moves to the middle of the client area in steps, the button held.
tx=$(((wx * scale + dx + 320) / scale))
ty=$(((wy * scale + dy + 240) / scale))
for step in 1 2 3 4 5 6 7 8; do
    send move $((sx + sw / 2 + (tx - sx - sw / 2) * step / 8)) $((sy + sh / 2 + (ty - sy - sh / 2) * step / 8))
    sleep 0.05
done
pause 0.3
send release
wait_for "the title of the dropped file" title_is "(1):[1/1]|$dropped"
source_ended() { ! kill -0 "$source_pid" 2> /dev/null; }
wait_for "the drag source to end" source_ended
wait "$source_pid" || fail "the drag source says the drop was refused: $(cat "$work/drag.log")"
echo "ok: a file dropped from another window is shown, (1):[1/1]|$dropped"

# --- Option, size sync: the client area takes the image's size.
shown="(1):[1/1]|$dropped"
# The client area is still 640 x 480: the window's size then.
read -r wx wy w0 h0 < <(main_window "$shown")
# A click on the title bar gives the viewer the keyboard again, without a step.
send move $((wx + w0 / 2)) $((wy + dy / scale / 3))
send click
wait_for "the main window to have the focus" focused "$shown"
send key alt+o
pause 0.5
send key 1
# The client area takes the image's height, 90 device pixels (its width, 120, is less than
# the menu bar needs).
height_is() { [ "$(main_window "$shown" | cut -d' ' -f4)" = "$1" ]; }
wait_for "the window sized to the image" height_is $((h0 - (480 - 90) / scale))
echo "ok: size sync sizes the client area to the image"

# --- File, Quit ends the program with exit code 0.
wait_for "the main window to have the focus" focused "$shown"
viewer_ended() { ! kill -0 "$viewer" 2> /dev/null; }
menu_command f q "the viewer to end after File > Quit" viewer_ended
wait "$viewer"
code=$?
[ "$code" -eq 0 ] || fail "the viewer ended with exit code $code"
grep -v '^==' "$work/aqview.log" | grep -q . && fail "the viewer wrote to its output: $(cat "$work/aqview.log")"
echo "ok: File > Quit ends the viewer with exit code 0, and it said nothing on the way"
