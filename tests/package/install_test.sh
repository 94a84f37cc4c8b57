#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Installs the Debian package on this machine with apt-get, as a user would, and checks it: the
# desktop entry validates, the desktop finds the icon, the window program starts (on Qt's
# offscreen platform) and stays up, the batch tool computes the example, and removing the
# package leaves none of its files behind. Meant for a fresh Debian 12 machine, as root: it
# installs and removes packages. From the project's root, on a brand-new Debian 12 root:
#   scripts/package.sh && cp build/tributello_*.deb /dev/shm/ &&
#   ../shared/tools/fresh-machine . 'tests/package/install_test.sh /dev/shm/tributello_*_amd64.deb'
# Usage: install_test.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ "$(id -u)" = 0 ] || fail "run as root: it installs the package"
if dpkg-query -W -f='${Status}' tributello 2>/dev/null | grep -q 'install ok installed'; then
    fail "tributello is installed already: this test wants a machine without it"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# The desktop's own tool to check the entry; nothing else comes before the package.
apt-get install -y -qq --no-install-recommends desktop-file-utils >/dev/null

echo "Installing $deb"
apt-get install -y --no-install-recommends "$deb"
files=$(dpkg -L tributello)

desktop-file-validate /usr/share/applications/tributello.desktop || fail "the desktop entry does not validate"
[ -f /usr/share/icons/hicolor/256x256/apps/tributello.png ] || fail "no 256 px icon"
[ -f /usr/share/icons/hicolor/scalable/apps/tributello.svg ] || fail "no scalable icon"
# The font the window is laid out for came with it.
dpkg-query -W -f='${Status}' fonts-liberation2 | grep -q 'install ok installed' || fail "fonts-liberation2 is not installed"

tributello --version | head -n 1 | grep -q '^tributello ' || fail "tributello --version"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY tributello >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "without a display the program ended with $status, not 2"
status=0
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 timeout 5 tributello || status=$?
[ "$status" = 124 ] || fail "the window program did not stay up on the offscreen platform (status $status)"

out=$(tributello-batch --separator , /usr/share/doc/tributello/examples/immobili.csv) || fail "the batch tool failed on the example"
grep -q ';631,71;103,29;315,86;315,86;51,65;ok$' <<<"$out" || fail "the batch tool computes another amount: $out"

echo "Removing the package"
apt-get purge -y tributello
! dpkg-query -W -f='${Status}' tributello 2>/dev/null | grep -q 'installed' || fail "tributello is still installed"
for file in $files; do
    if [ -f "$file" ]; then
        fail "$file is still there after removing the package"
    fi
done
echo "install test: the package installs, runs and goes away cleanly"
