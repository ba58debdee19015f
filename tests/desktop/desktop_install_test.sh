#!/usr/bin/env bash
# What `cmake --install` gives the desktop: the program, its entry (valid, and naming no
# file type, since the viewer opens no file named on its command line), its icon, and a
# file type that recognises QGF by its magic and by the name *.qgf.
#
# usage: desktop_install_test.sh BUILD_DIR WRITE_TEST_QGF
set -u
build=$1
write_test_qgf=$2

work=$(mktemp -d /tmp/aqview-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install failed"
}
for f in bin/aqview share/applications/aqview.desktop share/mime/packages/aqview-qgf.xml \
    share/icons/hicolor/32x32/apps/aqview.png; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done

entry="$prefix/share/applications/aqview.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -q '^Exec=aqview$' "$entry" || fail "the entry does not start aqview"
if grep -q '^MimeType=' "$entry"; then
    fail "the entry claims file types, but the viewer opens no file named on its command line"
fi
echo "ok: the desktop entry validates and names no file type"

xmllint --noout "$prefix/share/mime/packages/aqview-qgf.xml" || fail "the MIME package is not XML"
update-mime-database "$prefix/share/mime" || fail "update-mime-database refused the package"

# How a desktop sees files: by name and, where the name says nothing, by content.
"$write_test_qgf" "$work/photo.qgf" 4 3 || fail "cannot write the test image"
cp "$work/photo.qgf" "$work/SHOUTED.QGF"
cp "$work/photo.qgf" "$work/no-extension"
# The PNG the QGF file was made from: its signature and IHDR start in place of the header.
{
    printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR'
    tail -c +17 "$work/photo.qgf"
} > "$work/restored.png"
type_of() {
    GIO_USE_VFS=local XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/none" \
        gio info -a standard::content-type "$1" | awk '/standard::content-type/ {print $2}'
}
for case in "photo.qgf image/x-qgf" "SHOUTED.QGF image/x-qgf" "no-extension image/x-qgf" \
    "restored.png image/png"; do
    read -r name expected <<< "$case"
    got=$(type_of "$work/$name")
    [ "$got" = "$expected" ] || fail "$name is seen as '$got', not $expected"
done
echo "ok: QGF files are recognised by name (any case) and by their magic; PNG stays PNG"
