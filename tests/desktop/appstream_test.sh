#!/usr/bin/env bash
# What software centres and the icon theme read of an install: the metainfo of the viewer
# and of qgf pass appstreamcli's pedantic validation, alone and with the install tree
# around them (the viewer's launchable desktop entry, its icon); each names the project's
# version as its release; and the icon theme has the viewer's icon at every size of the
# theme, each PNG as large as its folder says, and as a scalable SVG.
#
# usage: appstream_test.sh BUILD_DIR
set -u
build=$1

work=$(mktemp -d /tmp/aqview-appstream-XXXXXX)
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

version=$("$prefix/bin/aqview" --version | awk '{print $2}')
for id in org.amberquill.aqview org.amberquill.qgf; do
    file="$prefix/share/metainfo/$id.metainfo.xml"
    [ -f "$file" ] || fail "$id.metainfo.xml is not installed"
    # Every hint counts, the pedantic ones too: the validator must have nothing to say.
    report=$(appstreamcli validate --pedantic --strict --no-net "$file" 2>&1) ||
        fail "appstreamcli refuses $id: $report"
    grep -q '^[EWIP]: ' <<< "$report" && fail "appstreamcli has hints for $id: $report"
    grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$file" ||
        fail "$id does not name the release $version with its date"
done
echo "ok: both metainfo files validate without a hint and name the release $version"

# The tree as a software centre's collector reads it: the desktop entry the viewer's
# metainfo launches, and its icon, must be there.
report=$(appstreamcli validate-tree --pedantic --no-net "$prefix" 2>&1) ||
    fail "appstreamcli refuses the install tree: $report"
grep -q '^[EW]: ' <<< "$report" && fail "appstreamcli finds faults in the install tree: $report"
echo "ok: the install tree validates (metainfo, desktop entry, icons)"

icons="$prefix/share/icons/hicolor"
for size in 16 22 24 32 48 64 128 256; do
    png="$icons/${size}x$size/apps/aqview.png"
    [ -f "$png" ] || fail "no ${size}x$size icon"
    got=$(/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(*im.size, im.mode)' "$png")
    [ "$got" = "$size $size RGBA" ] || fail "the ${size}x$size icon is $got"
done
svg="$icons/scalable/apps/aqview.svg"
xmllint --noout "$svg" || fail "the scalable icon is no SVG"
grep -q 'viewBox="0 0 32 32"' "$svg" || fail "the scalable icon does not draw the 32 x 32 design"
echo "ok: the icon at 16 to 256 pixels and scalable"
