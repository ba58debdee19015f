#!/usr/bin/env bash
# Installs what `make bench-viewer` needs on top of the build's own packages: the two
# viewers it compares with, the X server, window manager and tools it runs them under,
# Pillow for the reference pictures, and the X11 headers of its probe, which presses keys
# through XTest and samples the screen. Only missing packages are installed.
set -euo pipefail

bench_packages=(
    feh nsxiv                       # the peers, each showing the same picture as PNG
    xvfb openbox xdotool x11-utils  # the X server, its window manager, keys and windows
    python3-pil                     # the Lanczos reference and the pictures' probe points
    libx11-dev libxtst-dev          # the probe: Xlib and the XTest extension
)
exec "$(dirname "$0")/install-deps.sh" "${bench_packages[@]}"
