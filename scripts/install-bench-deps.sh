#!/usr/bin/env bash
# Installs what `make bench` needs on top of the build's own packages: the programs the
# benchmarks compare qgf with. Only missing packages are installed.
set -euo pipefail

bench_packages=(
    imagemagick  # convert in.png BMP3:out.bmp
    netpbm       # pngtopnm | ppmtobmp
)
exec "$(dirname "$0")/install-deps.sh" "${bench_packages[@]}"
