#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Installs what the web page needs, builds it into build-web/ and serves it on localhost, printing
# the address (Ctrl+C stops it). Options go to the server: --port N (8080 unless given; 0 takes
# any free port).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
exec node web/serve.mjs "$@"
