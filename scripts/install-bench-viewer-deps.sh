#!/usr/bin/env bash
# Installs what `make bench-viewer` needs on top of the build's own packages (which bring
# Xvfb, openbox, xdotool and Pillow): the two viewers it compares with, and the X11
# headers of its probe, which presses keys through XTest and samples the screen. Only
# missing packages are installed.
set -euo pipefail

bench_packages=(
    feh nsxiv             # the peers, each showing the same picture as PNG
    libx11-dev libxtst-dev  # the probe: Xlib and the XTest extension
)
exec "$(dirname "$0")/install-deps.sh" "${bench_packages[@]}"
