#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Installs, with apt-get, the Debian packages of the given lists (one a line, "#" starts a
# comment) that are not installed yet, showing apt's own progress. It works as root or through
# sudo; with neither it prints which packages to install and how, and stops with status 1.
# The machine's print queues stay as they were: Debian's PDF printer (printer-driver-cups-pdf)
# adds a queue when it is installed, and makes it the default printer where there is none, so a
# queue that appears during the install is removed again and the default printer put back.
# Usage: scripts/install-packages.sh LIST...
set -euo pipefail

wanted=$(sed -e 's/#.*//' "$@" | tr -s ' \t' '\n\n' | sed '/^$/d' | sort -u)
missing=()
for p in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -gt 0 ] || exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -v; then
        as_root=(sudo)
    else
        cat >&2 <<EOF
These Debian packages are missing, and installing them needs root:
    ${missing[*]}
Install them as root, for instance with
    su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'
(or through sudo, for a user allowed to use it), then run this command again.
EOF
        exit 1
    fi
fi

# The PDF queues and the default printer, as the machine's print server sees them (nothing
# where there is no print server).
pdf_queues() {
    LC_ALL=C lpstat -v 2>/dev/null | sed -n 's/^device for \(.*\): cups-pdf:.*/\1/p' | sort || true
}
default_printer() {
    LC_ALL=C lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p' || true
}
unset CUPS_SERVER PRINTER LPDEST
queues_before=$(pdf_queues)
default_before=$(default_printer)

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"

for queue in $(comm -13 <(echo "$queues_before") <(pdf_queues)); do
    echo "Removing the print queue '$queue' that the install added"
    "${as_root[@]}" lpadmin -x "$queue" || echo "warning: could not remove the queue '$queue'" >&2
done
if [ -n "$default_before" ] && [ "$(default_printer)" != "$default_before" ]; then
    echo "Making '$default_before' the default printer again"
    "${as_root[@]}" lpadmin -d "$default_before" ||
        echo "warning: could not make '$default_before' the default printer" >&2
fi
