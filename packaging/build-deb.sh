#!/usr/bin/env bash
# Builds the Debian packages from the source tree, as Debian's own tools do, and checks
# them with lintian: `make deb`.
#
# usage: packaging/build-deb.sh OUT_DIR
#
# The tree (without its build folders and .git) is copied to OUT_DIR/src/, its build
# dependencies (debian/control) are installed where they are missing, dpkg-buildpackage
# builds the binary packages there, and they land in OUT_DIR/ with the .changes file.
# lintian then checks the .changes: any error or warning fails the build, and so does a
# binary without a hardening flag; its report is kept in OUT_DIR/lintian.txt.
#
# JOBS sets the build's parallelism (all processors unless set).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:?usage: build-deb.sh OUT_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${JOBS:-$(nproc)}

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# dpkg runs programs of the sbin folders (ldconfig), which a user's PATH may not name.
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
wait_seconds=${AQ_APT_LOCK_WAIT:-600}
apt_get=("${as_root[@]}" apt-get -q -o "DPkg::Lock::Timeout=$wait_seconds")

# The tools of a package build, then the build dependencies that debian/control names:
# nothing else, so that a fresh Debian 12 shows that debian/control names all it needs.
"$root/scripts/install-deps.sh" --only dpkg-dev debhelper lintian

version=$(cd "$root" && dpkg-parsechangelog -SVersion)
source=$(cd "$root" && dpkg-parsechangelog -SSource)
src="$out/src/$source-$version"
rm -rf "$out/src"
mkdir -p "$src"
# Everything of the tree but what builds leave, as a fresh checkout has it.
tar -C "$root" --exclude='./build*' --exclude=./.git --exclude='./fuzz-*' -cf - . | tar -C "$src" -xf -

if ! (cd "$src" && dpkg-checkbuilddeps) 2> "$out/builddeps.txt"; then
    cat "$out/builddeps.txt"
    echo "installing the build dependencies of debian/control"
    "${apt_get[@]}" update || true
    (cd "$src" && "${apt_get[@]}" build-dep -y --no-install-recommends ./)
fi

rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
echo "building the packages in $src (log: $out/build.log)"
if ! (cd "$src" && dpkg-buildpackage -us -uc -b "-j$jobs") > "$out/build.log" 2>&1; then
    tail -n 40 "$out/build.log"
    echo "FAIL: dpkg-buildpackage failed (the whole log: $out/build.log)"
    exit 1
fi
# dpkg-buildpackage leaves the packages beside the source folder.
mv "$out/src/"*.deb "$out/src/"*.changes "$out/src/"*.buildinfo "$out/"

changes=$(ls "$out"/*.changes)
status=0
lintian --info --display-info --fail-on error,warning "$changes" > "$out/lintian.txt" 2>&1 ||
    status=$?
# lintian's note that it runs as root is no finding about the packages.
sed -i '/^running with root privileges/d' "$out/lintian.txt"
if [ "$status" -ne 0 ]; then
    cat "$out/lintian.txt"
    echo "FAIL: lintian finds errors or warnings in the packages ($out/lintian.txt)"
    exit 1
fi
# Debian's hardening flags reach every binary: lintian tells a missing one only as
# information (hardening-no-bindnow, hardening-no-fortify-functions), which fails here too.
if grep -E '^I: .* hardening-' "$out/lintian.txt"; then
    echo "FAIL: a binary lacks Debian's hardening flags ($out/lintian.txt)"
    exit 1
fi
echo "lintian: no error and no warning ($out/lintian.txt)"
for deb in "$out"/*.deb; do
    printf '%8d  %s\n' "$(stat -c %s "$deb")" "$(basename "$deb")"
done
