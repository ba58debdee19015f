#!/usr/bin/env bash
# The thumbnailer entry after an install into /usr, run as GNOME's thumbnail factory runs
# it, in its bubblewrap sandbox (run_thumbnailer_sandboxed.sh), makes the thumbnail of the
# viewer's picture. The install is laid over the system's /usr (without changing it) and
# the triggers a package install sets off run there: gdk-pixbuf's loader cache and the
# MIME database are written anew, as the packages' own triggers write them. An install
# under another prefix, whose entry names a cache there, makes no thumbnail in the
# sandbox, which sees nothing outside the system's folders.
#
# usage: sandboxed_thumbnail_test.sh BUILD_DIR QGF WRITE_BLOCKS_QGF TESTS_DIR [PRELOAD]
set -u
build=$1
qgf=$2
write_blocks=$3
tests=$4
preload=${5:-}

work=$(mktemp -d /tmp/aqview-sandbox-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
command -v bwrap > /dev/null || fail "bwrap is missing (scripts/install-deps.sh installs it)"
# The install is laid over /usr with bubblewrap's overlays, which came with its 0.9: Debian
# 12 has them from its security updates (0.12) on, not in its first release (0.8).
if ! bwrap --help 2>&1 | grep -q -- --overlay-src; then
    echo "SKIP: $(bwrap --version) has no overlays (--overlay-src), which this test lays the install over /usr with"
    exit 77
fi
# GNOME's sandbox is namespaces of every kind; a system that gives none (a container without
# user namespaces, a chroot) can run no thumbnailer in it, and this test says so.
if ! probe=$(bwrap --ro-bind / / --unshare-all --die-with-parent true 2>&1); then
    echo "SKIP: bubblewrap cannot make its sandbox here: $probe"
    exit 77
fi

# The install into /usr, staged, and the triggers, run in the system's /usr with the stage
# laid over it as the layer they write to.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 || {
    cat "$work/install.log"
    fail "cmake --install --prefix /usr failed"
}
layer="$work/root/usr"
mkdir -p "$work/overlay-work"
query_loaders=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
triggers=(bwrap --overlay-src /usr --overlay "$layer" "$work/overlay-work" /usr
    --ro-bind-try /etc/ld.so.cache /etc/ld.so.cache)
for dir in bin lib64 lib sbin; do
    [ -L "/$dir" ] && triggers+=(--symlink "$(readlink "/$dir")" "/$dir")
    [ -d "/$dir" ] && [ ! -L "/$dir" ] && triggers+=(--ro-bind "/$dir" "/$dir")
done
triggers+=(--proc /proc --dev /dev --unshare-all --die-with-parent)
env ${preload:+"$preload"} ASAN_OPTIONS=detect_leaks=0 "${triggers[@]}" sh -c \
    "'$query_loaders' --update-cache && update-mime-database /usr/share/mime" \
    > "$work/triggers.log" 2>&1 || {
    cat "$work/triggers.log"
    fail "the triggers did not run"
}
entry="$layer/share/thumbnailers/qgf.thumbnailer"
[ -f "$entry" ] || fail "no thumbnailer entry in the install"
grep -q 'GDK_PIXBUF_MODULE_FILE' "$entry" && fail "the entry of an install into /usr names a cache of its own"

"$write_blocks" "$work/blocks.qgf" 400 300 || fail "cannot write the test image"
"$qgf" bmp -o "$work" "$work/blocks.qgf" > /dev/null || fail "qgf bmp failed"
bash "$tests/plugins/run_thumbnailer_sandboxed.sh" --usr-layer "$layer" --preload "$preload" \
    "$entry" "$work/blocks.qgf" "$work/thumbnail.png" 128 > "$work/sandbox.log" 2>&1 || {
    cat "$work/sandbox.log"
    fail "the sandboxed thumbnailer made no thumbnail"
}
/usr/bin/python3 "$tests/plugins/thumbnail_check.py" "$work/thumbnail.png" "$work/blocks.BMP" 128 ||
    fail "the sandboxed thumbnail is not the viewer's picture"
echo "ok: in GNOME's sandbox, the entry installed into /usr makes the thumbnail of the viewer's picture"

# Under another prefix the entry names that prefix's cache, which the sandbox cannot see.
cmake --install "$build" --prefix "$work/prefix" > "$work/install-prefix.log" 2>&1 || {
    cat "$work/install-prefix.log"
    fail "cmake --install into a prefix failed"
}
if bash "$tests/plugins/run_thumbnailer_sandboxed.sh" --preload "$preload" \
    "$work/prefix/share/thumbnailers/qgf.thumbnailer" "$work/blocks.qgf" \
    "$work/prefix-thumbnail.png" 128 > "$work/prefix.log" 2>&1; then
    fail "the entry of a prefix outside /usr made a thumbnail inside the sandbox"
fi
echo "ok: the entry of an install outside /usr makes no thumbnail in the sandbox, as on GNOME"
