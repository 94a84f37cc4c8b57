#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Builds the libFuzzer targets with Clang in ./build-fuzz (the code under AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60), as many at once as there
# are cores. Each starts from its seed corpus, tests/fuzz/corpus/<target>, and from what earlier
# runs found (build-fuzz/corpus/<target>). A finding stops its target and fails the run; the
# input is in build-fuzz/findings/, and belongs in the seed corpus once it is fixed.
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]
#   targets: number amount_text csv utf8_to_cp1252 cp1252_to_utf8 (default all)
#   by hand, longer: scripts/fuzz.sh 3600 csv
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(number amount_text csv batch utf8_to_cp1252 cp1252_to_utf8)

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRIBUTELLO_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DTRIBUTELLO_BUILD_BENCHMARKS=OFF \
    -DTRIBUTELLO_BUILD_FUZZERS=ON -DTRIBUTELLO_SANITIZE=fuzzer-no-link,address,undefined \
    >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/findings build-fuzz/logs
run_one() { # target
    local target=$1 status=0
    mkdir -p "build-fuzz/corpus/$target"
    "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
        "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" \
        >"build-fuzz/logs/$target.log" 2>&1 || status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$target.log")
    if [ "$status" -eq 0 ]; then
        echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no finding"
    else
        echo "fuzz $target: FINDING (status $status), see build-fuzz/logs/$target.log:"
        grep -E -m 5 'ERROR|check failed|runtime error|Test unit written' \
            "build-fuzz/logs/$target.log" || tail -n 20 "build-fuzz/logs/$target.log"
    fi
    return "$status"
}
export -f run_one
export seconds
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one {}'
