#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those that are
# missing, so that a second run costs nothing and needs no network.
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
    # The smoke test in a real X server with a window manager, and its screenshots.
    xvfb openbox xdotool x11-utils imagemagick
    # Checks of the desktop entry and the MIME package.
    desktop-file-utils shared-mime-info libxml2-utils libglib2.0-bin
    # The plug-ins for other programs: gdk-pixbuf's module interface, and its thumbnailer,
    # which the installed thumbnailer entry runs.
    libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin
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
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
