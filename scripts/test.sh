#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Sets everything up, builds, and runs every test, part by part: the native suite (arguments go
# to its ctest), the .deb, the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, valgrind over the batch tool, the fuzz targets (60 s each), the
# whole suite with the software extended format, the ARM64 build under qemu, the Windows batch
# tool under wine, and the web page in headless Chromium.
# Every part after the set-up runs even when one before it failed; each says how long it took, and the last line
# counts the parts that passed and failed.
set -euo pipefail
cd "$(dirname "$0")/.."

passed=0 failed=0 summary=()
part() {
    local name=$1 start=$SECONDS status=0
    shift
    echo "=== $name"
    "$@" || status=$?
    local verdict=passed
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
    else
        verdict="FAILED (status $status)"
        failed=$((failed + 1))
    fi
    summary+=("$(printf '%-12s %4d s  %s' "$name" $((SECONDS - start)) "$verdict")")
}

start=$SECONDS
part setup scripts/setup.sh test
[ "$failed" -eq 0 ] || exit 1 # nothing to test without the packages and ./build
part native ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
part package scripts/package.sh --check
part sanitizers scripts/test-sanitizers.sh
part valgrind scripts/test-valgrind.sh
part fuzzing scripts/fuzz.sh 60
part software scripts/test-software.sh
part arm64 scripts/test-arm64.sh
part windows scripts/test-windows.sh
part web scripts/test-web.sh

echo "=== summary ($((SECONDS - start)) s in all)"
printf '%s\n' "${summary[@]}"
echo "parts: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
