#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# Builds the web page and the native batch tool, then runs the web tests with Node's test runner:
# the page in headless Chromium (the window's cases, the list section), the binding under Node,
# and the differential test of the WebAssembly batch code against the native tributello-batch on
# 10^5 generated rows. Arguments go to the test runner.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
# The native tool and the list generator, from ./build (scripts/setup.sh makes it).
if [ ! -x build/tests/batch/make_batch_list ]; then
    scripts/setup.sh test
fi
cmake --build build -j"$(nproc)" --target tributello-batch make_batch_list
cd web
exec node --test "$@" tests/
