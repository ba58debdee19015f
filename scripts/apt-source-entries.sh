# The apt source entries for Debian's source packages, which scripts/build-libpng.sh
# fetches libpng's source through; sourced by scripts/install-deps.sh and
# scripts/install-windows-deps.sh. The caller sets `as_root` (sudo or nothing) and
# `source_package`.

codename() {
    # shellcheck disable=SC1091
    (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# The apt source files that apt itself reads (others, such as *.disabled, it ignores).
apt_source_files() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && echo "$f"
    done
}

has_source_entry() {
    local suite=$1 f
    while read -r f; do
        case "$f" in
        *.sources)
            awk -v suite="$suite" '
                /^[ \t]*$/ { if (src && hit) found = 1; src = 0; hit = 0; next }
                tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb-src") src = 1 }
                tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) hit = 1 }
                END { if (src && hit) found = 1; exit !found }' "$f" && return 0
            ;;
        *)
            grep -Eq "^[[:space:]]*deb-src[[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+$suite([[:space:]]|$)" \
                "$f" && return 0
            ;;
        esac
    done < <(apt_source_files)
    return 1
}

# Source entries for the distribution's own suites, in the format of the file they come
# from: deb822 stanzas with "Types: deb-src", or one-line "deb-src" lines.
write_source_entries() {
    local suite=$1 f stanzas="" lines=""
    while read -r f; do
        case "$f" in
        *.sources)
            stanzas+=$(awk -v suite="$suite" '
                function flush() {
                    if (deb && hit && !disabled) { printf "%s\n", block; printed = 1 }
                    block = ""; deb = 0; hit = 0; disabled = 0
                }
                /^[ \t]*$/ { flush(); next }
                tolower($1) == "types:" {
                    for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1
                    block = block "Types: deb-src\n"; next
                }
                tolower($1) == "suites:" {
                    for (i = 2; i <= NF; i++) if ($i == suite || index($i, suite "-") == 1) hit = 1
                }
                tolower($1) == "enabled:" && tolower($2) == "no" { disabled = 1 }
                tolower($1) == "architectures:" { next }
                { block = block $0 "\n" }
                END { flush() }' "$f")$'\n'
            ;;
        *)
            lines+=$(awk -v suite="$suite" '
                $1 == "deb" {
                    s = ($2 ~ /^\[/) ? 0 : 3
                    if (s == 0) { for (i = 2; i <= NF; i++) if ($i ~ /\]$/) { s = i + 2; break } }
                    if (s && ($s == suite || index($s, suite "-") == 1)) { sub(/^[ \t]*deb/, "deb-src"); print }
                }' "$f")$'\n'
            ;;
        esac
    done < <(apt_source_files)
    stanzas=$(printf '%s' "$stanzas" | sed '/^$/N;/^\n$/D')
    lines=$(printf '%s' "$lines" | sed '/^$/d')
    if [ -n "${stanzas//[$'\n' ]/}" ]; then
        printf '# Source packages of the enabled suites, for scripts/build-libpng.sh.\n%s\n' \
            "$stanzas" | "${as_root[@]}" tee /etc/apt/sources.list.d/amber-quill-source.sources >/dev/null
    elif [ -n "$lines" ]; then
        printf '# Source packages of the enabled suites, for scripts/build-libpng.sh.\n%s\n' \
            "$lines" | "${as_root[@]}" tee /etc/apt/sources.list.d/amber-quill-source.list >/dev/null
    else
        echo "no apt source for suite '$suite' to mirror as deb-src" >&2
        return 1
    fi
}

has_source_index() {
    local records
    records=$(apt-cache showsrc "$source_package" 2>/dev/null || true)
    grep -q "^Package: $source_package\$" <<<"$records"
}
