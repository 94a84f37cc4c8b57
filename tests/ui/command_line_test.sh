#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The window program's command line: --help and --version work without a display; started
# without one (or with a display that does not answer) it says that it needs a graphical session
# and exits 2, never with Qt's abort; arguments that neither it nor Qt knows are refused with 2.
# Also the README's recipe for a system whose decimal separator is a full stop: LC_NUMERIC alone
# gives the comma (shown with the batch tool, which reads the separator the same way).
# Usage: command_line_test.sh PROGRAM BATCH_PROGRAM VERSION SAMPLE_CSV [EMULATOR...]
# In a cross-build the emulator's words start both programs.
set -uo pipefail
program=$1 batch=$2 version=$3 sample=$4
shift 4
emulator=("$@")
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Runs the program without any display; sets out, err and status.
run() {
    local files
    files=$(mktemp -d)
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$files/out" 2>"$files/err"
    status=$?
    out=$(cat "$files/out") err=$(cat "$files/err")
    rm -rf "$files"
}

run "${emulator[@]}" "$program" --help
[ "$status" = 0 ] || fail "--help: status $status"
[[ $out == "Uso: tributello "* ]] || fail "--help: [$out]"
[[ $out == *"--version"* ]] || fail "--help does not name --version"

run "${emulator[@]}" "$program" --version
[ "$status" = 0 ] || fail "--version: status $status"
[ "$(head -n 1 <<<"$out")" = "tributello $version" ] || fail "--version: [$out]"
[[ $out == *EUPL-1.2* ]] || fail "--version does not name the licence"

needs_session="serve una sessione grafica"
run "${emulator[@]}" "$program"
[ "$status" = 2 ] || fail "no display: status $status"
[[ $err == *"$needs_session"* ]] || fail "no display: [$err]"
[[ $err != *"platform plugin"* ]] || fail "no display: Qt's own message: [$err]"

run env DISPLAY=:7919 "${emulator[@]}" "$program"
[ "$status" = 2 ] || fail "a display that does not answer: status $status"
[[ $err == *"$needs_session"* && $err == *":7919"* ]] || fail "a display that does not answer: [$err]"

run env QT_QPA_PLATFORM=xcb "${emulator[@]}" "$program"
[ "$status" = 2 ] || fail "xcb chosen without a display: status $status"

run env QT_QPA_PLATFORM=offscreen "${emulator[@]}" "$program" --no-such-option
[ "$status" = 2 ] || fail "unknown option: status $status"
[[ $err == *"argomento non riconosciuto: --no-such-option"* ]] || fail "unknown option: [$err]"

# Qt's own options are Qt's: with the offscreen platform the window runs until it is stopped.
run timeout 3 "${emulator[@]}" "$program" -platform offscreen -style Fusion
[ "$status" = 124 ] || fail "-platform offscreen -style Fusion: status $status [$err]"

# The batch tool takes the system's separator from LC_NUMERIC where a list's numbers do not tell
# theirs: a list of whole numbers is summed up with the system's; the sample's "1000,00" tells
# its own comma whatever the system says.
integers=$(mktemp)
trap 'rm -f "$integers"' EXIT
printf 'nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi\nA;B;C;1000;5;4;0;100;12\n' >"$integers"
run env LC_ALL= LANG=en_US.UTF-8 "${emulator[@]}" "$batch" "$integers"
[[ $status = 0 && $err == *'separatore decimale "." (quello del sistema)'* ]] ||
    fail "en_US: status $status [$err]"
run env LC_ALL= LANG=en_US.UTF-8 LC_NUMERIC=it_IT.UTF-8 "${emulator[@]}" "$batch" "$integers"
[[ $status = 0 && $err == *'separatore decimale "," (quello del sistema)'* ]] ||
    fail "en_US with LC_NUMERIC=it_IT.UTF-8: status $status [$err]"
# The Arabic "٫", which Windows-1252 cannot hold, gives the full stop, as in the window.
run env LC_ALL= LANG=ar_EG.UTF-8 "${emulator[@]}" "$batch" "$integers"
[[ $status = 0 && $err == *'separatore decimale "." (quello del sistema)'* ]] ||
    fail "ar_EG: status $status [$err]"
run env LC_ALL= LANG=en_US.UTF-8 "${emulator[@]}" "$batch" "$sample"
[[ $status = 0 && $err == *'separatore decimale "," (dall'"'"'elenco)'* ]] ||
    fail "en_US, the sample: status $status [$err]"

[ "$failures" = 0 ] || exit 1
echo "command line: ok"
