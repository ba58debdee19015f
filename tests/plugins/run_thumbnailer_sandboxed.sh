#!/usr/bin/env bash
# Runs a thumbnailer entry the way GNOME's thumbnail factory runs it (gnome-desktop's
# thumbnail script): in a bubblewrap sandbox that sees the system's /usr read-only (and
# /bin, /lib... as the links or folders they are), /etc/ld.so.cache, a fresh /proc and
# /dev, nothing else of the system; the input file bound read-only at
# /tmp/gnome-desktop-file-to-thumbnail.EXT, the output folder bound at /tmp, the thumbnail
# written to /tmp/gnome-desktop-thumbnailer.png; every namespace unshared, so no network
# and no other process; the working folder /. The entry's Exec line is filled in as the
# factory fills it (%s the size, %u the input's URI, %i its path, %o the output).
#
# usage: run_thumbnailer_sandboxed.sh [--usr-layer DIR | --system ROOT] [--preload PRELOAD]
#            ENTRY INPUT OUTPUT.png SIZE
# --usr-layer DIR: DIR laid over the system's /usr stands for what a package installs (an
#   install into /usr that is not on the system, with the caches its triggers wrote).
# --system ROOT: the system in ROOT (a chroot where the packages are installed) is the
#   one whose folders the sandbox sees, in place of this machine's.
# --preload PRELOAD (LD_PRELOAD=...): the sanitizer runtime a sanitizer build's module needs.
set -euo pipefail
layer=""
system=""
preload=""
while [ "$#" -gt 4 ]; do
    case "$1" in
    --usr-layer) layer=$2 ;;
    --system) system=$2 ;;
    --preload) preload=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
entry=$1
input=$2
output=$3
size=$4

exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n1)
[ -n "$exec_line" ] || { echo "no Exec line in $entry" >&2; exit 2; }
name=$(basename "$input")
extension=${name##*.}
[ "$extension" = "$name" ] && extension=""
inside_input=/tmp/gnome-desktop-file-to-thumbnail${extension:+.$extension}
inside_output=/tmp/gnome-desktop-thumbnailer.png
command=${exec_line//%s/$size}
command=${command//%u/file://$inside_input}
command=${command//%i/$inside_input}
command=${command//%o/$inside_output}
eval "words=($command)"

outdir=$(mktemp -d "$(dirname "$output")/.sandbox-out-XXXXXX")
trap 'rm -rf "$outdir"' EXIT

sandbox=(bwrap)
if [ -n "$layer" ]; then
    sandbox+=(--overlay-src /usr --overlay-src "$layer" --ro-overlay /usr)
else
    sandbox+=(--ro-bind "$system/usr" /usr)
fi
sandbox+=(--ro-bind-try "$system/etc/ld.so.cache" /etc/ld.so.cache)
for dir in bin lib32 lib64 lib sbin; do
    if [ -L "$system/$dir" ]; then
        sandbox+=(--symlink "$(readlink "$system/$dir")" "/$dir")
    elif [ -d "$system/$dir" ]; then
        sandbox+=(--ro-bind "$system/$dir" "/$dir")
    fi
done
sandbox+=(--proc /proc --dev /dev --chdir / --setenv GIO_USE_VFS local --unshare-all
    --die-with-parent --bind "$outdir" /tmp --ro-bind "$input" "$inside_input")
if [ -n "$preload" ]; then
    sandbox+=(--setenv LD_PRELOAD "${preload#LD_PRELOAD=}" --setenv ASAN_OPTIONS detect_leaks=0)
fi
# A session's environment, less what would point outside the sandbox.
env -i PATH=/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8 "${sandbox[@]}" "${words[@]}"
[ -s "$outdir/gnome-desktop-thumbnailer.png" ] || { echo "no thumbnail written" >&2; exit 1; }
mv "$outdir/gnome-desktop-thumbnailer.png" "$output"
