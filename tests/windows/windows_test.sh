#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The Windows tributello-batch.exe as a program, under wine, against the Linux tool built from the
# same sources: it imports only DLLs of Windows itself; it takes the decimal separator from the
# user's regional settings (the locale wine derives from LANG / LC_ALL, and the user's own choice
# in the registry); its standard streams and files carry bytes unchanged (CRLF and LF line ends,
# a quoted line break, a Ctrl-Z byte), so that its output, messages and exit status are the Linux
# tool's byte for byte; it opens files named outside the code page and prints their names in
# UTF-8; -o refuses a read-only file, writes NUL in place and leaves no temporary file, also on
# Ctrl-C; and a list that standard output goes into is refused. Fails when wine cannot start the
# tool.
# Usage: windows_test.sh LINUX_TOOL OBJDUMP SCRATCH_DIR TOOL.exe RUNNER...
#   RUNNER... is the command that runs a Windows program, e.g. cmake/wine-run.sh PREFIX.
set -euo pipefail

if [ $# -lt 5 ]; then
    echo "usage: $0 LINUX_TOOL OBJDUMP SCRATCH_DIR TOOL.exe RUNNER..." >&2
    exit 2
fi
linux=$1 objdump=$2 scratch=$3 exe=$4
shift 4
runner=("$@")

if [ ! -x "$linux" ]; then
    echo "FAIL: no Linux tool at $linux to compare with: build the native tree first" \
        "(scripts/setup.sh), or configure with -DTRIBUTELLO_NATIVE_BATCH=PATH" >&2
    exit 1
fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Real Unix locales for wine to map to Windows locales, compiled once into the scratch folder.
locales=$scratch/locales
mkdir -p "$locales"
for locale in it_IT en_US; do
    if [ ! -e "$locales/$locale.UTF-8/LC_NUMERIC" ]; then
        localedef -i "$locale" -f UTF-8 "$locales/$locale.UTF-8" ||
            [ -e "$locales/$locale.UTF-8/LC_NUMERIC" ]
    fi
done
export LOCPATH=$locales
unset LC_ALL LC_NUMERIC LC_CTYPE LC_MESSAGES LANGUAGE
export LANG=en_US.UTF-8

run=$scratch/run
rm -rf "$run"
mkdir -p "$run"

# capture NAME INPUT COMMAND...: the command's standard output, errors and exit status, with
# standard input from INPUT, in NAME.out, NAME.err and NAME.status.
capture() {
    local name=$1 input=$2 status=0
    shift 2
    "$@" <"$input" >"$name.out" 2>"$name.err" || status=$?
    echo "$status" >"$name.status"
}

windows() {
    "${runner[@]}" "$exe" "$@"
}

# same NAME STATUS INPUT ARGUMENT...: the Linux tool exits with STATUS, and the Windows tool, given
# the same arguments and input, writes the same bytes and exits alike.
same() {
    local name=$1 status=$2 input=$3
    shift 3
    capture "$run/$name.linux" "$input" "$linux" "$@"
    capture "$run/$name.windows" "$input" windows "$@"
    compare "$name" "$status"
}

# compare NAME STATUS: the captures NAME.linux and NAME.windows are equal, the status is STATUS.
compare() {
    local name=$1 status=$2 part
    if [ "$(cat "$run/$name.linux.status")" != "$status" ]; then
        fail "$name: the Linux tool exits with $(cat "$run/$name.linux.status"), not $status"
    fi
    for part in out err status; do
        if ! cmp -s "$run/$name.linux.$part" "$run/$name.windows.$part"; then
            fail "$name: the Windows tool's $part differs from the Linux tool's:"
            diff <(od -c "$run/$name.linux.$part") <(od -c "$run/$name.windows.$part") |
                head -n 12 >&2 || true
        fi
    done
}

# Wine must start the tool at all.
capture "$run/start" /dev/null windows --help
if [ "$(cat "$run/start.status")" != 0 ] ||
    ! grep -q '^Uso: tributello-batch' "$run/start.out"; then
    echo "FAIL: wine cannot start $exe (status $(cat "$run/start.status")):" >&2
    cat "$run/start.err" >&2
    exit 1
fi

# One .exe: every DLL it imports is part of Windows.
dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || fail "objdump lists no imported DLL of $exe"
for dll in $dlls; do
    case "${dll,,}" in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | advapi32.dll | user32.dll | \
        shell32.dll | ntdll.dll) ;;
    *) fail "$exe needs $dll beside it" ;;
    esac
done

# The decimal separator of the user's regional settings. Amounts with decimals from whole-number
# fields, so that the rows read the same under every separator.
header="nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi"
numbers=$run/numbers.csv
printf '%s\n' "$header" "A;B;C;1000;5;7;103;100;12" "D;E;F;850;5;6;101;50;6" >"$numbers"
international='HKCU\Control Panel\International'
restore_settings() {
    "${runner[@]}" reg delete "$international" /v sDecimal /f >/dev/null 2>&1 || true
}
trap restore_settings EXIT
# Each case: the environment of the wine process | the user's own decimal symbol in the regional
# settings ("-": none, the locale's) | the separator the tool must use.
separator_cases=(
    "LANG=it_IT.UTF-8|-|,"
    "LANG=en_US.UTF-8|-|."
    "LANG=en_US.UTF-8 LC_ALL=it_IT.UTF-8|-|,"
    "LANG=it_IT.UTF-8 LC_ALL=en_US.UTF-8|-|."
    "LANG=en_US.UTF-8|,.|,"
    "LANG=it_IT.UTF-8|·|·"
    "LANG=it_IT.UTF-8|٫|."
    "LANG=it_IT.UTF-8|𝟘|."
    "LANG=it_IT.UTF-8||."
)
for number in "${!separator_cases[@]}"; do
    IFS='|' read -r environment symbol expected <<<"${separator_cases[number]}"
    name="separator-$number ($environment, symbol \"$symbol\")"
    read -ra assignments <<<"$environment"
    # A change of locale resets the user's choices, so the registry is set under the same one.
    if [ "$symbol" = - ]; then
        env "${assignments[@]}" "${runner[@]}" reg delete "$international" /v sDecimal /f \
            >/dev/null 2>&1 || true
    elif ! env "${assignments[@]}" "${runner[@]}" reg add "$international" /v sDecimal \
        /t REG_SZ /d "$symbol" /f >/dev/null 2>&1; then
        fail "$name: cannot set the decimal symbol in the registry"
        continue
    fi
    capture "$run/$name.linux" /dev/null "$linux" --separator "$expected" "$numbers"
    # Told the separator, the Linux tool's summary names no source; the Windows tool's must name
    # the system.
    sed -i 's/\(separatore decimale "[^"]*"\)$/\1 (quello del sistema)/' "$run/$name.linux.err"
    capture "$run/$name.windows" /dev/null env "${assignments[@]}" "${runner[@]}" "$exe" "$numbers"
    # The Windows tool's summary says that the separator is the system's.
    sed -i 's/\(separatore decimale "[^"]*"\)$/\1 (quello del sistema)/' "$run/$name.linux.err"
    compare "$name" 0
done
restore_settings

# Bytes in and out unchanged: a header with CRLF, rows with LF, a quoted CRLF, a Ctrl-Z byte
# inside a field, a refused row (its message on standard error) and a lone CR at the end.
mixed=$run/mixed.csv
printf '%s\r\n' "$header;note" >"$mixed"
printf '%s\n' "ALFA;BETA;ABCDEF12G34H567I;1000,00;5;7;103,29;100;12;\"prima riga\r" \
    "seconda riga\"" "GAMMA;DELTA;X;850,50;5;6,5;103,29;50;6;a$(printf '\x1a')b" \
    ";SENZA;NOME;1000;5;7;0;100;12;" >>"$mixed"
printf '%s\r' "EPSILON;ZETA;Y;1560,40;0;4,5;258,23;100;6;\"box; cantina\"" >>"$mixed"
same csv-from-file 1 /dev/null --separator , "$mixed"
same csv-from-standard-input 1 "$mixed" --separator ,
same reports-from-file 1 /dev/null --separator , --report --date 2006-05-10 "$mixed"
same reports-from-standard-input 1 "$mixed" --separator , --report --date 2006-05-10 -
same reports-of-today 1 "$mixed" --separator , --report
same sample 0 /dev/null --separator , "$(dirname "$0")/../../samples/immobili.csv"

# File names and arguments outside ASCII, and outside the Windows code page.
for file in immobili-città.csv elenco-Łódź-東京.csv; do
    cp "$mixed" "$run/$file"
    same "name-$file" 1 /dev/null --separator , "$run/$file"
    same "reports-name-$file" 1 /dev/null --separator , --report --date 2006-05-10 "$run/$file"
done
same missing-file 2 /dev/null --separator , "$run/manca-città-東京.csv"
same euro-separator 2 /dev/null --separator € "$mixed"
same unknown-option 2 /dev/null --città "$mixed"
same repeated-option 2 /dev/null --date 2006-01-01 --date 2007-01-01 "$mixed"

# -o: an existing file replaced, a read-only one refused and left as it was, a device (NUL,
# /dev/null on Linux) written where it is; no temporary file stays.
outputs=$run/outputs
mkdir -p "$outputs"
for tool in linux windows; do
    echo old >"$outputs/$tool.csv"
done
capture "$run/existing-target.linux" /dev/null "$linux" --separator , -o "$outputs/linux.csv" "$mixed"
capture "$run/existing-target.windows" /dev/null windows --separator , -o "$outputs/windows.csv" \
    "$mixed"
compare existing-target 1
cmp -s "$outputs/linux.csv" "$outputs/windows.csv" ||
    fail "existing-target: the Windows tool's -o file differs from the Linux tool's"
echo old >"$outputs/sola-lettura.csv"
chmod 444 "$outputs/sola-lettura.csv"
same read-only-target 2 /dev/null --separator , -o "$outputs/sola-lettura.csv" "$mixed"
[ "$(cat "$outputs/sola-lettura.csv")" = old ] || fail "read-only-target: the file was replaced"
capture "$run/device-target.linux" /dev/null "$linux" --separator , -o /dev/null "$mixed"
# NUL names the device in every folder.
capture "$run/device-target.windows" /dev/null windows --separator , -o "$outputs/NUL" "$mixed"
compare device-target 1
names=$(cd "$outputs" && echo *)
[ "$names" = "linux.csv sola-lettura.csv windows.csv" ] ||
    fail "the -o checks left other files: $names"

# A list that standard output is appended to, by the Windows shell's own redirection (one made
# on the Unix side is no disk file to a Windows program): refused before it is read, as the
# volume's serial number and the file index tell. On a 1 MiB tmpfs (mounting needs root, as CI
# has) and killed after 60 s, as a run that read its own output would not end.
small=$run/small
mkdir -p "$small"
if mount -t tmpfs -o size=1m tmpfs "$small"; then
    trap 'umount -l "$small"; restore_settings' EXIT
    cp "$mixed" "$small/elenco.csv"
    windows_exe="Z:$(realpath "$exe" | tr / '\\')" # wine's drive Z: is the root
    status=0
    (cd "$small" && timeout 60 "${runner[@]}" cmd /c \
        "$windows_exe --separator , elenco.csv >> elenco.csv 2> messaggi.txt") || status=$?
    [ "$status" = 2 ] || fail "list-is-output: exit status $status, not 2"
    grep -q "elenco.csv: l'elenco è anche il file d'uscita (lo standard output): non viene letto" \
        "$small/messaggi.txt" || fail "list-is-output: $(cat "$small/messaggi.txt")"
    cmp -s "$mixed" "$small/elenco.csv" || fail "list-is-output: the list was written into"
    umount -l "$small"
    trap restore_settings EXIT
else
    fail "list-is-output: mounting a tmpfs needs root"
fi

# Ctrl-C (wine turns SIGINT into it) during a run with -o, the list coming through a FIFO kept
# open: the target stays as it was and the temporary file goes.
interrupted=$run/interrupted
mkdir -p "$interrupted"
echo old >"$interrupted/uscita.csv"
mkfifo "$interrupted/elenco"
set -m # a process group of its own, where SIGINT is not ignored
windows --separator , -o "$interrupted/uscita.csv" <"$interrupted/elenco" >/dev/null 2>&1 &
pid=$!
set +m
exec 3>"$interrupted/elenco"
printf '%s\n' "$header" "A;B;C;1000;5;7;103;100;12" >&3
for ((wait = 0; wait < 100; wait++)); do
    compgen -G "$interrupted/uscita.csv.tmp-*" >/dev/null && break
    sleep 0.1
done
compgen -G "$interrupted/uscita.csv.tmp-*" >/dev/null || fail "ctrl-c: no temporary file"
kill -INT -- "-$pid"
wait "$pid" || true
exec 3>&-
[ "$(cat "$interrupted/uscita.csv")" = old ] || fail "ctrl-c: the target was replaced"
names=$(cd "$interrupted" && echo *)
[ "$names" = "elenco uscita.csv" ] || fail "ctrl-c: files left behind: $names"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all Windows checks passed"
