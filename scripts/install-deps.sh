#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those that are
# missing, so that a second run costs nothing and needs no network.
#
# Where another apt or dpkg holds the package system's locks (an unattended upgrade, a
# second build), it waits for them up to AQ_APT_LOCK_WAIT seconds (600 unless set)
# before it gives up.
#
# Packages named as arguments are installed too; after --only, those alone (a package
# build's tools, which then install its build dependencies themselves).
set -euo pipefail
only=0
if [ "${1:-}" = --only ]; then
    only=1
    shift
fi

packages=(
    build-essential cmake pkg-config
    libpng-dev zlib1g-dev
    libgtest-dev libgmock-dev
    clang clang-format libclang-rt-dev valgrind
    python3 python3-pil
    # The desktop viewer: Qt 6 Widgets, Qt's own dialog translations and a Japanese font
    # for the menu. Without recommends, so that no other toolkit's dialogs replace Qt's.
    qt6-base-dev qt6-translations-l10n fonts-ipafont-gothic
    # The viewer's own check that the X server answers, before Qt's X platform would abort.
    libxcb1-dev
    # The smoke test in a real X server with a window manager, and its screenshots.
    xvfb openbox xdotool x11-utils imagemagick
    # Checks of the desktop entry and the MIME package.
    desktop-file-utils shared-mime-info libxml2-utils libglib2.0-bin
    # The plug-ins for other programs: gdk-pixbuf's module interface, and its thumbnailer,
    # which the installed thumbnailer entry runs.
    libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin
    # qgf's shards run under GNU parallel in its tests, as a user runs them; jq reads the
    # JSON lines of its logs and of info --json there, as a user would.
    parallel jq
    # The check of the manual pages, and man itself, which reads them from the tree
    # (man -l man/qgf.1).
    groff-base man-db
    # libpng with its SSE2 filters, built from Debian's source package
    # (scripts/build-libpng.sh, AQ_PNG_SIMD): apt-get source and its unpacking.
    dpkg-dev xz-utils
    # Shipping on Linux: the viewer's Wayland platform, the check of the software centres'
    # metainfo, the Wayland smoke test under weston, the thumbnailer run as GNOME's
    # sandbox runs it, and xdg-mime's view of the file type.
    qt6-wayland appstream weston bubblewrap xdg-utils libfile-mimeinfo-perl
    # The Wayland smoke test's seat: a weston module built against libweston.
    libweston-10-dev
)
# ISA-L's inflate, which the from-source libpng inflates with on the processors it has
# (cmake/libpng_simd.cmake, inflate/).
case "$(dpkg --print-architecture)" in
    amd64 | arm64) packages+=(libisal-dev) ;;
esac
if [ "$only" -eq 1 ]; then packages=(); fi
if [ "$#" -gt 0 ]; then packages+=("$@"); fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
# dpkg runs programs of the system's sbin folders (ldconfig, locale-gen), which a user's
# PATH, or `env -i PATH=/usr/bin:/bin`, does not name; sudo sets a path of its own.
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
export DEBIAN_FRONTEND=noninteractive

# A deb-src entry for libpng's source, on x86-64, where the build uses its SSE2 filters;
# added in the format of the machine's own apt sources, and only when missing. Without
# the source the build uses the system's libpng, so a failure here stops nothing.
source_package=libpng1.6
source_index_missing=0
if [ "$(dpkg --print-architecture)" = amd64 ] && [ "$only" -eq 0 ]; then
    # shellcheck source=scripts/apt-source-entries.sh
    . "$(dirname "$0")/apt-source-entries.sh"
    suite=$(codename)
    if ! has_source_entry "$suite"; then
        echo "adding deb-src entries for $suite"
        write_source_entries "$suite" || true
        source_index_missing=1
    elif ! has_source_index; then
        source_index_missing=1
    fi
fi
[ "${#missing[@]}" -eq 0 ] && [ "$source_index_missing" -eq 0 ] && exit 0

[ "${#missing[@]}" -gt 0 ] && echo "installing: ${missing[*]}"
wait_seconds=${AQ_APT_LOCK_WAIT:-600}
apt_get=("${as_root[@]}" apt-get -q -o "DPkg::Lock::Timeout=$wait_seconds")

# apt-get waits for dpkg's lock by itself (the install), but not for the lock of the
# package lists that `update` takes: that one is tried again until the same deadline.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
deadline=$((SECONDS + wait_seconds))
until "${apt_get[@]}" update 2> "$errors"; do
    cat "$errors" >&2
    if ! grep -q 'Could not get lock' "$errors" || [ "$SECONDS" -ge "$deadline" ]; then
        # Only the source index was wanted: the build goes on with the system's libpng.
        [ "${#missing[@]}" -eq 0 ] && exit 0
        exit 1
    fi
    echo "waiting for the lock of the package lists" >&2
    sleep 5
done
cat "$errors" >&2
[ "${#missing[@]}" -eq 0 ] && exit 0
"${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
