#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Startup benchmark of the window program beside a minimal Qt Widgets window
# (bench/minimal_window.cpp: a window of the same size with one line of text), side by side in
# one run, on a private Xvfb display without a window manager. For each program, ROUNDS rounds
# (default 20, the two taking turns, which goes first changing every round):
# - first frame: from starting the process to its window's first complete frame, the last
#   drawing into the mapped window before it stands unchanged for 300 ms (build/bench/first_frame
#   watches it through the X Damage extension);
# - idle memory: the resident set 1.5 s after the start, once the window stands and idles.
# Prints the fastest and the median of each, the ratio of the median frames and the difference
# of the median memories.
# PROGRAM (default build/ui/tributello) may be another build of the window program; EARLIER,
# a further build (an earlier one, to compare a change), then takes its turns in the same rounds.
# Usage: bench/startup.sh [ROUNDS [PROGRAM [EARLIER]]]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
program=${2:-build/ui/tributello}
earlier=${3:-}
[ -d build ] || scripts/setup.sh test
cmake --build build --target tributello minimal_window first_frame >/dev/null

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "startup: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

measure() {  # NAME PROGRAM
    LC_ALL=it_IT.UTF-8 build/bench/first_frame -- "$2" >>"$work/$1"
}
names=(window minimal) programs=("$program" build/bench/minimal_window)
if [ -n "$earlier" ]; then
    names+=(earlier) programs+=("$earlier")
fi
for round in $(seq "$rounds"); do
    # Each round in the other order.
    order=$(seq 0 $((${#names[@]} - 1)))
    ((round % 2)) || order=$(tac <<<"$order")
    for i in $order; do
        measure "${names[$i]}" "${programs[$i]}"
    done
done

# The values of one field (frame_ms, rss_kib) in a results file, one a line.
field() { sed -n "s/.*\\b$2=\\([0-9.]*\\).*/\\1/p" "$work/$1"; }
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
fastest() { sort -g | head -n 1; }
echo "rounds: $rounds (Xvfb, no window manager)"
printf '%-28s %16s %16s %16s\n' "" "fastest frame" "median frame" "idle memory"
label() {
    case $1 in
    window) echo "tributello" ;;
    minimal) echo "minimal Qt Widgets window" ;;
    earlier) echo "tributello (earlier)" ;;
    esac
}
for name in "${names[@]}"; do
    printf '%-28s %13.1f ms %13.1f ms %12.1f MiB\n' "$(label $name)" \
        "$(field $name frame_ms | fastest)" "$(field $name frame_ms | median)" \
        "$(field $name rss_kib | median | awk '{print $1 / 1024}')"
done
awk -v a="$(field window frame_ms | median)" -v b="$(field minimal frame_ms | median)" \
    -v c="$(field window rss_kib | median)" -v d="$(field minimal rss_kib | median)" \
    'BEGIN {printf "first frame: %.2f times the minimal window; idle memory: %+.1f MiB\n", a / b, (c - d) / 1024}'
if [ -n "$earlier" ]; then
    awk -v a="$(field earlier frame_ms | median)" -v b="$(field minimal frame_ms | median)" \
        -v c="$(field earlier rss_kib | median)" -v d="$(field minimal rss_kib | median)" \
        'BEGIN {printf "the earlier build: %.2f times; idle memory: %+.1f MiB\n", a / b, (c - d) / 1024}'
fi
