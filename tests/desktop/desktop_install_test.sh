#!/usr/bin/env bash
# What `cmake --install` gives: the two programs, which run from where they are installed;
# the viewer's desktop entry (valid, and naming no file type, since the viewer opens no
# file named on its command line), its icon, and a file type that recognises QGF by its
# magic, whatever the file's name; and a manual page for each program, which groff reads
# without a warning and which names every command and option of the program's --help.
#
# usage: desktop_install_test.sh BUILD_DIR WRITE_TEST_QGF
set -u
build=$1
write_test_qgf=$2

work=$(mktemp -d /tmp/aqview-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install failed"
}
for f in bin/aqview bin/qgf share/applications/aqview.desktop \
    share/mime/packages/aqview-qgf.xml share/icons/hicolor/32x32/apps/aqview.png \
    share/man/man1/aqview.1 share/man/man1/qgf.1; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done

for case in "aqview aqview" "qgf qgf (Amber Quill View)"; do
    read -r program expected <<< "$case"
    version=$("$prefix/bin/$program" --version) || fail "the installed $program --version fails"
    [[ "$version" =~ ^"$expected "[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
        fail "the installed $program --version says '$version'"
done
echo "ok: aqview and qgf run from the prefix and tell their versions"

# The page as a terminal shows it, without hyphenation, in plain characters.
rendered() {
    groff -k -man -rHY=0 -Tutf8 -P-cbou "$1" 2> /dev/null |
        sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g'
}
# What a program's --help lists: the first words of the lines under "Commands:" and
# every option at the start of a line under "Options:".
help_words() {
    awk '/^Commands:/ {section = "commands"; next}
         /^Options:/ {section = "options"; next}
         /^$/ {section = ""}
         section == "commands" && /^  [a-z]/ {print "COMMAND", $1}
         section == "options" && /^  -/ {
             for (i = 1; i <= 2; i++) {
                 word = $i
                 comma = sub(/,$/, "", word)
                 if (word ~ /^-/) print "OPTION", word
                 if (!comma) break
             }
         }'
}
for program in aqview qgf; do
    page="$prefix/share/man/man1/$program.1"
    warnings=$(groff -k -man -ww -z -Tutf8 "$page" 2>&1) || fail "groff cannot read $program.1"
    [ -z "$warnings" ] || fail "groff warns about $program.1: $warnings"
    text=$(rendered "$page")
    name=$(grep -A1 '^NAME$' <<< "$text" | tail -n1)
    [[ "$name" =~ ^\ +"$program - " ]] || fail "$program.1 names '$name', not $program"
    listed=$("$prefix/bin/$program" --help | help_words)
    [ -n "$listed" ] || fail "no option found in $program --help"
    while read -r kind word; do
        if [ "$kind" = COMMAND ]; then word="$program $word"; fi
        grep -qF -- "$word" <<< "$text" || fail "$program.1 does not mention '$word' of --help"
    done <<< "$listed"
done
echo "ok: both manual pages are installed, read without a warning and cover --help"

entry="$prefix/share/applications/aqview.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -q '^Exec=aqview$' "$entry" || fail "the entry does not start aqview"
if grep -q '^MimeType=' "$entry"; then
    fail "the entry claims file types, but the viewer opens no file named on its command line"
fi
echo "ok: the desktop entry validates and names no file type"

xmllint --noout "$prefix/share/mime/packages/aqview-qgf.xml" || fail "the MIME package is not XML"
update-mime-database "$prefix/share/mime" || fail "update-mime-database refused the package"

# How a desktop sees files: by what they hold, whatever their names say. A QGF file is
# image/x-qgf by its magic, also named in capitals or without an extension; a PNG or a
# text named *.qgf is what it holds. GIO, and xdg-mime both on GNOME (which asks GIO) and
# elsewhere (File::MimeInfo), read the same database.
"$write_test_qgf" "$work/photo.qgf" 4 3 || fail "cannot write the test image"
cp "$work/photo.qgf" "$work/SHOUTED.QGF"
cp "$work/photo.qgf" "$work/no-extension"
# The PNG the QGF file was made from: its signature and IHDR start in place of the header.
{
    printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR'
    tail -c +17 "$work/photo.qgf"
} > "$work/restored.png"
cp "$work/restored.png" "$work/fake.QGF"
echo "a text file, not a picture" > "$work/bogus.qgf"
head -c 200 /dev/zero > "$work/zeros.qgf"
desktop_env=(env GIO_USE_VFS=local XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/none")
type_of() {
    local how=$1 file=$2
    case "$how" in
    gio) "${desktop_env[@]}" gio info -a standard::content-type "$file" |
        awk '/standard::content-type/ {print $2}' ;;
    xdg-mime-gnome) "${desktop_env[@]}" XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$file" ;;
    xdg-mime) "${desktop_env[@]}" XDG_CURRENT_DESKTOP=X-Generic xdg-mime query filetype "$file" ;;
    esac
}
command -v mimetype > /dev/null || fail "mimetype (File::MimeInfo) is missing: xdg-mime would ask file(1)"
for how in gio xdg-mime-gnome xdg-mime; do
    for case in "photo.qgf image/x-qgf" "SHOUTED.QGF image/x-qgf" "no-extension image/x-qgf" \
        "restored.png image/png" "fake.QGF image/png" "bogus.qgf text/plain" \
        "zeros.qgf application/octet-stream"; do
        read -r name expected <<< "$case"
        got=$(type_of "$how" "$work/$name")
        [ "$got" = "$expected" ] || fail "$how sees $name as '$got', not $expected"
    done
done
echo "ok: gio and xdg-mime know files by content: QGF by its magic, whatever the name; a PNG or a text named *.qgf is what it holds"
# The price of content first: a lookup by the name alone cannot tell that a file is QGF.
fast=$("${desktop_env[@]}" gio info -a standard::fast-content-type "$work/photo.qgf" |
    awk '/fast-content-type/ {print $2}')
[ "$fast" = application/octet-stream ] || fail "by its name alone, photo.qgf is '$fast'"
echo "ok: by its name alone a QGF file is application/octet-stream, until it is read"
