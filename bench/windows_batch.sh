#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Throughput of the Windows batch tool under wine next to the Linux one: ROWS typical rows
# (default 2,000,000) read from a file and written to a file (wine writes to /dev/null far more
# slowly), as CSV and as reports; the best of RUNS runs (default 3) of each, in rows per second.
# Needs ./build and ./build-windows (scripts/test-windows.sh makes both).
# Usage: bench/windows_batch.sh [ROWS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-2000000} runs=${2:-3}
linux=build/batch/tributello-batch
windows=build-windows/batch/tributello-batch.exe
for tool in "$linux" "$windows"; do
    [ -f "$tool" ] || { echo "$tool is missing: run scripts/test-windows.sh first" >&2; exit 2; }
done
wine=(cmake/wine-run.sh build-windows/wineprefix)

work=$(mktemp -d "${TMPDIR:-/tmp}/windows-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
list=$work/elenco.csv
awk -v rows="$rows" 'BEGIN {
    print "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi"
    for (i = 0; i < rows; ++i)
        printf "MARIO;ROSSI;RSSMRA80A01H501U;%d,%02d;5;7;103,29;100;12\n", 1000 + i % 900, i % 100
}' >"$list"
echo "$rows rows, $(($(stat -c %s "$list") / 1000000)) MB"

# best NAME COMMAND...: the fastest of the runs, in rows per second.
best() {
    local name=$1 fastest=0 start elapsed
    shift
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" >"$work/out"
        elapsed=$((($(date +%s%N) - start) / 1000))
        if [ "$fastest" -eq 0 ] || [ "$elapsed" -lt "$fastest" ]; then
            fastest=$elapsed
        fi
    done
    printf '%-32s %6d.%03d s  %5d thousand rows/s\n' "$name" $((fastest / 1000000)) \
        $((fastest % 1000000 / 1000)) $((rows * 1000 / fastest))
}

"${wine[@]}" "$windows" --help >/dev/null  # the wine prefix and server ready
best "Linux, CSV" "$linux" --separator , "$list"
best "Windows under wine, CSV" "${wine[@]}" "$windows" --separator , "$list"
best "Linux, reports" "$linux" --separator , --report "$list"
best "Windows under wine, reports" "${wine[@]}" "$windows" --separator , --report "$list"
