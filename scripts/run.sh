#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Installs what building and running the program need, builds it, and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
exec build/ui/tributello "$@"
