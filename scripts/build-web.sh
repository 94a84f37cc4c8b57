#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Installs what the web page needs where it is missing (emscripten, Node.js with npm, Chromium and
# its driver, rsvg-convert for the icons, from Debian's packages; playwright-core for the tests,
# from the npm registry), then builds the page into build-web/: build-web/site is the folder that
# any web server can serve, every file named by its content's hash but index.html, the manifest
# and the service worker; build-web/page holds the same files under their own names.
# Safe to run again: it does only what is left to do.
set -euo pipefail
cd "$(dirname "$0")/.."

# npm from Debian only where the machine has none of its own.
scripts/install-packages.sh scripts/packages-web.txt <(command -v npm >/dev/null || echo npm)

# Debian's emscripten 3.1.6 runs its JavaScript steps with the machine's Node: they need Debian's
# Node modules on the path, and a Node newer than 18 without its own fetch.
emscripten_env=(env NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch)
if [ ! -f build-web/CMakeCache.txt ]; then
    "${emscripten_env[@]}" emcmake cmake -S web -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
"${emscripten_env[@]}" cmake --build build-web -j"$(nproc)"

if [ ! -d web/node_modules/playwright-core ] || [ web/package-lock.json -nt web/node_modules ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    touch web/node_modules
fi
