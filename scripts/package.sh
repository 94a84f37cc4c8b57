#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Makes the Debian package: installs what building and packaging need, builds ./build, and runs
# `cpack -G DEB`, which leaves build/tributello_VERSION_amd64.deb (and the debug symbols in
# build/tributello-dbgsym_VERSION_amd64.ddeb). With --check it then checks the package's
# contents (tests/package/deb_test.sh). Install it with `apt-get install ./build/tributello_*.deb`.
# Usage: scripts/package.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case ${1:-} in
--check) check=true ;;
"") ;;
*) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

scripts/install-packages.sh scripts/packages-run.txt scripts/packages-package.txt
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        -DTRIBUTELLO_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build build -j"$(nproc)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
rm -f build/tributello_*.deb build/tributello-dbgsym_*.ddeb
(cd build && cpack -G DEB >cpack.log) || { cat build/cpack.log >&2; exit 1; }
deb=build/tributello_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package: cpack made no $deb" >&2; cat build/cpack.log >&2; exit 1; }
echo "package: $deb"
if $check; then
    tests/package/deb_test.sh "$deb"
fi
