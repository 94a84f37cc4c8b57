#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Startup benchmark of the window program under Xvfb and openbox: the time from starting the
# process to its window being mapped and visible, and the program's memory (peak resident set)
# once the window stands. Prints the median and the fastest of N runs (default 10).
# Usage: bench/startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
[ -x build/ui/tributello ] || scripts/setup.sh test
exec tests/ui/with_x11.sh bash -c '
set -euo pipefail
program=$1 runs=$2
times=() memories=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    LC_ALL=it_IT.UTF-8 "$program" >/dev/null 2>&1 &
    pid=$!
    tests/ui/find_window.sh 0.005 >/dev/null
    end=$(date +%s%N)
    sleep 1  # the first clock tick and the idle hint lookup have run
    memories+=("$(sed -n "s/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p" /proc/$pid/status)")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    times+=($(( (end - start) / 1000000 )))
done
median() { printf "%s\n" "$@" | sort -n | awk "{a[NR]=\$1} END {print a[int((NR+1)/2)]}"; }
fastest() { printf "%s\n" "$@" | sort -n | head -n 1; }
echo "runs: $runs"
echo "start to window shown: median $(median "${times[@]}") ms, fastest $(fastest "${times[@]}") ms"
echo "peak resident memory: median $(( $(median "${memories[@]}") / 1024 )) MiB"
' startup build/ui/tributello "$runs"
