#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The batch tool built with each backend of the extended format, side by side in one run: the same
# typical list of ROWS rows (default 10^6) through each tool in turn, RUNS rounds (default 7),
# reading and writing included; prints the best and the median rows per second of each.
#   bench/wide_batch.sh [ROWS] [RUNS] [TOOL...]
# The tools default to the native build's and the software build's (build/, build-soft/); give
# others (an older build, say) to compare them too.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000} runs=${2:-7}
shift $(( $# < 2 ? $# : 2 ))
tools=("$@")
[ ${#tools[@]} -gt 0 ] || tools=(build/batch/tributello-batch build-soft/batch/tributello-batch)

work=$(mktemp -d "${TMPDIR:-/tmp}/wide-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The typical list of the benchmarks in core_bench.cpp: names, tax code, six numbers.
awk -v rows="$rows" 'BEGIN {
    print "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi"
    split("7 6,5 4", rate, " "); split("100 50 33,33", share, " "); split("12 6 4", months, " ")
    for (i = 0; i < rows; i++)
        printf "MARIO;ROSSI;RSSMRA80A01H501U;%d,%02d;5;%s;103,29;%s;%s\n", 500 + i % 1500, i % 100,
               rate[i % 3 + 1], share[i % 3 + 1], months[i % 3 + 1]
}' > "$work/list.csv"

for ((run = 0; run < runs; run++)); do
    for i in "${!tools[@]}"; do
        start=$(date +%s%N)
        "${tools[$i]}" --separator , --date 2006-05-15 "$work/list.csv" > /dev/null 2>&1
        echo $(( $(date +%s%N) - start )) >> "$work/times.$i"
    done
done
for i in "${!tools[@]}"; do
    sort -n "$work/times.$i" | awk -v rows="$rows" -v tool="${tools[$i]}" '
        { t[NR] = $1 }
        END { printf "%-45s best %5.2f M rows/s, median %5.2f M rows/s\n", tool,
              rows / t[1] * 1000, rows / t[int((NR + 1) / 2)] * 1000 }'
done
