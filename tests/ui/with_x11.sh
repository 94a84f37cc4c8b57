#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Runs one command on a private X display: Xvfb at 96 dpi with openbox as its window manager,
# both started here and stopped afterwards. Fails, never skips, when either cannot start.
# Usage: with_x11.sh COMMAND [ARGUMENT...]
set -euo pipefail

for tool in Xvfb openbox xprop xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "with_x11: $tool is not installed (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
# Stops a process, forcibly when it does not end within two seconds (a server stuck under load
# must not hold the test until its time-out).
stop() {
    local pid=$1
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}
cleanup() {
    [ -n "$wm_pid" ] && stop "$wm_pid"
    [ -n "$xvfb_pid" ] && stop "$xvfb_pid"
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to descriptor 3 once it takes connections.
# Then a client must get through; on a loaded machine a server that does not answer is replaced,
# up to three times. -noreset: by default the server starts afresh each time its last client
# leaves, and refuses connections meanwhile, so the window manager, coming right after the
# check's client has gone, could find it closed.
start_xvfb() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    [ -s "$work/display" ] || return 1
    export DISPLAY=":$(head -n 1 "$work/display")"
    for _ in $(seq 100); do
        xprop -root >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
started=0
for _ in 1 2 3; do
    if start_xvfb; then
        started=1
        break
    fi
    stop "$xvfb_pid"
    xvfb_pid=""
done
if [ "$started" = 0 ]; then
    echo "with_x11: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "with_x11: openbox did not start on $DISPLAY" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
status=0
"$@" || status=$?
exit "$status"
