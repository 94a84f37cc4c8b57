#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The tool starts as a small program: without --pdf it loads no Qt and at most 12 shared
# libraries (as the dynamic loader counts those it initialises); the PDF writer is loaded for
# --pdf only, and a tool that cannot find it says so and leaves the targets as they were.
# Usage: start_test.sh TOOL SAMPLE [LAUNCHER...]
set -euo pipefail
tool=$1 sample=$2
shift 2
launcher=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The loader's own account of a run on the sample.
LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loader" "${launcher[@]}" "$tool" --decimal , "$sample" >/dev/null 2>&1 ||
    fail "the tool failed on the sample"
log=$(cat "$work"/loader.*)
initialised=$(grep -c 'calling init:' <<<"$log" || true)
[ "$initialised" -gt 0 ] || fail "the loader reported nothing: LD_DEBUG gave no account"
[ "$initialised" -le 12 ] || fail "$initialised libraries initialised at start (at most 12):
$(grep 'calling init:' <<<"$log")"
! grep 'calling init:' <<<"$log" | grep -q 'libQt6' || fail "Qt is loaded without --pdf"
rm -f "$work"/loader.*

# With --pdf the writer is loaded, and writes.
LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loader" "${launcher[@]}" "$tool" --decimal , -o "$work/out.csv" \
    --pdf "$work/out.pdf" "$sample" 2>/dev/null || fail "--pdf failed"
grep -q 'calling init:.*libtributello-batch-pdf' "$work"/loader.* || fail "--pdf did not load the writer"
[ "$(head -c 5 "$work/out.pdf")" = "%PDF-" ] || fail "--pdf wrote no PDF"

# A tool without its writer beside it: a clear message, status 2, the targets as they were.
mkdir "$work/alone"
cp "$tool" "$work/alone/"
echo old >"$work/kept.csv"
echo old >"$work/kept.pdf"
status=0
message=$("${launcher[@]}" "$work/alone/$(basename "$tool")" --decimal , -o "$work/kept.csv" \
    --pdf "$work/kept.pdf" "$sample" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || fail "without the writer the status is $status, not 2"
grep -q "la parte che scrive il PDF non si carica" <<<"$message" || fail "message: $message"
[ "$(cat "$work/kept.csv")" = old ] && [ "$(cat "$work/kept.pdf")" = old ] ||
    fail "the targets changed although the PDF could not be written"
[ -z "$(find "$work" -name '*.tmp-*')" ] || fail "temporary files were left"
echo "start: ok ($initialised libraries at start)"
