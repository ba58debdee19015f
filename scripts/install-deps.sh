#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those that are
# missing, so that a second run costs nothing and needs no network.
#
# Where another apt or dpkg holds the package system's locks (an unattended upgrade, a
# second build), it waits for them up to AQ_APT_LOCK_WAIT seconds (600 unless set)
# before it gives up.
set -euo pipefail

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
    # The check of the manual pages.
    groff-base
)
if [ "$#" -gt 0 ]; then packages+=("$@"); fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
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
        exit 1
    fi
    echo "waiting for the lock of the package lists" >&2
    sleep 5
done
cat "$errors" >&2
"${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
