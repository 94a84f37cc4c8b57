#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Installs the built program into a scratch prefix and checks that a Linux desktop finds it:
# the program, its desktop entry (valid by desktop-file-validate), its 32 x 32 icon (the window's
# own) beside the larger and the scalable ones, and the manual pages; and the printing module in
# the program's own library folder, which the window opens at its first Print instead of linking
# Qt's print module.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/tributello" ] || fail "bin/tributello is not installed"
[ -x "$prefix/bin/tributello-batch" ] || fail "bin/tributello-batch is not installed"
entry=$prefix/share/applications/tributello.desktop
[ -f "$entry" ] || fail "the desktop entry is not installed"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
grep -qx 'Exec=tributello' "$entry" || fail "the entry does not start the program"
grep -qx 'Categories=Office;Finance;' "$entry" || fail "the entry is not in Office/Finance"
icon=$prefix/share/icons/hicolor/32x32/apps/tributello.png
[ -f "$icon" ] || fail "the icon is not installed"
file_info=$(identify -format '%w %h' "$icon")
[ "$file_info" = "32 32" ] || fail "the icon is $file_info, not 32 x 32"
for size in 16 48 256; do
    [ "$(identify -format '%w %h' "$prefix/share/icons/hicolor/${size}x${size}/apps/tributello.png")" = "$size $size" ] ||
        fail "no ${size} x ${size} icon"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/tributello.svg" ] || fail "no scalable icon"
for page in tributello tributello-batch; do
    [ -f "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
done
module=$(find "$prefix" -name libtributello-print.so)
[ "$module" = "$prefix/lib/tributello/window/libtributello-print.so" ] ||
    fail "the printing module is at [${module#"$prefix"/}], not lib/tributello/window"
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
needed "$module" | grep -q '^libQt6PrintSupport' || fail "the printing module lacks Qt's print module"
! needed "$prefix/bin/tributello" | grep -q '^libQt6PrintSupport' ||
    fail "the window links Qt's print module"
echo "installed program, desktop entry, icons, manual pages and printing module: ok"
