#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Cross-builds Tributello for 64-bit ARM Linux in ./build-arm64 (cmake/aarch64-linux-gnu.cmake,
# the wide format in software) and runs its tests under qemu's user-mode emulator; then checks
# that the ARM64 batch tool writes, byte for byte, what the x86-64 one of ./build writes for a
# large generated list. Installs what it needs first: scripts/setup.sh for the machine's own tools
# and the x86-64 build, then the arm64 packages of scripts/packages-arm64.txt (only the missing
# ones). Safe to run again: it does only what is left to do. Arguments go to ctest.
# Prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly emulator=/usr/bin/qemu-aarch64-static
readonly compare_rows=1000000

step_start=$SECONDS
step_done() {
    echo "test-arm64: $1 took $((SECONDS - step_start)) s"
    step_start=$SECONDS
}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

# The x86-64 side: compilers, cmake, Qt's moc and uic, Xvfb, CUPS and the other tools the tests
# run, and the x86-64 build, which is the reference of the byte comparison.
scripts/setup.sh test
step_done "native set-up and build"

# The arm64 side: the cross compiler, qemu and the arm64 libraries, through Debian's multiarch.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture to dpkg"
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
# The postinst scripts of a few arm64 libraries (glib's, gdk-pixbuf's) try to run an arm64
# helper and print "Exec format error"; the packages install all the same.
scripts/install-packages.sh scripts/packages-arm64.txt
step_done "arm64 package install"

cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIBUTELLO_WIDE=software >/dev/null
cmake --build build-arm64 -j"$(nproc)"
step_done "arm64 build"

# Every test runs, each program under qemu (the toolchain file's emulator): the core and batch
# tests, the window's on the offscreen platform, the printing tests against the private CUPS
# server (the x86-64 cupsd of tests/print/cups_sandbox.sh, reached over its socket), the X11
# tests on Xvfb and openbox, and the install test. None needs excluding.
ctest --test-dir build-arm64 --output-on-failure -j"$(nproc)" "$@"
step_done "arm64 tests under qemu"

# The same list through both batch tools, in CSV and in report mode: the bytes must agree.
tests/batch/compare_batch.sh "$compare_rows" build "$emulator" build-arm64/batch/tributello-batch
step_done "x86-64 and arm64 batch comparison ($compare_rows rows)"
