#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The batch tool side by side with its peers, in one run: the same typical list of ROWS rows
# (default 10^6) through tributello-batch with 1, 2, 4, JOBS (default 8) and all jobs as CSV, with
# one job and JOBS as reports, through a plain copy of the file through a pipe, through a Python
# csv script and an awk script doing the same work (bench/peers/), and the PDF of --pdf on a
# hundredth of the rows; RUNS rounds (default 5), the median and the best of each. Then the same
# curve of the jobs at 10^7 rows beside the copy through a pipe, the peak memory of the tool at
# 10^5 and 10^7 rows (with one job and with JOBS), and how many rows each peer writes otherwise
# than the tool. The machine is shared: read the medians.
#   bench/batch.sh [ROWS] [RUNS] [JOBS] [TOOL]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000} runs=${2:-5} jobs=${3:-8} tool=${4:-build/batch/tributello-batch}
[ -x "$tool" ] || { echo "bench/batch.sh: $tool is not built" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "bench/batch.sh: needs GNU time (package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The typical list of the benchmarks: names, tax code, six numbers with decimal commas.
make_list() {
    awk -v rows="$1" 'BEGIN {
        print "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi"
        split("7 6,5 4", rate, " "); split("100 50 33,33", share, " "); split("12 6 4", months, " ")
        for (i = 0; i < rows; i++)
            printf "MARIO;ROSSI;RSSMRA80A01H501U;%d,%02d;5;%s;103,29;%s;%s\n", 500 + i % 1500,
                   i % 100, rate[i % 3 + 1], share[i % 3 + 1], months[i % 3 + 1]
    }'
}
make_list "$rows" >"$work/list.csv"
make_list $((rows / 100)) >"$work/pdf.csv"
bytes=$(wc -c <"$work/list.csv")

names=() commands=() units=()
add() { # name, rows or pages it handles, command
    names+=("$1")
    units+=("$2")
    commands+=("$3")
}
tb="$tool --decimal , --date 2006-05-15 -q"
# The curve of the jobs: 1, 2, 4, JOBS and all cores.
curve=$(printf '%s\n' 1 2 4 "$jobs" "$(nproc)" | sort -n -u)
add "copy through a pipe (cat | cat)" "$rows" "cat '$work/list.csv' | cat >/dev/null"
for j in $curve; do
    add "tributello-batch, $j jobs, CSV" "$rows" "$tb -j $j '$work/list.csv' >/dev/null"
done
add "tributello-batch, 1 job, --report" "$rows" "$tb -j 1 --report '$work/list.csv' >/dev/null"
add "tributello-batch, $jobs jobs, --report" "$rows" "$tb -j $jobs --report '$work/list.csv' >/dev/null"
add "tributello-batch --pdf (pages)" $((rows / 100)) "$tb --pdf '$work/out.pdf' '$work/pdf.csv' >/dev/null"
add "Python csv script (bench/peers/ici.py)" "$rows" "python3 bench/peers/ici.py <'$work/list.csv' >/dev/null"
add "awk script (bench/peers/ici.awk)" "$rows" "awk -f bench/peers/ici.awk '$work/list.csv' >/dev/null"

for ((run = 0; run < runs; run++)); do
    for i in "${!commands[@]}"; do
        start=$(date +%s%N)
        bash -c "${commands[$i]}"
        echo $(($(date +%s%N) - start)) >>"$work/times.$i"
    done
done
echo "$rows rows, $((bytes / 1000000)) MB; $runs runs; $(nproc) cores"
printf '%-42s %10s %10s %14s\n' "" "median s" "best s" "rows (pages)/s"
for i in "${!commands[@]}"; do
    sort -n "$work/times.$i" | awk -v units="${units[$i]}" -v name="${names[$i]}" '
        { t[NR] = $1 / 1e9 }
        END { m = t[int((NR + 1) / 2)]
              printf "%-42s %10.3f %10.3f %14.0f\n", name, m, t[1], units / m }'
done

echo
echo "peak memory (resident, MB) at 10^5 and 10^7 rows, and the time of the 10^7 rows:"
make_list 100000 >"$work/small.csv"
make_list 10000000 >"$work/large.csv"
# The curve at 10^7 rows beside the copy through a pipe, each RUNS times in turns: medians.
for ((run = 0; run < runs; run++)); do
    for j in pipe $curve; do
        start=$(date +%s%N)
        if [ "$j" = pipe ]; then
            cat "$work/large.csv" | cat >/dev/null
        else
            $tb -j "$j" "$work/large.csv" >/dev/null
        fi
        echo $(($(date +%s%N) - start)) >>"$work/large.$j"
    done
done
for j in pipe $curve; do
    sort -n "$work/large.$j" | awk -v j="$j" '{ t[NR] = $1 / 1e9 } END {
        m = t[int((NR + 1) / 2)]
        if (j == "pipe") printf "  copy of the 10^7 rows through a pipe: %.3f s\n", m
        else printf "  %3d jobs, CSV, 10^7 rows: %.3f s, %5.2f M rows/s\n", j, m, 10 / m }'
done
for j in 1 "$jobs"; do
    for mode in "" "--report"; do
        small=$(/usr/bin/time -f %M $tb -j "$j" $mode "$work/small.csv" 2>&1 >/dev/null | tail -1)
        read -r large seconds < <(/usr/bin/time -f '%M %e' $tb -j "$j" $mode "$work/large.csv" \
            2>&1 >/dev/null | tail -1)
        awk -v j="$j" -v mode="${mode:-CSV}" -v small="$small" -v large="$large" \
            -v seconds="$seconds" 'BEGIN {
            printf "  %2s jobs %-9s %6.1f MB  %6.1f MB  ratio %.2f   %6.2f s, %5.2f M rows/s\n",
                   j, mode, small / 1000, large / 1000, large / small, seconds, 10 / seconds }'
    done
done
rm -f "$work/large.csv"

echo
echo "rows the peers write otherwise than tributello-batch (binary64 instead of the 80-bit format):"
build=$(dirname "$(dirname "$tool")")
lists=(list.csv)
if [ -x "$build/tests/batch/make_batch_list" ]; then
    # The generated mixed list's ordinary rows: amounts with cents and a third decimal, every
    # rate, share and month count; without quotes, exponents and long digit strings, which the
    # peers do not read as the number rule does.
    "$build/tests/batch/make_batch_list" "$rows" |
        awk 'NR == 1 || (!/"/ && !/[eE][-+0-9]/ && !/[0-9]{13}/ && !/;[-+ ]*;/)' >"$work/mixed.csv"
    lists+=(mixed.csv)
fi
for list in "${lists[@]}"; do
    "$tool" --decimal , -q "$work/$list" >"$work/tool.out" || true
    python3 bench/peers/ici.py <"$work/$list" >"$work/python.out"
    awk -f bench/peers/ici.awk "$work/$list" >"$work/awk.out"
    for peer in python awk; do
        # Rows both accept, compared whole: the five amounts.
        paste -d'|' "$work/tool.out" "$work/$peer.out" | awk -F'|' -v peer="$peer" -v list="$list" '
            $1 ~ /;ok$/ && $2 ~ /;ok$/ { n++; if ($1 != $2) d++ }
            END { printf "  %-6s on %-9s %7d of %7d accepted rows differ (%.2f%%)\n", peer, list,
                         d, n, 100 * d / (n ? n : 1) }'
    done
done
