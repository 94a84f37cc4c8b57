#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Prints the id of the program's main window once it is mapped and visible on the current
# display, polling every STEP seconds (default 0.1) for up to ten seconds; fails when none
# appears. Usage: find_window.sh [STEP]
step=${1:-0.1}
deadline=$((SECONDS + 10))
while [ $SECONDS -lt $deadline ]; do
    wid=$(xdotool search --onlyvisible --name "Programma Freeware" 2>/dev/null | head -n 1)
    if [ -n "$wid" ]; then
        echo "$wid"
        exit 0
    fi
    sleep "$step"
done
echo "find_window: no window of the program appeared" >&2
exit 1
