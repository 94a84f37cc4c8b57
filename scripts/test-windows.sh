#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Cross-builds the Windows batch tool with mingw-w64 in ./build-windows, with the software extended
# format, and runs the core, batch and Windows tests under wine (a scratch wine prefix in the
# build folder); then the .exe must write the same bytes as the Linux tool of ./build on 10^6
# generated rows (tests/batch/compare_batch.sh). Installs the missing Debian packages first (as
# root or through sudo) and brings the Linux tree up to date (scripts/setup.sh). Prints how long
# each step took. Fails when wine is missing or cannot start. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

steps=()
milliseconds() {
    echo $(($(date +%s%N) / 1000000))
}
begin() {
    echo "== $1"
    step_name=$1
    step_start=$(milliseconds)
}
end() {
    local elapsed=$(($(milliseconds) - step_start))
    steps+=("$(printf '%-30s %4d.%d s' "$step_name" $((elapsed / 1000)) $((elapsed % 1000 / 100)))")
}

begin "packages"
scripts/install-packages.sh scripts/packages-windows.txt
end

# The Linux tool that the .exe must match, and the list generator, built from this checkout
# (a quick no-op when ./build is up to date).
begin "Linux reference build"
scripts/setup.sh test
end

begin "Windows configure and build"
cmake -S . -B build-windows --no-warn-unused-cli --toolchain cmake/x86_64-w64-mingw32.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIBUTELLO_WIDE=software \
    -DTRIBUTELLO_NATIVE_BATCH="$PWD/build/batch/tributello-batch" >/dev/null
cmake --build build-windows -j"$(nproc)"
end

# The first start creates the wine prefix; a tool that does not start fails the run here.
begin "wine prefix and first start"
if ! cmake/wine-run.sh build-windows/wineprefix build-windows/batch/tributello-batch.exe --help \
    >/dev/null; then
    echo "wine cannot start build-windows/batch/tributello-batch.exe" >&2
    exit 1
fi
end

begin "tests under wine"
ctest --test-dir build-windows --output-on-failure -j"$(nproc)" "$@"
end

begin "10^6 rows against Linux"
tests/batch/compare_batch.sh 1000000 build \
    cmake/wine-run.sh build-windows/wineprefix build-windows/batch/tributello-batch.exe
end

echo "== times"
printf '%s\n' "${steps[@]}"
