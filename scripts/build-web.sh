#!/usr/bin/env bash
# Installs what the web page needs where it is missing (emscripten, Node.js with npm, Chromium and
# its driver, from Debian's packages; playwright-core for the tests, from the npm registry), then
# builds the page into build-web/: build-web/site is the folder that any web server can serve.
# Safe to run again: it does only what is left to do.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for p in emscripten chromium chromium-driver fonts-liberation2 cmake make; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
command -v npm >/dev/null || missing+=(npm)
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
