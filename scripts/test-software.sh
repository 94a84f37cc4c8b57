#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# The software extended format on this machine: builds the whole program with
# TRIBUTELLO_WIDE=software in ./build-soft, runs every test there, and proves that its batch tool
# writes the same bytes as the native build's (./build, made by scripts/setup.sh) on 10^6
# generated rows. Run by scripts/test.sh after the native build.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/tests/batch/make_batch_list ] || scripts/setup.sh test

cmake -S . -B build-soft -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIBUTELLO_WIDE=software >/dev/null
cmake --build build-soft -j"$(nproc)"
ctest --test-dir build-soft --output-on-failure -j"$(nproc)" "$@"
tests/batch/compare_batch.sh 1000000 build build-soft/batch/tributello-batch
