#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The window program's command line: --help and --version work without a display; started
# without one (or with a display that does not answer) it says that it needs a graphical session
# and exits 2, never with Qt's abort; arguments that neither it nor Qt knows are refused with 2.
# Also the README's recipe for a system whose decimal separator is a full stop: LC_NUMERIC alone
# gives the comma (shown with the batch tool, which takes the system's separator the same way
# where a list's numbers do not tell their own).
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

# The sample's "1000,00" tells its comma on a full-stop system too. A list whose numbers tell
# nothing takes the system's separator, a full stop under en_US; LC_NUMERIC alone brings the comma.
run env LC_ALL= LANG=en_US.UTF-8 "${emulator[@]}" "$batch" "$sample"
[[ $status = 0 && $err == *'separatore decimale "," (dall'"'"'elenco)'* ]] ||
    fail "en_US: the sample's own commas: status $status [$err]"
integers=$(mktemp)
printf 'nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi\nA;B;C;1000;5;7;0;100;12\n' >"$integers"
run env LC_ALL= LANG=en_US.UTF-8 "${emulator[@]}" "$batch" "$integers"
[[ $status = 0 && $out == *';735;0;367.5;367.5;0;ok'* ]] || fail "en_US: status $status [$out] [$err]"
run env LC_ALL= LANG=en_US.UTF-8 LC_NUMERIC=it_IT.UTF-8 "${emulator[@]}" "$batch" "$integers"
[[ $status = 0 && $out == *';735;0;367,5;367,5;0;ok'* ]] ||
    fail "en_US with LC_NUMERIC=it_IT.UTF-8: status $status [$out] [$err]"
rm -f "$integers"

[ "$failures" = 0 ] || exit 1
echo "command line: ok"
