#!/usr/bin/env bash
# aqview.exe as a person uses it, under Wine in code page 932, in a real X server (Xvfb)
# with a window manager (openbox), driven with xdotool: the window found by its Win32 class
# "Ambre Quill View", its 640 x 480 client area at the corner of the screen, the menu bar's
# Japanese texts, Enter on an empty queue, File > Load File with a typed path that holds
# Japanese characters, E and Enter in the save dialog, the saved file against `qgf bmp`,
# and Alt+F4 with exit code 0.
#
# usage: windows_viewer_smoke.sh AQVIEW.EXE INSPECT_WINDOW.EXE MENU_REFERENCE.EXE QGF WRITE_TEST_QGF
# (QGF and WRITE_TEST_QGF are programs of the build machine.) Exit 77 (skipped) only when
# no X server can be started here; every other problem fails.
#
# The window is found with inspect_window.exe, run under the same Wine: it asks
# FindWindowA for the class and prints the window's title, client size and place. X tools
# cannot find the Win32 class, since Wine gives the X window the program's file name as its
# class, and a menu belongs to its process, so the menu bar is compared on the screen with
# menu_reference.exe's, built with the W calls from the texts written out in UTF-16. The
# screenshot of both stays beside the test as windows-menu-bar.png.
set -u

aqview=$1
inspect=$2
reference=$3
qgf=$4
write_test_qgf=$5
here=$(cd "$(dirname "$0")" && pwd)
repository=$(cd "$here/../../.." && pwd)
wine_run=("$repository/scripts/wine-run.sh")
check=("/usr/bin/python3" "$repository/tests/smoke/screen_check.py")
export AQ_WINE_GRAPHICS=x11
# xdotool types the Japanese folder name only in a UTF-8 locale, which a bare system or
# `env -i` does not set (wine-run.sh sets Wine's own).
export LC_ALL=C.UTF-8

for tool in Xvfb openbox xdotool xprop import; do
    if ! command -v "$tool" > /dev/null; then
        echo "FAIL: $tool is missing (scripts/install-deps.sh and install-windows-deps.sh install it)"
        exit 1
    fi
done

work=$(mktemp -d /tmp/aqview-windows-smoke-XXXXXX)
# shellcheck source=tests/smoke/x_session.sh
source "$repository/tests/smoke/x_session.sh"
server=0
stop_before_x() {
    # Wine's server, with every program and service of its prefix.
    if [ "$server" -eq 1 ]; then "${wine_run[@]}" --stop-server > /dev/null 2>&1; fi
}

fail() {
    echo "FAIL: $*"
    import -window root "$work/failure.png" 2> /dev/null && echo "screenshot: $work/failure.png"
    if declare -F inspect_viewer > /dev/null; then
        echo "--- the window:"
        inspect_viewer
    fi
    echo "--- viewer output:"
    cat "$work/aqview.log" 2> /dev/null
    keep=1
    exit 1
}

# A wait lasts up to 20 seconds.
wait_tenths=200

# --- An X server of our own, on a display number it picks, and a window manager.
start_x_session 1600x1200x24
# The manager frames windows a moment after it announces itself.
sleep 1
# One Wine server for every program of the test, with Wine's services on this display.
"${wine_run[@]}" --start-server > "$work/wine-server.log" 2>&1 ||
    fail "the Wine server could not be started: $(cat "$work/wine-server.log")"
server=1

mkdir -p "$work/写真"
photo="$work/写真/photo.qgf"
"$write_test_qgf" "$photo" 300 200 || fail "cannot write the test image"
photo_windows=$("${wine_run[@]}" winepath -w "$photo" 2> /dev/null | tr -d '\r')
[ -n "$photo_windows" ] || fail "winepath cannot name $photo"

# What inspect_window.exe says of the viewer's window, "name=value" a line.
inspect_viewer() { "${wine_run[@]}" "$inspect" "Ambre Quill View" 2> /dev/null | tr -d '\r'; }
field() { inspect_viewer | sed -n "s/^$1=//p"; }
title_is() { [ "$(field title)" = "$1" ]; }

# --- Start: found by its class, titled, a 640 x 480 client area, the frame at the corner.
(cd "$work" && exec "${wine_run[@]}" "$aqview") > "$work/aqview.log" 2>&1 &
viewer=$!
pids+=("$viewer")
wait_for "a window of the class Ambre Quill View" "${wine_run[@]}" "$inspect" "Ambre Quill View"
wait_for "the title Amber Quill View" title_is "Amber Quill View"
[ "$(field class)" = "Ambre Quill View" ] || fail "the class is $(field class)"
client=$(field client)
[ "$client" = "640 480" ] || fail "the client area measures $client, not 640 480"
read -r wx wy ww wh < <(field window)
[ "$wx $wy" = "0 0" ] || fail "the window is at $wx $wy, not at the corner of the screen"
echo "ok: the class Ambre Quill View, titled Amber Quill View, a 640 x 480 client area at 0 0"

window=$(xdotool search --onlyvisible --name '^Amber Quill View$' | head -n1)
[ -n "$window" ] || fail "no X window of the title"
has_focus() { [ "$(xdotool getwindowfocus)" = "$1" ] || [ "$(xdotool getactivewindow)" = "$1" ]; }
focus_viewer() {
    xdotool windowactivate --sync "$window" > /dev/null 2>&1 || xdotool windowfocus --sync "$window"
    wait_for "the main window to have the focus" has_focus "$window"
}
# The dialog of that title once it is shown and has the focus.
dialog() {
    local id
    wait_for "the dialog $1" xdotool search --onlyvisible --name "^$1\$"
    id=$(xdotool search --onlyvisible --name "^$1\$" | head -n1)
    xdotool windowactivate --sync "$id" > /dev/null 2>&1 || true
    wait_for "the dialog $1 to have the focus" has_focus "$id"
}

# --- The menu bar: the same pixels as the reference's, whose texts are written out in UTF-16.
"${wine_run[@]}" "$reference" 0 600 "$ww" "$wh" > "$work/reference.log" 2>&1 &
pids+=($!)
inspect_reference() { "${wine_run[@]}" "$inspect" "AqMenuReference" 2> /dev/null | tr -d '\r'; }
wait_for "the menu reference" inspect_reference
sleep 1
read -r vx vy < <(field origin)
read -r rx ry < <(inspect_reference | sed -n 's/^origin=//p')
bar=$(field menu_height)
import -window root "$work/shot.png"
/usr/bin/python3 -c "
import sys
from PIL import Image
image = Image.open(sys.argv[1]).crop((0, 0, 660, int(sys.argv[2]) + 50))
image.save(sys.argv[3])" "$work/shot.png" "$ry" "$PWD/windows-menu-bar.png"
"${check[@]}" same "$work/shot.png" "$vx" $((vy - bar)) "$rx" $((ry - bar)) 640 $((bar - 1)) ||
    fail "the menu bar differs from the reference's (see windows-menu-bar.png)"
echo "ok: the menu bar shows its Japanese texts (windows-menu-bar.png)"

# --- Enter with an empty queue.
focus_viewer
xdotool key Return
wait_for 'the title "No Data"' title_is "No Data"
echo "ok: Enter gives No Data"

# The file name field of the dialog of that title, as the dialog holds it.
file_name() { "${wine_run[@]}" "$inspect" --file-name "$1" 2> /dev/null | tr -d '\r' | sed -n 's/^file_name=//p'; }
# Types the text into the dialog's file name field until the field holds it: xdotool types a
# character the keyboard lacks by mapping it onto a key first, and Wine can miss the first
# such mapping of a new X server.
type_name() {
    local attempt
    for attempt in 1 2 3; do
        # The field emptied first: its end, then everything before it selected, then erased.
        xdotool key End shift+Home BackSpace
        sleep 0.2
        xdotool type --delay 30 "$2"
        sleep 0.5
        [ "$(file_name "$1")" = "$2" ] && return 0
        echo "typing again: the field holds '$(file_name "$1")'"
    done
    fail "the dialog $1 does not take the typed name $2"
}

# --- File, Load File, a typed path with Japanese characters and Enter.
xdotool key alt+f
sleep 0.5
xdotool key l
dialog ファイルを読み込む
sleep 1
type_name ファイルを読み込む "$photo_windows"
xdotool key Return
wait_for "the title of the loaded file" title_is "(1):[1/1]|$photo_windows"
echo "ok: loading gives the title (1):[1/1]|$photo_windows"

# --- E: the first quick save shows the save dialog; Enter writes the BMP beside the photo.
focus_viewer
xdotool key e
dialog ファイルにセーブ
sleep 0.5
xdotool key Return
wait_for "the saved title" title_is "$photo_windows is saved."
saved="$work/写真/photo.BMP"
[ -f "$saved" ] || fail "no $saved"
"$qgf" bmp -o "$work/reference" "$photo" || fail "qgf bmp failed"
cmp "$saved" "$work/reference/photo.BMP" || fail "the saved BMP differs from what qgf bmp writes"
echo "ok: E and Enter save the BMP that qgf bmp writes"

# --- What the window shows is the image, pixel for pixel, at the client area's origin.
sleep 0.3
import -window root "$work/shot.png"
read -r vx vy < <(field origin)
"${check[@]}" shows "$work/shot.png" "$vx" "$vy" "$saved" ||
    fail "the window does not show the image at its client area's origin"
echo "ok: the client area shows the image pixel for pixel"

# --- Option, size sync, then a picture of 8 x 8: the client area takes its height at the
# window's least width (where the menu bar wraps onto more lines than the estimate counts),
# and shows it at its origin.
focus_viewer
xdotool key alt+o
sleep 0.5
xdotool key 1
wait_for "the client area sized to the photo" [ "$(field client)" = "300 200" ]
tiny="$work/写真/tiny.qgf"
"$write_test_qgf" "$tiny" 8 8 || fail "cannot write the 8 x 8 image"
tiny_windows=$("${wine_run[@]}" winepath -w "$tiny" 2> /dev/null | tr -d '\r')
xdotool key alt+f
sleep 0.5
xdotool key l
dialog ファイルを読み込む
sleep 1
type_name ファイルを読み込む "$tiny_windows"
xdotool key Return
wait_for "the title of the 8 x 8 picture" title_is "(1):[1/1]|$tiny_windows"
sleep 0.5
read -r cw ch < <(field client)
[ "$ch" = "8" ] && [ "$cw" -ge 8 ] || fail "size sync gives a client area of $cw x $ch for 8 x 8"
"$qgf" bmp -o "$work/reference" "$tiny" || fail "qgf bmp failed on the 8 x 8 image"
import -window root "$work/shot.png"
read -r vx vy < <(field origin)
"${check[@]}" shows "$work/shot.png" "$vx" "$vy" "$work/reference/tiny.BMP" ||
    fail "the window does not show the 8 x 8 picture at its client area's origin"
echo "ok: size sync gives an 8 x 8 picture a client area $cw x 8 that shows it"

# --- Alt+F4 ends the program with exit code 0 (the crash guard makes a crash end with 3).
focus_viewer
xdotool key alt+F4
expect_exit_zero "$viewer" "the viewer" "Alt+F4"
echo "ok: Alt+F4 ends the viewer with exit code 0"
