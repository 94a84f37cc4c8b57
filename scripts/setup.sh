#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Installs the Debian packages that one purpose needs (only the missing ones, see
# install-packages.sh), then configures and builds the project in ./build. Safe to run again:
# it does only what is left to do.
#   scripts/setup.sh run    building and running the program (no tests, no benchmarks)
#   scripts/setup.sh test   the tests, the benchmarks and the package tools as well
set -euo pipefail
cd "$(dirname "$0")/.."

purpose=${1:-run}
case $purpose in
run)
    scripts/install-packages.sh scripts/packages-run.txt
    options=(-DBUILD_TESTING=OFF -DTRIBUTELLO_BUILD_BENCHMARKS=OFF)
    ;;
test)
    scripts/install-packages.sh scripts/packages-run.txt scripts/packages-package.txt \
        scripts/packages-test.txt
    options=(-DBUILD_TESTING=ON -DTRIBUTELLO_BUILD_BENCHMARKS=ON)
    ;;
*)
    echo "usage: scripts/setup.sh [run|test]" >&2
    exit 2
    ;;
esac

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build build -j"$(nproc)"
