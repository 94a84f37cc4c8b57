#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Draws the program's icon at the hicolor theme's sizes from its picture, resources/tributello.svg,
# into resources/icons/<size>.png (needs rsvg-convert, Debian's librsvg2-bin). The 32 x 32 icon
# is not drawn: resources/tributello.png, made by hand, is the window's own icon at that size.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "icons: rsvg-convert is missing (librsvg2-bin)" >&2; exit 1; }
mkdir -p resources/icons
for size in 16 22 24 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" resources/tributello.svg -o "resources/icons/${size}x${size}.png"
done
ls -l resources/icons
