#!/usr/bin/env bash
# What `cmake --install` gives other programs: the gdk-pixbuf module in the prefix's
# module folder and named in the prefix's loader cache (beside the system's modules), the
# Qt plugin in the prefix's Qt plugin folder, and a thumbnailer entry for image/x-qgf.
# The entry's own command (the system's gdk-pixbuf-thumbnailer) makes a 128-pixel
# thumbnail of the viewer's picture, and a plain Qt program lists "qgf" and reads a file
# that only its content names as QGF.
#
# usage: plugins_install_test.sh BUILD_DIR QGF WRITE_BLOCKS_QGF QT_READER TESTS_DIR [PRELOAD]
# PRELOAD (LD_PRELOAD=...) is the sanitizer runtime, which the system's programs need to
# load the modules of a sanitizer build.
set -u
build=$1
qgf=$2
write_blocks=$3
qt_reader=$4
tests=$5
preload=${6:-}

work=$(mktemp -d /tmp/aqview-plugins-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# A prefix with a field code in its name: the entry's command must hold it as text (%%).
prefix="$work/prefix-%u-100%"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install failed"
}
entry="$prefix/share/thumbnailers/qgf.thumbnailer"
module=$(find "$prefix" -name libpixbufloader-qgf.so)
plugin=$(find "$prefix" -path '*/imageformats/libqgf.so')
[ -f "$entry" ] || fail "no thumbnailer entry"
[ -n "$module" ] || fail "no gdk-pixbuf module"
[ -n "$plugin" ] || fail "no Qt plugin"
case "$module" in
    "$prefix/$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0 | sed 's|^/usr/||')/"*) ;;
    *) fail "the module is not in the prefix's copy of the system's module folder: $module" ;;
esac

cache="$(dirname "$(dirname "$module")")/loaders.cache"
grep -qF "\"$module\"" "$cache" || fail "the prefix's loader cache does not name the module"
for system_module in "$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)"/*.so; do
    grep -qF "\"$system_module\"" "$cache" || fail "the prefix's cache lost $system_module"
done
grep -qx 'MimeType=image/x-qgf;' "$entry" || fail "the entry is not for image/x-qgf"
echo "ok: module, plugin, loader cache and thumbnailer entry are installed"

"$write_blocks" "$work/blocks.qgf" 400 300 || fail "cannot write the test image"
"$qgf" bmp -o "$work" "$work/blocks.qgf" || fail "qgf bmp failed"

# The entry's command as a file manager runs it: the Desktop Entry format's field codes
# filled in (%s, %u and %o; %% is a literal %), and its quoted words split.
command=$(sed -n 's/^Exec=//p' "$entry")
mapfile -t words < <(/usr/bin/python3 -c '
import re, shlex, sys
codes = {"%": "%", "s": "128", "u": sys.argv[2], "o": sys.argv[3]}
for word in shlex.split(sys.argv[1]):
    print(re.sub("%(.)", lambda m: codes.get(m.group(1), ""), word))
' "$command" "file://$work/blocks.qgf" "$work/thumbnail.png")
sanitizer=()
if [ -n "$preload" ]; then
    # The thumbnailer's own leaks are suppressed by the functions that made them, which
    # only the slow unwinder finds through the system's libraries.
    sanitizer=("$preload" "ASAN_OPTIONS=${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0"
        "LSAN_OPTIONS=suppressions=$tests/plugins/lsan-suppressions.txt")
fi
# A desktop session names the data folders; here they are the prefix's and the system's.
env XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/none" "${sanitizer[@]}" \
    "${words[@]}" || fail "the thumbnailer failed: $command"
/usr/bin/python3 "$tests/plugins/thumbnail_check.py" "$work/thumbnail.png" "$work/blocks.BMP" 128 ||
    fail "the thumbnail is not the viewer's picture"
echo "ok: the thumbnailer entry makes a 128-pixel thumbnail of the viewer's picture"

cp "$work/blocks.qgf" "$work/no-extension"
QT_PLUGIN_PATH="$(dirname "$(dirname "$plugin")")" "$qt_reader" "$work/no-extension" \
    "$work/qt.png" > "$work/qt.log" || {
    cat "$work/qt.log"
    fail "the Qt program could not read the file"
}
grep -q '^formats:.* qgf\( \|$\)' "$work/qt.log" || fail "Qt does not list qgf: $(head -1 "$work/qt.log")"
grep -qx 'read: qgf 400x300' "$work/qt.log" || fail "Qt read it otherwise: $(tail -1 "$work/qt.log")"
/usr/bin/python3 "$tests/support/same_pixels.py" "$work/blocks.BMP" "$work/qt.png" ||
    fail "Qt's picture is not the viewer's"
echo "ok: a Qt program lists qgf and reads the viewer's picture"
