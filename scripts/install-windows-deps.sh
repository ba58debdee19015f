#!/usr/bin/env bash
# Installs what the Windows build needs on top of the native build's packages: the
# 32-bit MinGW-w64 cross compiler with its zlib, the tools that fetch and unpack Debian's
# libpng source, a Japanese UTF-8 locale (Wine then runs with code page 932), and a
# 32-bit Wine. Only what is missing is installed, so a second run needs no network.
#
# Exit status 77 (with one line on standard error) when Wine cannot be installed on this
# machine, so that callers can skip the Windows suites instead of failing; everything
# else has been installed by then.
set -euo pipefail

toolchain_packages=(
    g++-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev
    # The 64-bit codec: a 64-bit Explorer loads only 64-bit DLLs.
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    # The installer, built on Linux.
    nsis
    # pgrep, with which qgf.exe's test looks for workers left alive.
    procps
    # apt-get source and its unpacking of the libpng source package.
    dpkg-dev xz-utils
    locales
)
# A 32-bit Wine for the programs, which are 32-bit, and the 64-bit one for the 64-bit codec
# in a 64-bit prefix. The X extension libraries are
# what libwine recommends; without them Wine draws text and windows with core X only.
# Wine has no Japanese font of its own: menus and dialogs take their glyphs from the
# system's fonts through fontconfig.
wine_packages=(
    wine wine32:i386 wine64 fonts-wine fonts-ipafont-gothic
    libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386
    libxinerama1:i386 libxcomposite1:i386 libxfixes3:i386
)
japanese_locale=ja_JP.UTF-8
source_package=libpng1.6

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
# dpkg runs programs of the system's sbin folders (ldconfig, locale-gen), which a user's
# PATH, or `env -i PATH=/usr/bin:/bin`, does not name; sudo sets a path of its own.
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
export DEBIAN_FRONTEND=noninteractive

# Outputs are read whole before they are matched: with pipefail, a grep -q that stops
# reading early would fail the pipeline through the writer's SIGPIPE.
is_installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

missing_of() {
    local p
    for p in "$@"; do is_installed "$p" || echo "$p"; done
}

# Other installs may hold apt's locks for minutes: wait for them instead of failing.
apt_get() {
    local log attempt
    log=$(mktemp)
    for attempt in $(seq 1 120); do
        if "${as_root[@]}" apt-get -q -o DPkg::Lock::Timeout=600 "$@" 2>"$log"; then
            cat "$log" >&2
            rm -f "$log"
            return 0
        fi
        if ! grep -qE 'Could not get lock|Unable to lock|Unable to acquire' "$log"; then
            cat "$log" >&2
            rm -f "$log"
            return 1
        fi
        [ "$attempt" -eq 1 ] && echo "apt is in use by another process; waiting" >&2
        sleep 5
    done
    cat "$log" >&2
    rm -f "$log"
    return 1
}

# shellcheck source=scripts/apt-source-entries.sh
. "$(dirname "$0")/apt-source-entries.sh"

has_locale() {
    local locales
    locales=$(locale -a 2>/dev/null || true)
    grep -qix "${japanese_locale/UTF-8/utf8}" <<<"$locales"
}

has_wine_candidate() {
    local policy
    policy=$(apt-cache policy wine32:i386 2>/dev/null || true)
    grep -Eq 'Candidate: [^(]' <<<"$policy"
}

generate_locale() {
    if grep -Eq "^[#[:space:]]*$japanese_locale UTF-8" /etc/locale.gen; then
        "${as_root[@]}" sed -i -E "s/^[#[:space:]]*($japanese_locale UTF-8)/\\1/" /etc/locale.gen
    else
        echo "$japanese_locale UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${as_root[@]}" locale-gen
}

# --- apt's sources: the i386 architecture for Wine, deb-src for libpng ----------------
mapfile -t missing_toolchain < <(missing_of "${toolchain_packages[@]}")
mapfile -t missing_wine < <(missing_of "${wine_packages[@]}")
native=$(dpkg --print-architecture)
wine_possible=1
# 32-bit Wine runs only on x86; elsewhere it is never looked for (nor apt asked again).
if [ "$native" != amd64 ] && [ "$native" != i386 ]; then
    wine_possible=0
    missing_wine=()
fi
need_update=0
[ "${#missing_toolchain[@]}" -gt 0 ] && need_update=1
[ "${#missing_wine[@]}" -gt 0 ] && need_update=1

if [ "${#missing_wine[@]}" -gt 0 ] && [ "$native" = amd64 ] &&
    ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
    echo "adding the i386 architecture"
    "${as_root[@]}" dpkg --add-architecture i386
fi

suite=$(codename)
if ! has_source_entry "$suite"; then
    echo "adding deb-src entries for $suite"
    write_source_entries "$suite"
    need_update=1
elif ! has_source_index; then
    need_update=1
fi
[ "$need_update" -eq 1 ] && apt_get update

# --- the cross compiler, the source tools and the locale ---------------------------
if [ "${#missing_toolchain[@]}" -gt 0 ]; then
    echo "installing: ${missing_toolchain[*]}"
    apt_get install -y --no-install-recommends "${missing_toolchain[@]}"
fi
has_locale || generate_locale

# --- Wine -----------------------------------------------------------------------------
if [ "$wine_possible" -eq 0 ]; then
    echo "Wine for 32-bit Windows programs cannot be installed on this $native machine" >&2
    exit 77
fi
[ "${#missing_wine[@]}" -eq 0 ] && exit 0
if ! has_wine_candidate; then
    echo "Wine cannot be installed here: no wine32:i386 package in the apt sources" >&2
    exit 77
fi
echo "installing: ${missing_wine[*]}"
apt_get install -y --no-install-recommends "${missing_wine[@]}"
