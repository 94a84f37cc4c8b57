#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Runs valgrind's memcheck over the batch tool of ./build: on the sample (as CSV, as reports and
# from standard input), on the fault fixtures of tests/batch/faults and on a header line longer
# than the reader's first block. It judges memory errors and leaks, and the exit status each
# input must give; not the amounts, since valgrind computes long double at double precision.
set -euo pipefail
cd "$(dirname "$0")/.."

tool=build/batch/tributello-batch
[ -x "$tool" ] || { echo "test-valgrind: $tool is not built (scripts/setup.sh test)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "test-valgrind: valgrind is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A header of about 200 KB: the reader doubles its buffer until it holds the whole first line.
{
    printf 'nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi;'
    head -c 200000 /dev/zero | tr '\0' x
    printf '\nA;B;C;1000,00;5;7;103,29;100;12;nota\n'
} >"$work/long-header.csv"

memory_errors=125
failures=0
check() { # expected status, then the tool's arguments (input on standard input when "-")
    local expected=$1 status=0
    shift
    valgrind -q --tool=memcheck --error-exitcode=$memory_errors --leak-check=full \
        --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
        "$tool" --separator , "$@" >/dev/null 2>"$work/log" <samples/immobili.csv || status=$?
    if [ "$status" -eq "$memory_errors" ]; then
        echo "FAIL: memory errors with $*:"
        cat "$work/log"
        failures=$((failures + 1))
    elif [ "$status" -ne "$expected" ]; then
        echo "FAIL: $* ended with $status instead of $expected"
        failures=$((failures + 1))
    else
        echo "ok: $* (status $status)"
    fi
}

check 0 samples/immobili.csv
check 0 --report --date 2006-06-01 samples/immobili.csv
check 0 -
check 0 "$work/long-header.csv"
check 0 -j 4 samples/immobili.csv
check 0 --pdf "$work/elenco.pdf" samples/immobili.csv
check 1 --report tests/batch/faults/refused-rows.csv
# The fault fixtures and the status each must give (tests/batch/faults/README.md).
for fault in invalid-utf8:0 blank-before-header:0 bom-crlf:0 quoted-comma-header:0 \
    names-outside-cp1252:0 bom-tab-quoted:1 refused-rows:1 text-after-quote:1 too-many-fields:1 \
    excel-cp1252:1 name-line-break:1 short-row:1 cr-only-quoted:1 malformed-rows:1 \
    undefined-cp1252:1 unterminated-quote:2 missing-columns:2 empty:2 duplicate-columns:2 \
    result-column-clash:2 utf16:2 italian-list-system-dot:0 ambiguous-decimals:0 \
    leading-zero-group:1 currency-forms:0 undefined-cp1252-utf8-out:1 bom-after-blank-line:0 \
    bom-doubled:0 utf16le-no-mark:2 stray-quote-header:2; do
    check "${fault#*:}" "tests/batch/faults/${fault%:*}.csv"
done
check 2 --date 2006-13-01 samples/immobili.csv
check 2 /nonexistent.csv

[ "$failures" -eq 0 ] || { echo "valgrind: $failures failed"; exit 1; }
echo "valgrind: every run free of memory errors"
