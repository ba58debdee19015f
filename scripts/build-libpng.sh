#!/usr/bin/env bash
# Builds a static libpng from Debian's libpng1.6 source package and installs it into
# PREFIX (lib/libpng16.a, include/, lib/pkgconfig/):
#
#   scripts/build-libpng.sh HOST PREFIX [configure arguments...]
#
#   scripts/build-libpng.sh i686-w64-mingw32 build-windows/prefix
#       the Windows cross build; zlib is the MinGW one (libz-mingw-w64-dev)
#   scripts/build-libpng.sh "$(gcc -dumpmachine)" build-bench/libpng-sse --enable-intel-sse
#       a native build with the SSE2 row filters, which Debian's own package leaves out
#
# The unpacked source is kept in a cache directory (AQ_SOURCE_CACHE, by default
# "sources" beside PREFIX) and reused, so only the first run needs the network. A second
# run with the same source, HOST and arguments finds PREFIX up to date and does nothing.
# Needs dpkg-dev and a deb-src entry for the distribution (scripts/install-deps.sh).
set -euo pipefail

usage() {
    echo "usage: $0 HOST PREFIX [configure arguments...]" >&2
    echo "  builds Debian's libpng1.6 source for HOST (a GNU triplet) into PREFIX, static" >&2
    exit 2
}
case "${1:-}" in -h | --help) usage ;; esac
[ "$#" -ge 2 ] || usage
host=$1
mkdir -p "$2"
prefix=$(cd "$2" && pwd)
shift 2
configure_args=("$@")

source_package=libpng1.6
cache=${AQ_SOURCE_CACHE:-$(dirname "$prefix")/sources}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
jobs=${JOBS:-$(nproc)}

newest_unpacked_source() {
    local dirs
    dirs=$(find "$cache" -mindepth 1 -maxdepth 1 -type d -name "$source_package-*" \
        ! -name '*.partial' -printf '%f\n' | sort -V)
    [ -n "$dirs" ] && echo "$cache/$(tail -n 1 <<<"$dirs")"
}

# Every version apt knows, newest first: a mirror may carry the newest source later than
# its binaries (then that download fails and the next version is tried).
source_versions() {
    local records
    records=$(apt-cache showsrc "$source_package" 2>/dev/null || true)
    awk '/^Version:/ { print $2 }' <<<"$records" | sort -V -r -u
}

fetch_source() {
    local download version versions apt_options=()
    versions=$(source_versions)
    if [ -z "$versions" ]; then
        echo "apt knows no source package $source_package: add a deb-src entry" \
            "(scripts/install-deps.sh adds one)" >&2
        return 1
    fi
    # As root, apt cannot drop to its sandbox user in a directory that user cannot write.
    [ "$(id -u)" -eq 0 ] && apt_options=(-o APT::Sandbox::User=root)
    download=$(mktemp -d "$cache/download.XXXXXX")
    for version in $versions; do
        echo "fetching $source_package $version" >&2
        if (cd "$download" && apt-get source -q --download-only "${apt_options[@]}" \
            "$source_package=$version") >"$download.log" 2>&1; then
            # Unpacked under a temporary name and renamed when complete, so that an
            # interrupted run never leaves a half tree that a later run would reuse.
            local tree="$cache/$source_package-$version"
            rm -rf "$tree.partial"
            if ! dpkg-source --no-copy -x "$download/${source_package}_${version#*:}.dsc" \
                "$tree.partial" >>"$download.log" 2>&1; then
                cat "$download.log" >&2
                rm -rf "$download" "$download.log" "$tree.partial"
                return 1
            fi
            mv "$tree.partial" "$tree"
            rm -rf "$download" "$download.log" "$download.failures"
            echo "$tree"
            return 0
        fi
        echo "$source_package $version could not be fetched; trying an older version" >&2
        cat "$download.log" >>"$download.failures"
        rm -f "$download"/*
    done
    cat "$download.failures" >&2
    rm -rf "$download" "$download.log" "$download.failures"
    echo "no version of $source_package could be fetched" >&2
    return 1
}

source_dir=$(newest_unpacked_source || true)
if [ -z "$source_dir" ]; then
    source_dir=$(fetch_source)
else
    echo "using the cached source $source_dir"
fi

stamp="$prefix/.libpng-build"
description="source=$(basename "$source_dir") host=$host args=${configure_args[*]}"
if [ -f "$prefix/lib/libpng16.a" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$description" ]; then
    echo "libpng in $prefix is up to date ($description)"
    exit 0
fi

build=$(dpkg-architecture -qDEB_BUILD_GNU_TYPE 2>/dev/null || gcc -dumpmachine)
compiler=()
# The posix-threads MinGW compiler is the one the Windows programs are built with.
if [ -z "${CC:-}" ] && command -v "$host-gcc-posix" >/dev/null; then
    compiler=(CC="$host-gcc-posix")
fi

work=$(mktemp -d "$cache/build-$host.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "building $(basename "$source_dir") for $host into $prefix"
(
    cd "$work"
    "$source_dir/configure" --build="$build" --host="$host" --prefix="$prefix" \
        --disable-shared --enable-static "${compiler[@]}" "${configure_args[@]}" >configure.log 2>&1 ||
        { tail -n 30 configure.log config.log >&2; exit 1; }
    make -j "$jobs" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
    make install >install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }
)
rm -f "$prefix"/lib/libpng*.la
echo "$description" >"$stamp"
echo "libpng: $prefix/lib/libpng16.a, headers in $prefix/include"
