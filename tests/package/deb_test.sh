#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Checks the Debian package that scripts/package.sh made, without installing it: its control
# fields and dependencies, that every file a desktop and a Debian system expect is there and
# well formed (desktop entry, AppStream description, icons at their sizes, manual pages, the
# machine-readable copyright file), that the programs are stripped and run from the unpacked
# package, and that lintian finds neither errors nor warnings.
# Usage: deb_test.sh PACKAGE.deb
set -uo pipefail
deb=$(realpath "$1")
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb cannot unpack $deb"; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }

# Control fields: the name, the project's version, the dependencies worked out from the binaries
# (the Qt libraries, the C library) and the face the window is laid out for.
version=$(field Version)
[ "$(field Package)" = tributello ] || fail "Package is $(field Package)"
[ "$(basename "$deb")" = "tributello_${version}_$(field Architecture).deb" ] || fail "file name $(basename "$deb")"
depends=$(field Depends)
for dependency in fonts-liberation2 libqt6widgets6 libqt6printsupport6 libqt6gui6 libqt6core6 \
    libc6 libcups2 libcanberra0; do
    [[ ", $depends," == *", $dependency"[\ ,]* ]] || fail "Depends lacks $dependency: $depends"
done

# Every file in its place.
expected=(
    usr/bin/tributello
    usr/bin/tributello-batch
    usr/lib/tributello/batch/libtributello-batch-pdf.so
    usr/lib/tributello/window/libtributello-print.so
    usr/share/applications/tributello.desktop
    usr/share/metainfo/tributello.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/tributello.svg
    usr/share/man/man1/tributello.1.gz
    usr/share/man/man1/tributello-batch.1.gz
    usr/share/doc/tributello/copyright
    usr/share/doc/tributello/changelog.gz
    usr/share/doc/tributello/examples/immobili.csv
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tributello.png")
done
for path in "${expected[@]}"; do
    [ -f "$root/$path" ] || fail "$path is missing"
done
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || fail "files nobody asked for: $unexpected"

for size in "${sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/tributello.png
    [ "$(identify -format '%w %h' "$icon" 2>/dev/null)" = "$size $size" ] || fail "the ${size}x${size} icon is $(identify -format '%w %h' "$icon")"
done
file "$root/usr/share/icons/hicolor/scalable/apps/tributello.svg" | grep -q 'SVG Scalable Vector Graphics' ||
    fail "the scalable icon is no SVG"
desktop-file-validate "$root/usr/share/applications/tributello.desktop" || fail "desktop-file-validate refuses the entry"
# The ID is no reverse domain name: the program has no domain of its own to name.
appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    "$root/usr/share/metainfo/tributello.metainfo.xml" >"$work/appstream" 2>&1 ||
    fail "appstreamcli refuses the metainfo: $(cat "$work/appstream")"
for page in tributello tributello-batch; do
    warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH ${page^^} 1 .*Tributello $version" ||
        fail "$page.1 does not carry version $version"
done
zcat "$root/usr/share/doc/tributello/changelog.gz" | head -n 1 | grep -q "^tributello ($version) " ||
    fail "the package's changelog does not begin with version $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/tributello.metainfo.xml" ||
    fail "the AppStream description names no release $version"
copyright=$root/usr/share/doc/tributello/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable"
grep -q '^License: EUPL-1.2$' "$copyright" || fail "the copyright file names no EUPL-1.2"
grep -q '^ EUROPEAN UNION PUBLIC LICENCE v. 1.2$' "$copyright" || fail "the copyright file lacks the licence's text"

# Stripped programs that run as they come from the package.
for program in tributello tributello-batch; do
    file "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
    ! readelf -S "$root/usr/bin/$program" | grep -q '\.debug_' || fail "$program keeps debug sections"
done
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/tributello" --version | head -n 1)" = "tributello $version" ] ||
    fail "tributello --version does not say $version"
out=$("$root/usr/bin/tributello-batch" --separator , --pdf "$work/example.pdf" \
    "$root/usr/share/doc/tributello/examples/immobili.csv")
status=$?
[ "$status" = 0 ] || fail "the batch tool on the example: status $status"
grep -q '^ALFA;BETA;ABCDEF12G34H567I;1000,00;5;7;103,29;100;12;abitazione principale;631,71;103,29;315,86;315,86;51,65;ok$' <<<"$out" ||
    fail "the batch tool does not compute the example's first row"
[ "$(head -c 5 "$work/example.pdf")" = "%PDF-" ] || fail "the batch tool wrote no PDF: its writer is not found"

# What a Debian packager would be told.
lintian --fail-on error,warning --suppress-tags binary-has-unneeded-section "$deb" 2>&1 |
    grep -v 'running with root privileges' >"$work/lintian"
[ "${PIPESTATUS[0]}" = 0 ] || fail "lintian: $(cat "$work/lintian")"

[ "$failures" = 0 ] || exit 1
echo "package $(basename "$deb"): ok"
