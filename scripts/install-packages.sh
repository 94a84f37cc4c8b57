#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Installs, with apt-get, the Debian packages of the given lists (one a line, "#" starts a
# comment) that are not installed yet, showing apt's own progress. It works as root or through
# sudo; with neither it prints which packages to install and how, and stops with status 1.
# The machine's print queues stay as they were: Debian's PDF printer (printer-driver-cups-pdf)
# adds a queue when it is installed, and makes it the default printer where there is none, so a
# queue that appears during the install is removed again and the default printer put back.
# Another apt at work (an unattended upgrade, at boot) holds apt's locks: each apt-get here then
# waits for them, saying so, up to TRIBUTELLO_APT_LOCK_TIMEOUT seconds (600 unless set).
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

# apt's locks, where its settings put them: dpkg's (which apt-get install takes), the package
# lists' (apt-get update) and the downloads'.
status='' lists='' archives=''
eval "$(apt-config shell status Dir::State::status/f lists Dir::State::lists/d \
    archives Dir::Cache::archives/d)"
dpkg_locks=("$(dirname "$status")/lock-frontend" "$(dirname "$status")/lock")
lists_lock=${lists}lock
archives_lock=${archives}lock
lock_timeout=${TRIBUTELLO_APT_LOCK_TIMEOUT:-600}

# The first lock of the given files that a process holds, as "FILE PID"; nothing if none is held.
# lslocks sees the fcntl locks that apt and dpkg take.
held_lock() {
    "${as_root[@]}" lslocks --noheadings --raw --output PID,PATH 2>/dev/null |
        awk 'NR == FNR { wanted[$0]; next } $2 in wanted { print $2, $1; exit }' \
            <(printf '%s\n' "$@") -
}

# Runs apt-get with the given arguments once no other process holds the given locks:
#   apt_get LOCK... -- ARGUMENT...
# apt-get update does not wait for the lists' lock, so this waits before it starts; the time left
# goes to apt-get itself (DPkg::Lock::Timeout), for a dpkg lock taken meanwhile.
apt_get() {
    local locks=() waited=0 lock pid
    while [ "$1" != -- ]; do
        locks+=("$1")
        shift
    done
    shift
    while read -r lock pid < <(held_lock "${locks[@]}") && [ -n "$lock" ]; do
        if [ "$waited" = 0 ]; then
            echo "Waiting for $lock, held by process $pid ($(cat "/proc/$pid/comm" 2>/dev/null))," \
                "up to $lock_timeout s: another apt is at work (at boot, often an unattended upgrade)"
        fi
        if [ "$waited" -ge "$lock_timeout" ]; then
            echo "error: $lock still held by process $pid after $lock_timeout s; run this again" \
                "once it is done (or set TRIBUTELLO_APT_LOCK_TIMEOUT)" >&2
            return 1
        fi
        sleep 1
        waited=$((waited + 1))
    done
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout="$((lock_timeout - waited))" "$@"
}

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get "$lists_lock" -- update
apt_get "${dpkg_locks[@]}" "$archives_lock" -- install -y --no-install-recommends "${missing[@]}"

for queue in $(comm -13 <(echo "$queues_before") <(pdf_queues)); do
    echo "Removing the print queue '$queue' that the install added"
    "${as_root[@]}" lpadmin -x "$queue" || echo "warning: could not remove the queue '$queue'" >&2
done
if [ -n "$default_before" ] && [ "$(default_printer)" != "$default_before" ]; then
    echo "Making '$default_before' the default printer again"
    "${as_root[@]}" lpadmin -d "$default_before" ||
        echo "warning: could not make '$default_before' the default printer" >&2
fi
