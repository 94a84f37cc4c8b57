#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The batch tool on a realistic list beside its yardstick, in one run: a list of ROWS rows
# (default 10^6) as offices keep them (30% of the names accented, 20% of the notes quoted with
# commas and line breaks, 3% of the incomes grouped as "1.234,56", about 5% of the rows refused:
# an empty tax code, a share over 100, months over 12, "n.d." for an income, a detraction above
# the tax), through tributello-batch with one job and with JOBS (default 8), the refused rows
# alone against as many accepted ones, the start on a 5-row list against cat, and the lean
# one-pass program of bench/peers/lean.c; RUNS rounds in turns (default 5), medians. The cents
# of every row both accept are checked to be the same first.
#   bench/realistic.sh [ROWS] [RUNS] [JOBS] [TOOL]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000} runs=${2:-5} jobs=${3:-8} tool=${4:-build/batch/tributello-batch}
[ -x "$tool" ] || { echo "bench/realistic.sh: $tool is not built" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/realistic-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
gcc -std=c11 -O2 -Wall -Wextra -ffp-contract=off -o "$work/lean" bench/peers/lean.c -lm

# kind: all (the realistic mix), accepted or refused (rows of that verdict only).
make_list() {
    awk -v rows="$1" -v kind="$2" 'BEGIN {
        print "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi;note"
        split("NICOLÒ PERÒ;LUCÌA;JOSÈ;CATERINA;ANDREA;MARIO;GIULIA;FRANCESCO;ELENA;PAOLO", first, ";")
        split("D'\''AMICO;CANTÙ;FORLÌ;ROSSI;BIANCHI;ESPOSITO;ROMANO;COLOMBO;RICCI;MARINO", last, ";")
        split("7 6,5 4 5,5", rate, " "); split("100 50 33,33 25", share, " ")
        split("12 6 4 9", months, " ")
        for (i = 0; i < rows; i++) {
            r = i % 100
            accented = r < 30
            n = first[(accented ? i % 3 : 3 + i % 7) + 1]
            c = last[(accented ? i % 3 : 3 + i % 7) + 1]
            income = sprintf("%d,%02d", 300 + i % 1700, i % 97)
            if (r % 33 == 5) income = sprintf("%d.%03d,%02d", 1 + i % 9, i % 1000, i % 89)
            note = (r % 5 == 1) ? sprintf("\"via Roma %d, int. %d\nsecondo piano\"", i % 200, i % 9) : "abitazione"
            cf = "RSSMRA80A01H501U"; sh = share[i % 4 + 1]; mo = months[i % 4 + 1]; det = "103,29"
            refused = (kind == "refused") || (kind == "all" && r % 20 == 7)
            if (refused) {
                w = int(i / 20) % 5
                if (w == 0) cf = ""
                else if (w == 1) sh = "120"
                else if (w == 2) mo = "14"
                else if (w == 3) income = "n.d."
                else det = "99999"
            }
            printf "%s;%s;%s;%s;5;%s;%s;%s;%s;%s\n", n, c, cf, income, rate[i % 4 + 1], det, sh, mo, note
        }
    }'
}
make_list "$rows" all >"$work/list.csv"
make_list $((rows / 10)) accepted >"$work/accepted.csv"
make_list $((rows / 10)) refused >"$work/refused.csv"
head -6 "$work/list.csv" | awk 'NR == 1 || !/"/' >"$work/five.csv"

# The same cents: every row that both accept, its five amounts.
tb="$tool --decimal , --date 2006-05-15 -q"
$tb -j 1 "$work/list.csv" >"$work/tool.out" || true
"$work/lean" <"$work/list.csv" >"$work/lean.out"
python3 - "$work/tool.out" "$work/lean.out" <<'PY'
import csv, sys
def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f, delimiter=";"))
tool, lean = rows(sys.argv[1]), rows(sys.argv[2])
assert len(tool) == len(lean), f"{len(tool)} rows against {len(lean)}"
both = differ = only = 0
for a, b in zip(tool[1:], lean[1:]):
    if (a[-1] == "ok") != (b[-1] == "ok"):
        only += 1
    elif a[-1] == "ok":
        both += 1
        differ += a[-6:-1] != b[-6:-1]
refused = sum(1 for a in tool[1:] if a[-1] != "ok")
print(f"same cents: {both} rows both accept, {differ} differ; {only} accepted by one only; "
      f"{refused} refused by the tool ({100 * refused / (len(tool) - 1):.1f}%)")
sys.exit(1 if differ or only else 0)
PY

names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
add "lean one-pass program (bench/peers/lean.c)" "'$work/lean' <'$work/list.csv' >/dev/null"
add "tributello-batch, 1 job" "$tb -j 1 '$work/list.csv' >/dev/null"
add "tributello-batch, $jobs jobs" "$tb -j $jobs '$work/list.csv' >/dev/null"
add "tributello-batch, 1 job, $((rows / 10)) accepted rows" "$tb -j 1 '$work/accepted.csv' >/dev/null"
add "tributello-batch, 1 job, $((rows / 10)) refused rows" "$tb -j 1 '$work/refused.csv' >/dev/null 2>&1 || true"
add "tributello-batch, 1 job, refused rows with their messages" "$tool --decimal , --date 2006-05-15 -j 1 '$work/refused.csv' >/dev/null 2>&1 || true"
add "cat, 5 rows" "cat '$work/five.csv' >/dev/null"
add "tributello-batch, 5 rows" "$tb '$work/five.csv' >/dev/null"
for ((run = 0; run < runs; run++)); do
    for i in "${!commands[@]}"; do
        # The small runs 100 times a round in one shell, each its own process: the shell's own
        # start is not in their figure.
        repeat=1
        [[ ${names[$i]} == *"5 rows"* ]] && repeat=100
        start=$(date +%s%N)
        bash -c "for ((k = 0; k < $repeat; k++)); do ${commands[$i]} || [ \$? -eq 1 ] || exit; done"
        echo $((($(date +%s%N) - start) / repeat)) >>"$work/times.$i"
    done
done
echo "$rows rows, $(($(wc -c <"$work/list.csv") / 1000000)) MB; $runs runs; $(nproc) cores"
for i in "${!commands[@]}"; do
    sort -n "$work/times.$i" | awk -v name="${names[$i]}" '{ t[NR] = $1 / 1e9 }
        END { printf "%-58s %9.4f s median, %9.4f s best\n", name, t[int((NR + 1) / 2)], t[1] }'
done
echo "libraries the tool loads on a 5-row list: $(LD_DEBUG=libs $tb "$work/five.csv" 2>&1 >/dev/null | grep -c 'calling init:')"
