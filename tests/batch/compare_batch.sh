#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Proves that another build of the batch tool writes the same bytes as a reference build: a
# generated list of ROWS mixed rows goes through both, as CSV and as reports, and the standard
# output, standard error and exit status of each run must be identical.
#   tests/batch/compare_batch.sh ROWS REFERENCE_BUILD_DIR CANDIDATE_COMMAND...
# CANDIDATE_COMMAND is the other tool, with whatever runs it (qemu-aarch64-static ..., wine ...);
# it gets the options and the list's path after it. The reference build supplies the list's
# generator (tests/batch/make_batch_list) and the reference tool (batch/tributello-batch).
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 ROWS REFERENCE_BUILD_DIR CANDIDATE_COMMAND..." >&2
    exit 2
fi
rows=$1 reference=$2
shift 2
for tool in "$reference/tests/batch/make_batch_list" "$reference/batch/tributello-batch"; do
    [ -x "$tool" ] || { echo "compare_batch: $tool is missing; build the reference first" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
list=$work/elenco.csv
"$reference/tests/batch/make_batch_list" "$rows" > "$list"

failed=0
for mode in csv report; do
    options=(--separator , --date 2006-05-15)
    [ "$mode" = report ] && options+=(--report)
    set +e
    "$reference/batch/tributello-batch" "${options[@]}" "$list" > "$work/reference.out" 2> "$work/reference.err"
    expected=$?
    "$@" "${options[@]}" "$list" > "$work/candidate.out" 2> "$work/candidate.err"
    actual=$?
    set -e
    if [ "$expected" -ne "$actual" ]; then
        echo "compare_batch: $mode: exit status $actual, the reference's $expected" >&2
        failed=1
    fi
    for stream in out err; do
        if ! cmp "$work/reference.$stream" "$work/candidate.$stream" >&2; then
            echo "compare_batch: $mode: standard $stream differs; first differing lines:" >&2
            diff "$work/reference.$stream" "$work/candidate.$stream" | head -n 6 >&2 || true
            failed=1
        fi
    done
    echo "compare_batch: $mode: $(wc -c < "$work/reference.out") bytes out, $(wc -l < "$work/reference.err") refusals on standard error, exit $expected: $([ $failed -eq 0 ] && echo identical || echo DIFFERENT)"
done
exit $failed
