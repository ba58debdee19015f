#!/usr/bin/env bash
# The viewer as a person uses it, in a real X server (Xvfb) with a window manager
# (openbox), driven with xdotool: start, the 640 x 480 client area, Enter on an empty
# queue, File > Load File with a typed path, E to save through the dialog, the saved file
# against `qgf bmp`, sizing to the image, and Alt+F4 with exit code 0.
#
# usage: viewer_smoke.sh AQVIEW QGF WRITE_TEST_QGF
# Exit 77 (skipped) only when no X server can be started here; every other problem fails.
#
# AQ_PROGRAM_RUNNER, when set, is a program that runs aqview and qgf (scripts/memcheck.sh
# in the memcheck build), and AQ_TIMEOUT_FACTOR says how many times slower they run
# there: every wait and every pause grows by it.
set -u

aqview=$1
qgf=$2
write_test_qgf=$3
here=$(cd "$(dirname "$0")" && pwd)
check=("/usr/bin/python3" "$here/screen_check.py")
runner=()
if [ -n "${AQ_PROGRAM_RUNNER:-}" ]; then runner=("$AQ_PROGRAM_RUNNER"); fi
factor=${AQ_TIMEOUT_FACTOR:-1}

# A pause of that many seconds, in the programs' own time.
pause() { sleep "$(awk -v s="$1" -v f="$factor" 'BEGIN { print s * f }')"; }

for tool in Xvfb openbox xdotool xwininfo xprop import; do
    if ! command -v "$tool" > /dev/null; then
        echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"
        exit 1
    fi
done

work=$(mktemp -d /tmp/aqview-smoke-XXXXXX)
# shellcheck source=tests/smoke/x_session.sh
source "$here/x_session.sh"

fail() {
    echo "FAIL: $*"
    import -window root "$work/failure.png" 2> /dev/null && echo "screenshot: $work/failure.png"
    echo "--- windows:"
    xwininfo -root -tree 2> /dev/null | grep -v '(has no name)' | head -n 40
    echo "--- viewer output:"
    cat "$work/aqview.log" 2> /dev/null
    echo "--- window manager output:"
    cat "$work/openbox.log" 2> /dev/null
    keep=1
    exit 1
}

# A wait lasts up to 10 seconds, in the programs' time.
wait_tenths=$((100 * factor))

# --- An X server of our own, on a display number it picks, and a window manager.
start_x_session 1280x1024x24
# The manager is ready once it frames a newly mapped window. It announces itself before it
# takes over the mapping of windows, and a window mapped in between stays unframed, so the
# probe (a window of xmessage's) is mapped afresh until one is framed.
framed() {
    local id
    id=$(xdotool search --onlyvisible --name '^aqview-wm-probe$' | head -n1)
    [ -n "$id" ] && xprop -id "$id" -notype _NET_FRAME_EXTENTS | grep -q '='
}
ready=0
for _ in $(seq 20); do
    xmessage -title aqview-wm-probe -geometry 120x40+1000+900 probe > /dev/null 2>&1 &
    probe=$!
    for _ in $(seq 10); do
        if framed; then
            ready=1
            break
        fi
        sleep 0.1
    done
    kill "$probe"
    wait "$probe" 2> /dev/null
    [ "$ready" -eq 1 ] && break
done
[ "$ready" -eq 1 ] || fail "the window manager frames no window"

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8
# For the sanitizer build: what leaks inside the system's libraries is not the viewer's.
export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/pics" "$work/reference"
chmod 700 "$XDG_RUNTIME_DIR"
photo="$work/pics/photo.qgf"
"$write_test_qgf" "$photo" 300 200 || fail "cannot write the test image"

# --- Start: a black 640 x 480 client area below the menu, the frame at the top-left corner.
(cd "$work" && exec "${runner[@]}" "$aqview") > "$work/aqview.log" 2>&1 &
viewer=$!
pids+=("$viewer")
wait_for "the main window" xdotool search --onlyvisible --name '^Amber Quill View$'
window=$(xdotool search --onlyvisible --name '^Amber Quill View$' | head -n1)

title() { xdotool getwindowname "$window"; }
title_is() { [ "$(title)" = "$1" ]; }
# The window's rectangle without the frame: "X Y WIDTH HEIGHT".
geometry() {
    xwininfo -id "$window" |
        awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
             /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
# Where the frame's top-left corner is: the window's, less the frame the manager reports.
frame_origin() {
    local x y w h
    read -r x y w h < <(geometry)
    xprop -id "$window" -notype _NET_FRAME_EXTENTS |
        awk -v x="$x" -v y="$y" -F'[=,]' '{print x - $2, y - $4}'
}
client_size() {
    import -window root "$work/shot.png"
    # shellcheck disable=SC2046
    "${check[@]}" client-size "$work/shot.png" $(geometry)
}

# Keys go to the window that has the focus: each window is typed into once it has it.
has_focus() { [ "$(xdotool getwindowfocus)" = "$1" ] || [ "$(xdotool getactivewindow)" = "$1" ]; }
# The dialog of that title once it is shown and has the focus; prints its id.
dialog() {
    local id
    wait_for "the dialog $1" xdotool search --onlyvisible --name "^$1\$"
    id=$(xdotool search --onlyvisible --name "^$1\$" | head -n1)
    wait_for "the dialog $1 to have the focus" has_focus "$id"
    echo "$id"
}

xdotool windowactivate --sync "$window" > /dev/null 2>&1 || xdotool windowfocus --sync "$window"
wait_for "the main window to have the focus" has_focus "$window"
pause 0.5  # the first frame
size=$(client_size)
[ "$size" = "640 480" ] || fail "the client area measures $size, not 640 480"
origin=$(frame_origin)
[ "$origin" = "0 0" ] || fail "the window's frame is at $origin, not at the top-left corner"
echo "ok: a black 640 x 480 client area, the frame at 0 0"

# --- Enter with an empty queue.
xdotool key Return
wait_for 'the title "No Data"' title_is "No Data"
echo "ok: Enter gives No Data"

# --- File, Load File, a typed path and Enter.
xdotool key alt+f
pause 0.5  # the pop-up opens
xdotool key l
dialog ファイルを読み込む > /dev/null
pause 1  # a person reads the dialog (and the dialog its folder) before typing
xdotool type --delay 20 "$photo"
pause 0.3
xdotool key Return
wait_for "the title of the loaded file" title_is "(1):[1/1]|$photo"
echo "ok: loading gives the title (1):[1/1]|$photo"

# --- E: the first quick save shows the save dialog; Enter writes the BMP.
wait_for "the main window to have the focus" has_focus "$window"
xdotool key e
dialog ファイルにセーブ > /dev/null
pause 0.5
xdotool key Return
wait_for "the saved title" title_is "$photo is saved."
saved="$work/pics/photo.BMP"
[ -f "$saved" ] || fail "no $saved"
"${runner[@]}" "$qgf" bmp -o "$work/reference" "$photo" || fail "qgf bmp failed"
cmp "$saved" "$work/reference/photo.BMP" || fail "the saved BMP differs from what qgf bmp writes"
echo "ok: E and Enter save the BMP that qgf bmp writes"

# --- What the window shows is the image, pixel for pixel, at the client area's origin.
pause 0.3
import -window root "$work/shot.png"
read -r x y w h < <(geometry)
menu=$((h - 480))
"${check[@]}" shows "$work/shot.png" "$x" $((y + menu)) "$saved" ||
    fail "the window does not show the image at its client area's origin"
echo "ok: the client area shows the image pixel for pixel"

# --- Option, size sync: the client area takes the image's size; the corner stays.
wait_for "the main window to have the focus" has_focus "$window"
xdotool key alt+o
pause 0.5
xdotool key 1
width_is() { [ "$(geometry | cut -d' ' -f3)" = "$1" ]; }
wait_for "the window sized to the image" width_is 300
pause 0.5
# The image is drawn at the client area's origin: it fills the bottom 200 rows exactly
# when the client area is 200 high.
import -window root "$work/shot.png"
read -r x y w h < <(geometry)
"${check[@]}" shows "$work/shot.png" "$x" $((y + h - 200)) "$saved" ||
    fail "the client area is not the image's 300 x 200"
origin=$(frame_origin)
[ "$origin" = "0 0" ] || fail "sizing moved the window's frame to $origin"
echo "ok: size sync gives a 300 x 200 client area and keeps the top-left corner"

# --- A picture of 8 x 8 with size sync on: the client area takes its height at the
# window's least width, and shows it at its origin, which is then the bottom-left corner of
# the window's rectangle (the client area lies below the menu bar).
tiny="$work/pics/tiny.qgf"
"$write_test_qgf" "$tiny" 8 8 || fail "cannot write the 8 x 8 image"
"${runner[@]}" "$qgf" bmp -o "$work/reference" "$tiny" || fail "qgf bmp failed on the 8 x 8 image"
wait_for "the main window to have the focus" has_focus "$window"
xdotool key alt+f
pause 0.5
xdotool key l
dialog ファイルを読み込む > /dev/null
pause 1
xdotool type --delay 20 "$tiny"
pause 0.3
xdotool key Return
wait_for "the title of the 8 x 8 picture" title_is "(1):[1/1]|$tiny"
pause 0.5
import -window root "$work/shot.png"
read -r x y w h < <(geometry)
"${check[@]}" shows "$work/shot.png" "$x" $((y + h - 8)) "$work/reference/tiny.BMP" ||
    fail "the window does not show the 8 x 8 picture at the bottom left of its $w x $h rectangle"
echo "ok: size sync gives an 8 x 8 picture a client area 8 high ($w wide) that shows it"

# --- Alt+F4 ends the program with exit code 0.
wait_for "the main window to have the focus" has_focus "$window"
xdotool key alt+F4
expect_exit_zero "$viewer" "the viewer" "Alt+F4"
echo "ok: Alt+F4 ends the viewer with exit code 0"
