#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Starts the real program on the display that with_x11.sh provides, as a user would: waits for its
# window, checks the caption, size, place and colours of the mapped window, saves a screenshot,
# and closes it by Chiudi and by Alt+F4, each of which must end the program at once.
# Usage: program_x11_test.sh ARTIFACT_FOLDER [EMULATOR...] PROGRAM
# (a program built for another processor starts through its emulator's command)
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: program_x11_test.sh ARTIFACT_FOLDER [EMULATOR...] PROGRAM" >&2
    exit 1
fi
artifacts=$1
shift
program=("$@")
mkdir -p "$artifacts"

caption="              Tributello                Programma Freeware                 MZ_38"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

pid=""
wid=""
start() {
    LC_ALL=it_IT.UTF-8 "${program[@]}" >>"$artifacts/program.log" 2>&1 &
    pid=$!
    wid=$("$(dirname "$0")/find_window.sh") || fail "no window appeared"
}
# Waits up to five seconds for the program to end; it must end with status 0.
ended() {
    for _ in $(seq 50); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return $?
        fi
        sleep 0.1
    done
    kill "$pid"
    fail "the program is still running"
}

start
sleep 0.5  # let the window manager place and focus it

name=$(xprop -id "$wid" -notype _NET_WM_NAME | sed -e 's/^_NET_WM_NAME = "//' -e 's/"$//')
[ "$name" = "$caption" ] || fail "caption is [$name]"
xprop -id "$wid" WM_CLASS | grep -q '"Tributello_v5"' || fail "WM_CLASS lacks the title"
geometry=$(xwininfo -id "$wid")
width=$(sed -n 's/^ *Width: //p' <<<"$geometry")
height=$(sed -n 's/^ *Height: //p' <<<"$geometry")
left=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
top=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
[ "$width" = 635 ] && [ "$height" = 422 ] || fail "client area is ${width}x${height}"
# Centred on the 1280x1024 screen, whatever openbox would have chosen.
[ $((left - (1280 - 635) / 2)) -ge -1 ] && [ $((left - (1280 - 635) / 2)) -le 1 ] ||
    fail "left edge at $left"
[ $((top - (1024 - 422) / 2)) -ge -12 ] && [ $((top - (1024 - 422) / 2)) -le 1 ] ||
    fail "top edge at $top"
xprop -id "$wid" WM_NORMAL_HINTS | grep -q "minimum size: 635 by 422" || fail "resizable"
xprop -id "$wid" WM_NORMAL_HINTS | grep -q "maximum size: 635 by 422" || fail "resizable"
[ "$(xdotool getactivewindow)" = "$wid" ] || fail "the window is not active"
# The program's icon, 32 x 32, is the window's.
xprop -id "$wid" -notype 32c _NET_WM_ICON | grep -q '^_NET_WM_ICON = 32, 32,' || fail "no 32 x 32 icon"

import -window root "$artifacts/screen.png"
convert "$artifacts/screen.png" -crop "637x443+$((left - 1))+$((top - 20))" +repage \
    "$artifacts/window.png"
# Edit1 is yellow, LEdit1 is not; the heading is drawn in black.
pixel() { convert "$artifacts/screen.png" -format "%[pixel:p{$(($1 + left)),$(($2 + top))}]" info:; }
case "$(pixel 270 99)" in srgb\(255,255,0\) | yellow) ;; *) fail "Edit1 is $(pixel 270 99)" ;; esac
case "$(pixel 170 74)" in srgb\(255,255,0\) | yellow) fail "LEdit1 is yellow" ;; esac

# Chiudi ends the program at once, with nothing to answer.
xdotool mousemove --window "$wid" 84 340 click 1
ended || fail "Chiudi: exit status $?"

# So does Alt+F4, the window manager's close.
start
sleep 0.5
xdotool key --clearmodifiers alt+F4
ended || fail "Alt+F4: exit status $?"
echo "window test passed; screenshot in $artifacts/window.png"
