#!/usr/bin/env bash
# Installs what building and running the program need, builds it, and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
exec build/ui/tributello "$@"
