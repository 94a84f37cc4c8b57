#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
# The same program with the software extended format, and its batch output against the native one.
scripts/test-software.sh
# The whole program cross-built for ARM64, its tests under qemu-user, its batch output against this one.
scripts/test-arm64.sh
# The batch tool cross-built for Windows, its tests under wine, its output against this one.
scripts/test-windows.sh
# The web page in headless Chromium, and the WebAssembly batch code against the native tool.
scripts/test-web.sh
