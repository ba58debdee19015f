#!/usr/bin/env bash
# A file of two names on a disk too full for its new picture, saved by the Windows program's
# writer under Wine: it is rewritten where it stands, so the picture must go to a scratch
# file and its room be reserved before the target is touched. The save fails, and both
# names still hold the old file, whole; nothing is left beside it.
#
# usage: in_place_full_disk.sh WINE_RUN SAVE_IN_PLACE.EXE WORK_DIR
# Root only (it mounts a small tmpfs of its own, unmounted at the end); elsewhere exit 77.
set -u
wine_run=$1
helper=$2
work=$3
if [ "$(id -u)" != 0 ]; then
    echo "skipped: only root can mount a small file system of the test's own"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work/disk"
if ! mount -t tmpfs -o size=256k tmpfs "$work/disk" 2> "$work/mount.log"; then
    echo "skipped: no tmpfs of the test's own: $(cat "$work/mount.log")"
    exit 77
fi
trap 'umount "$work/disk"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
head -c 24576 /dev/zero | tr '\0' 'p' > "$work/disk/p.BMP"
ln "$work/disk/p.BMP" "$work/disk/o.BMP"
cp "$work/disk/p.BMP" "$work/old.BMP"
# All but a few kilobytes taken.
dd if=/dev/zero of="$work/disk/filler" bs=4096 2> /dev/null
truncate -s -8192 "$work/disk/filler"
target=$("$wine_run" winepath -w "$work/disk/p.BMP" 2> /dev/null | tr -d '\r')
[ -n "$target" ] || fail "winepath cannot name the target"
outcome=$("$wine_run" "$helper" "$target" 122934 2> "$work/wine.log" | tr -d '\r')
[ "$outcome" = "failed" ] || fail "a save onto a full disk gave '$outcome' ($(cat "$work/wine.log"))"
cmp "$work/disk/p.BMP" "$work/old.BMP" || fail "the old file is not whole"
cmp "$work/disk/o.BMP" "$work/old.BMP" || fail "the other name of the old file is not whole"
entries=$(ls -A "$work/disk" | tr '\n' ' ')
[ "$entries" = "filler o.BMP p.BMP " ] || fail "the disk holds $entries"
echo "ok: a full disk leaves both names of the old file whole and nothing beside them"
