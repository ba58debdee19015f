#!/usr/bin/env bash
# The README's set-up on a bare Debian 12, as a newcomer meets it: a fresh system made by
# debootstrap (its minimal variant: no git, no make, no locale) in a folder, a clone of
# this repository in it, the README's steps and nothing else, and `make test` with an
# empty environment. Needs root, the network and about 6 GB; the first run takes about a
# quarter of an hour, most of it apt's.
#
#   scripts/bare-debian-check.sh DIR [MIRROR [TARGET]]
#
# DIR is made if it does not hold a system yet, and kept afterwards (delete it to start
# from nothing again). MIRROR is the Debian archive to take the system from; by default the
# first one this machine's own apt sources name. TARGET is the make target to run, `test`
# unless named (`deb`: the Debian packages, from debian/control's build dependencies
# alone). Exit status: that of the make there.
set -euo pipefail

usage() {
    echo "usage: $0 DIR [MIRROR [TARGET]]"
    echo "  runs the README's set-up and make TARGET (test) in a fresh Debian 12 made in DIR"
}
if [ "$#" -ge 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then
    usage
    exit 0
fi
if [ "$#" -lt 1 ]; then
    usage >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 needs root (debootstrap, chroot and mounts)" >&2
    exit 2
fi
root=$(realpath -m "$1")
repository=$(cd "$(dirname "$0")/.." && pwd)

mirror=${2:-}
target=${3:-test}
# The archives of the machine's own sources, in either of apt's two formats.
sources=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
    /etc/apt/sources.list.d/*.list 2> /dev/null || true)
archives=$(sed -n -E 's/^(deb[[:space:]]+(\[[^]]*\][[:space:]]+)?|URIs:[[:space:]]*)([a-z]+:[^[:space:]]+).*/\3/p' \
    <<< "$sources" || true)
if [ -z "$mirror" ]; then
    mirror=$(grep -v security <<< "$archives" | head -n1 || true)
fi
security=$(grep security <<< "$archives" | head -n1 || true)
if [ -z "$mirror" ]; then
    echo "no Debian archive found in this machine's apt sources: name one" >&2
    exit 2
fi
if ! command -v debootstrap > /dev/null; then
    echo "debootstrap is missing (apt-get install --no-install-recommends debootstrap)" >&2
    exit 2
fi

if [ ! -f "$root/etc/debian_version" ]; then
    echo "making a minimal Debian 12 in $root"
    debootstrap --variant=minbase bookworm "$root" "$mirror"
fi
# The suites an installed Debian 12 takes its packages from: debootstrap names only the
# release, and an install names its updates and security updates too (a test needs
# bubblewrap's overlays, which came with a security update).
{
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    if [ -n "$security" ]; then
        echo "deb $security bookworm-security main"
    fi
} > "$root/etc/apt/sources.list"
if [ -z "$security" ]; then
    echo "no security archive in this machine's apt sources: the system has the release and its updates only"
fi

mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
}
trap cleanup EXIT
bind() {
    mkdir -p "$root$2"
    mount "${@:3}" "$1" "$root$2"
    mounted+=("$root$2")
}
# The system's root is a mount point of its own, as on a machine of its own: bubblewrap,
# which the sandboxed thumbnail's and the display choice's tests run, makes / a slave
# mount first, and a plain folder cannot be one.
bind "$root" "" --bind
bind proc /proc -t proc
bind sysfs /sys -t sysfs
bind /dev /dev --bind
bind devpts /dev/pts -t devpts
bind tmpfs /dev/shm -t tmpfs
bind tmpfs /tmp -t tmpfs
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The clone a newcomer would have made, of what this repository has committed.
rm -rf "$root/root/amber-quill-view"
git clone --quiet "$repository" "$root/root/amber-quill-view"

# The README's steps, in an environment as empty as a fresh login's can be: no locale, no
# HOME, no terminal.
in_system() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
in_system apt-get update
in_system apt-get install -y --no-install-recommends git make
status=0
in_system bash -c "cd /root/amber-quill-view && env -i PATH=/usr/bin:/bin make $target" || status=$?
echo "make $target in the fresh system ended with status $status"
exit "$status"
