#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Runs a Windows program under wine, for CTest (the cross build's CROSSCOMPILING_EMULATOR) and the
# Windows tests:
#   cmake/wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
# PREFIX is the wine prefix, created on first use (under a lock, its messages kept in
# PREFIX.log so that they never mix with the program's output). Wine's own diagnostics are off.
# The exit status is the program's; when wine is missing or cannot start, it is 127 or wine's.
# WINE may name the wine loader; otherwise wine64 on PATH, then /usr/lib/wine/wine64 (where
# Debian's wine64 package puts it), then wine.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENT...]" >&2
    exit 2
fi
prefix=$(realpath -m "$1")
shift

wine=${WINE:-}
if [ -z "$wine" ]; then
    for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64 \
        "$(command -v wine || true)"; do
        if [ -n "$candidate" ] && [ -x "$candidate" ]; then
            wine=$candidate
            break
        fi
    done
fi
if [ -z "$wine" ]; then
    echo "$0: wine is not installed (Debian package wine64)" >&2
    exit 127
fi
wineserver=$(dirname "$wine")/wineserver
if [ ! -x "$wineserver" ]; then
    wineserver=$(command -v wineserver || echo wineserver)
fi

export WINEPREFIX=$prefix WINEDEBUG=-all
# No window system: wine must not try to reach a display, nor offer to install Mono or Gecko.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ ! -e "$prefix/.ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -e "$prefix/.ready" ]; then
            if ! "$wine" wineboot --init >"$prefix.log" 2>&1 || ! "$wineserver" -w; then
                echo "$0: wine could not create its prefix $prefix (see $prefix.log)" >&2
                exit 1
            fi
            touch "$prefix/.ready"
        fi
    ) 9>"$prefix.lock"
fi

exec "$wine" "$@"
