#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Takes the README's screenshot: the real window under Xvfb and openbox after a computation typed
# in from the keyboard, as a user would. Builds first if needed.
# Usage: scripts/screenshot.sh [OUTPUT.png]   (default docs/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/screenshot.png}")
[ -x build/ui/tributello ] || scripts/setup.sh test
exec tests/ui/with_x11.sh bash -c '
set -euo pipefail
program=$1 output=$2
LC_ALL=it_IT.UTF-8 "$program" >/dev/null 2>&1 &
pid=$!
trap "kill $pid 2>/dev/null || true" EXIT
wid=$(tests/ui/find_window.sh)
sleep 0.5
# The focus starts in the first-name field; Tab walks the fields in screen order, selecting
# each default so that typing replaces it, and lands on Esegui.
for text in ALFA BETA ABCDEF12G34H567I 1000,00 5 7 103,29 100 12; do
    xdotool type --delay 20 "$text"
    xdotool key Tab
done
xdotool key Return
sleep 0.5
# The pointer over Edit1, so that the status line shows its hint.
xdotool mousemove --window "$wid" 240 98
sleep 1.5
import -window "$wid" -frame "$output" 2>/dev/null || import -window "$wid" "$output"
echo "screenshot in $output"
' screenshot build/ui/tributello "$output"
