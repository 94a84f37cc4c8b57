// SPDX-License-Identifier: EUPL-1.2
// The WebAssembly batch code under Node against the native tributello-batch: 10^5 generated rows
// (TRIBUTELLO_DIFFERENTIAL_ROWS to change it), as CSV and as reports, byte for byte on standard
// output and standard error, and the same exit status (tests/batch/compare_batch.sh).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { pageFiles, root } from './support.mjs';

const nativeBuild = process.env.TRIBUTELLO_NATIVE_BUILD ?? path.join(root, 'build');
const rows = process.env.TRIBUTELLO_DIFFERENTIAL_ROWS ?? '100000';

test(`${rows} generated rows: the WebAssembly tool writes the native tool's bytes`, () => {
    const run = spawnSync(
        path.join(root, 'tests', 'batch', 'compare_batch.sh'),
        [rows, nativeBuild, process.execPath, path.join(root, 'web', 'node', 'tributello-batch.mjs')],
        { encoding: 'utf8', env: { ...process.env, TRIBUTELLO_WEB_PAGE: pageFiles } },
    );
    process.stdout.write(run.stdout);
    assert.equal(run.status, 0, run.stderr);
    assert.match(run.stdout, /csv: .*identical/);
    assert.match(run.stdout, /report: .*identical/);
});
