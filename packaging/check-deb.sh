#!/usr/bin/env bash
# The packages of `make deb` in a clean Debian 12, as a user gets them: `make deb-check`.
#
# usage: packaging/check-deb.sh DEB_DIR
#
# 1. piuparts, Debian's package installation tester, installs the packages in a fresh
#    chroot, removes them and purges them, and fails on anything they leave behind or on
#    any maintainer script that fails. Its log is DEB_DIR/piuparts.log.
# 2. In another fresh chroot, apt installs the packages with their dependencies, and
#    check-installed.sh uses them there as a user would (DEB_DIR/installed.log).
#
# Both start from one minimal Debian 12 kept as DEB_DIR/chroot/bookworm.tar.gz: made by
# debootstrap the first time, or from a pristine Debian 12 root named by AQ_DEBIAN_ROOT
# (copied, never changed). Packages come from the Debian archives this machine's apt
# sources name. Needs root, the network to those archives, and about 2 GB.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$(cd "${1:?usage: check-deb.sh DEB_DIR}" && pwd)
suite=bookworm
# chroot, mount and debootstrap live in the sbin folders, which a user's PATH may not name.
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"

fail() {
    echo "FAIL: $*"
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "make deb-check needs root (chroots, mounts, piuparts)"
debs=()
for deb in "$out"/*.deb; do
    case "$deb" in *-dbgsym_*) ;; *) [ -f "$deb" ] && debs+=("$deb") ;; esac
done
[ "${#debs[@]}" -gt 0 ] || fail "no packages in $out: run make deb first"
"$root/scripts/install-deps.sh" --only piuparts debootstrap g++ pkg-config qt6-base-dev

# The archives of the suite, its updates and its security updates, as this machine's apt
# sources name them (either of apt's two formats): "URI SUITE" a line.
archives() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && awk '$1 == "deb" {
            s = 3; if ($2 ~ /^\[/) for (i = 2; i <= NF; i++) if ($i ~ /\]$/) { s = i + 2; break }
            print $(s - 1), $s }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && awk '
            function flush() { if (deb && !off) for (u in uris) for (s in suites) print u, s
                               deb = 0; off = 0; delete uris; delete suites }
            /^[ \t]*$/ { flush(); next }
            tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
            tolower($1) == "uris:" { for (i = 2; i <= NF; i++) uris[$i] = 1 }
            tolower($1) == "suites:" { for (i = 2; i <= NF; i++) suites[$i] = 1 }
            tolower($1) == "enabled:" && tolower($2) == "no" { off = 1 }
            END { flush() }' "$f"
    done
}
entries=$(archives | awk -v s="$suite" '$2 == s || $2 == s "-updates" || $2 == s "-security"' | sort -u)
mirror=$(awk -v s="$suite" '$2 == s {print $1; exit}' <<< "$entries")
[ -n "$mirror" ] || fail "this machine's apt sources name no archive of $suite"
sources=$(awk '{print "deb", $1, $2, "main"}' <<< "$entries")
extra=()
while read -r line; do
    [ "$(awk '{print $3}' <<< "$line")" = "$suite" ] || extra+=(--extra-repo "$line")
done <<< "$sources"

# --- The minimal Debian 12 both checks start from.
chroots="$out/chroot"
base="$chroots/$suite.tar.gz"
mkdir -p "$chroots"
if [ ! -s "$base" ]; then
    if [ -n "${AQ_DEBIAN_ROOT:-}" ]; then
        [ -f "$AQ_DEBIAN_ROOT/etc/debian_version" ] || fail "AQ_DEBIAN_ROOT=$AQ_DEBIAN_ROOT is no Debian root"
        echo "the base system: a copy of $AQ_DEBIAN_ROOT"
        tar -C "$AQ_DEBIAN_ROOT" -czf "$base.part" .
    else
        echo "the base system: debootstrap of a minimal $suite"
        rm -rf "$chroots/debootstrap"
        debootstrap --variant=minbase "$suite" "$chroots/debootstrap" "$mirror" \
            > "$chroots/debootstrap.log" 2>&1 || {
            tail -n 20 "$chroots/debootstrap.log"
            fail "debootstrap failed ($chroots/debootstrap.log)"
        }
        tar -C "$chroots/debootstrap" -czf "$base.part" .
        rm -rf "$chroots/debootstrap"
    fi
    mv "$base.part" "$base"
fi

# --- 1. piuparts: install, remove, purge, and nothing left behind.
echo "piuparts: install, remove and purge ${#debs[@]} packages (log: $out/piuparts.log)"
rm -f "$out/piuparts.log"
if ! piuparts --basetgz "$base" --distribution "$suite" --mirror "$mirror main" "${extra[@]}" \
    --tmpdir "$chroots" --log-file "$out/piuparts.log" "${debs[@]}" > /dev/null 2>&1; then
    grep -E '^[0-9:]+[a-z0-9. ]+ (ERROR|FAIL)' "$out/piuparts.log" | head -n 20 || true
    tail -n 20 "$out/piuparts.log"
    fail "piuparts failed ($out/piuparts.log)"
fi
grep -E 'PASS: All tests' "$out/piuparts.log" || fail "piuparts did not pass all its tests"

# --- 2. A clean system with the packages installed, used as a user would use it.
system="$chroots/installed"
mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2> /dev/null || true; done
    rm -rf "$system"
}
trap cleanup EXIT
rm -rf "$system"
mkdir -p "$system"
tar -C "$system" -xzf "$base"
bind() {
    mkdir -p "$system$2"
    mount "${@:3}" "$1" "$system$2"
    mounted+=("$system$2")
}
bind proc /proc -t proc
bind sysfs /sys -t sysfs
bind /dev /dev --bind
bind devpts /dev/pts -t devpts
bind tmpfs /tmp -t tmpfs
cp /etc/resolv.conf "$system/etc/resolv.conf"
printf '%s\n' "$sources" > "$system/etc/apt/sources.list"
rm -f "$system"/etc/apt/sources.list.d/*

# A plain Qt program, as any other reads images: built here, against the same Qt.
mkdir -p "$system/tmp/check/debs"
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC -o "$system/tmp/check/qt_reader" "$root/tests/plugins/qt_reader.cpp" \
    $(pkg-config --cflags --libs Qt6Gui) || fail "cannot build the Qt program"
cp "${debs[@]}" "$system/tmp/check/debs/"
inside=()
for deb in "${debs[@]}"; do inside+=("/tmp/check/debs/$(basename "$deb")"); done
cp "$here/check-installed.sh" "$system/tmp/check/"

in_system() { chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
echo "installing the packages in a clean $suite (log: $out/installed.log)"
{
    in_system apt-get -q update &&
        in_system env DEBIAN_FRONTEND=noninteractive apt-get -q install -y \
            "${inside[@]}" libglib2.0-bin bubblewrap
} > "$out/installed.log" 2>&1 || {
    tail -n 20 "$out/installed.log"
    fail "apt could not install the packages ($out/installed.log)"
}
in_system bash /tmp/check/check-installed.sh 2>&1 | tee -a "$out/installed.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "the installed packages do not work as they should"
# GNOME's thumbnail factory runs the entry in a sandbox that sees the system's folders:
# here those of the installed system. (The kernel makes no namespaces for a process in a
# chroot, so the sandbox is made from outside it.)
bash "$root/tests/plugins/run_thumbnailer_sandboxed.sh" --system "$system" \
    "$system/usr/share/thumbnailers/qgf.thumbnailer" "$system/tmp/check/icon.QGF" \
    "$system/tmp/check/sandboxed.png" 128 >> "$out/installed.log" 2>&1 ||
    fail "the thumbnailer entry makes no thumbnail in GNOME's sandbox ($out/installed.log)"
size=$(od -An -tu1 -j16 -N8 "$system/tmp/check/sandboxed.png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
[ "$size" = "128 128" ] || fail "the sandboxed thumbnail is $size"
echo "ok: the installed thumbnailer entry makes the thumbnail in GNOME's sandbox" | tee -a "$out/installed.log"
echo "ok: piuparts passes, and the installed packages work in a clean $suite"
