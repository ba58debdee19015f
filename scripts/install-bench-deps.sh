#!/usr/bin/env bash
# Installs what `make bench` needs on top of the build's own packages: the programs the
# benchmarks compare qgf with, and any packages named as arguments (make bench-profile
# adds linux-perf). Only missing packages are installed.
set -euo pipefail

bench_packages=(
    imagemagick     # convert in.png BMP3:out.bmp
    graphicsmagick  # gm convert in.png BMP3:out.bmp
    libvips-tools   # vips copy in.png out.bmp
    netpbm          # pngtopnm | ppmtobmp
    python3-pil     # Image.open(in.png).save(out.bmp), through /usr/bin/python3
    zlib1g-dev      # the inflate-only limit program
)
exec "$(dirname "$0")/install-deps.sh" "${bench_packages[@]}" "$@"
