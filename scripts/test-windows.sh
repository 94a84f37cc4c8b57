#!/usr/bin/env bash
# Cross-builds the Windows batch tool with mingw-w64 in ./build-windows and runs the core, batch
# and Windows tests under wine (a scratch wine prefix in the build folder), comparing the .exe
# byte for byte with the Linux tool of ./build. Installs the missing Debian packages first (as
# root or through sudo) and builds the Linux tree if it is not there. Prints how long each step
# took. Fails when wine is missing or cannot start. Extra arguments go to ctest.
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
wanted=$(grep -v '^#' scripts/packages-windows.txt | grep -v '^$')
missing=()
for p in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
end

# The Linux tool that the .exe must match, built from this checkout.
begin "Linux reference build"
if [ ! -f build/CMakeCache.txt ]; then
    scripts/setup.sh
else
    cmake --build build -j"$(nproc)" --target tributello-batch
fi
end

begin "Windows configure and build"
cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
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

echo "== times"
printf '%s\n' "${steps[@]}"
