# SPDX-License-Identifier: EUPL-1.2
# Cross-building for 64-bit ARM Linux on a Debian x86-64 machine: Debian's aarch64 cross
# compiler against the arm64 packages of the same machine (dpkg --add-architecture arm64; the
# list is scripts/packages-arm64.txt). Qt's code generators (moc, uic, rcc) are the machine's own
# x86-64 ones. The built programs, tests included, run under qemu's user-mode emulator.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Debian's multiarch layout: arm64 libraries and their CMake and pkg-config files live in
# /usr/lib/aarch64-linux-gnu, beside the x86-64 ones and under the same prefix /usr, so there is
# no separate system root. The architecture folder keeps find_package and find_library on the
# arm64 side.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
list(APPEND CMAKE_PREFIX_PATH /usr/lib/aarch64-linux-gnu/cmake)
# Programs found at configure time (pkg-config, the shell tools of the tests) are the machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config must read the arm64 .pc files only, never the machine's own x86-64 ones.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Qt's host tools come from the x86-64 Qt of the same version (qt6-base-dev-tools).
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# CTest runs every test program through the emulator. The arm64 C library of the multiarch
# packages provides the program interpreter at its usual place (/lib/ld-linux-aarch64.so.1), so
# qemu needs no -L prefix: the arm64 libraries are found in /usr/lib/aarch64-linux-gnu.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)
