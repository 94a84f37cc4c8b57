#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# scripts/install-packages.sh while another process holds one of apt's locks, as an unattended
# upgrade does at boot: it says that it waits, waits, and goes on once the lock is free; held too
# long, it gives up with a message instead of failing at once ("Could not get lock").
# Nothing is installed: apt works on a private copy of its state (APT_CONFIG) with no sources,
# so that update needs no network and install finds coreutils already there; dpkg-query reads an
# empty status (DPKG_ADMINDIR), so that the script takes coreutils for missing and calls apt-get.
# Without root the script goes through sudo, which would keep none of these settings: a sudo of
# the test's own runs the command as it stands, so that nothing runs as root that did not already.
# Usage: install_packages_test.sh INSTALL_PACKAGES HOLD_LOCK
set -uo pipefail
script=$1 hold_lock=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
holder=
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work"/dpkg "$work"/lists/partial "$work"/cache/archives/partial "$work"/sources.d \
    "$work"/log "$work"/empty
cp /var/lib/dpkg/status "$work/dpkg/status"
: >"$work/empty/status"
cat >"$work/apt.conf" <<CONF
Dir::State::status "$work/dpkg/status";
Dir::State::lists "$work/lists/";
Dir::State::extended_states "$work/extended_states";
Dir::Cache "$work/cache/";
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$work/sources.d/";
Dir::Log "$work/log/";
CONF
echo coreutils >"$work/packages.txt"
mkdir "$work/bin"
cat >"$work/bin/sudo" <<'SUDO'
#!/bin/sh
[ "$1" = -v ] && exit 0
exec "$@"
SUDO
chmod +x "$work/bin/sudo"

# Holds LOCK for SECONDS in the background, from when it returns.
hold() {
    "$hold_lock" "$1" "$2" >"$work/held" &
    holder=$!
    for _ in $(seq 100); do
        [ -s "$work/held" ] && return
        sleep 0.05
    done
    fail "hold_lock did not take $1"
}
# Runs the script with TIMEOUT seconds for the locks; sets out, status and seconds.
run() {
    local start
    start=$(date +%s)
    out=$(PATH=$work/bin:$PATH APT_CONFIG=$work/apt.conf DPKG_ADMINDIR=$work/empty \
        TRIBUTELLO_APT_LOCK_TIMEOUT=$1 "$script" "$work/packages.txt" 2>&1)
    status=$?
    seconds=$(($(date +%s) - start))
}

run 600
[ "$status" = 0 ] || fail "no lock held: status $status: $out"
[[ $out == *"coreutils is already the newest version"* ]] || fail "no lock held: apt-get install did not run: $out"
[[ $out != *Waiting* ]] || fail "no lock held, yet: $out"

# Each lock the script's apt-get calls take, held for 2 s: the script says so and waits.
for lock in "$work/lists/lock" "$work/dpkg/lock-frontend" "$work/dpkg/lock"; do
    hold "$lock" 2
    run 600
    wait "$holder"
    holder=
    [ "$status" = 0 ] || fail "$lock held 2 s: status $status: $out"
    [[ $out == *"Waiting for $lock, held by process "*" ($(basename "$hold_lock" | cut -c 1-15)), up to 600 s"* ]] ||
        fail "$lock held 2 s: no word of waiting: $out"
    [[ $out == *"coreutils is already the newest version"* ]] || fail "$lock held 2 s: no install: $out"
    [ "$seconds" -ge 1 ] || fail "$lock held 2 s: done after $seconds s"
done

# Held past the time allowed: a message, not a wait without end.
hold "$work/dpkg/lock-frontend" 60
run 2
[ "$status" != 0 ] || fail "lock held past the timeout: status 0"
[[ $out == *"$work/dpkg/lock-frontend still held by process "*" after 2 s"* ]] ||
    fail "lock held past the timeout: $out"
[ "$seconds" -lt 30 ] || fail "lock held past the timeout: gave up after $seconds s"

[ "$failures" = 0 ] || exit 1
echo "install-packages.sh waits for apt's locks"
