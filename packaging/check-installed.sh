#!/usr/bin/env bash
# Inside a clean Debian 12 where apt has installed the packages (with their Recommends):
# what a user does with them. Run by check-deb.sh, from /tmp/check, where it put the Qt
# program qt_reader. (The thumbnail in GNOME's sandbox is made from outside: a chroot may
# not make the namespaces of a sandbox.)
set -u
cd /tmp/check
fail() {
    echo "FAIL: $*"
    exit 1
}
# The width and height a PNG file's IHDR holds.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }

aqview --version > /dev/null || fail "aqview does not run"
cp /usr/share/icons/hicolor/256x256/apps/aqview.png icon.png
qgf make icon.png || fail "qgf make failed"
qgf bmp icon.QGF || fail "qgf bmp failed"
[ "$(stat -c %s icon.BMP)" -eq $((54 + 256 * 768)) ] || fail "icon.BMP is no 256 x 256 BMP"
echo "ok: qgf make and qgf bmp convert"

type=$(GIO_USE_VFS=local gio info -a standard::content-type icon.QGF | awk '/content-type/ {print $2}')
[ "$type" = image/x-qgf ] || fail "gio calls icon.QGF '$type'"
cp icon.png fake.QGF
type=$(GIO_USE_VFS=local gio info -a standard::content-type fake.QGF | awk '/content-type/ {print $2}')
[ "$type" = image/png ] || fail "gio calls a PNG named fake.QGF '$type'"
echo "ok: gio info calls icon.QGF image/x-qgf, and a PNG named fake.QGF image/png"

gdk-pixbuf-thumbnailer -s 128 icon.QGF thumbnail.png || fail "gdk-pixbuf-thumbnailer failed"
[ "$(png_size thumbnail.png)" = "128 128" ] || fail "the thumbnail is $(png_size thumbnail.png)"
echo "ok: gdk-pixbuf-thumbnailer makes a 128-pixel QGF thumbnail"

./qt_reader icon.QGF qt.png > qt.log || { cat qt.log; fail "the Qt program cannot read icon.QGF"; }
grep -q '^read: qgf 256x256$' qt.log || fail "the Qt program read: $(cat qt.log)"
echo "ok: a plain Qt program reads QGF through QImageReader"

