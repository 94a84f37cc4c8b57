#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Runs one command on a private session bus that carries the desktop's accessibility bus (the
# AT-SPI bus launcher of at-spi2-core), with Qt's AT-SPI bridge switched on as a screen reader
# would switch it on. Both buses end with the command. Fails when they cannot start.
# Usage: with_atspi.sh COMMAND [ARGUMENT...]
set -euo pipefail

if [ -z "${TRIBUTELLO_PRIVATE_SESSION_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || {
        echo "with_atspi: dbus-run-session is not installed" >&2
        exit 1
    }
    exec env TRIBUTELLO_PRIVATE_SESSION_BUS=1 dbus-run-session -- "$0" "$@"
fi

# Asking for the accessibility bus's address starts the launcher.
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null; then
    echo "with_atspi: the AT-SPI bus did not start (at-spi2-core is needed)" >&2
    exit 1
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
