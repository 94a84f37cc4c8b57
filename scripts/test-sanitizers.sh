#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Builds the whole project again with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-sanitize (no benchmarks) and runs every test there: any finding stops the program
# that made it, and so fails its test. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRIBUTELLO_SANITIZE=address,undefined -DTRIBUTELLO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" "$@"
