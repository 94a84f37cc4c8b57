// SPDX-License-Identifier: EUPL-1.2
// The binding under Node: the number rule and the checks as the page calls them, from the
// WebAssembly module itself (a build whose long double or flags differ would fail here first).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { before, test } from 'node:test';
import { pageFiles } from './support.mjs';

let core;
before(async () => {
    const { loadCore } = await import(pathToFileURL(path.join(pageFiles, 'core.js')).href);
    core = await loadCore({ wasmBinary: fs.readFileSync(path.join(pageFiles, 'tributello.wasm')) });
});

test('the number rule', () => {
    const cases = [
        ['  1000  ', true], ['+7', true], ['7 ', true], [',', true], ['+,', true], ['5,', true],
        [',5', true], ['1e', true], ['1E+2', true], ['1,5e3', true], ['1E' + '0'.repeat(18) + '3', true],
        ['1,1E4932', true], ['1E-4999', true],
        ['', false], [' ', false], ['-', false], ['- 5', false], ['\t5', false], ['1.000,50', false],
        ['1E5000', false], ['1E4999', false], ['1,2E4932', false],
    ];
    for (const [text, isNumber] of cases) {
        assert.equal(core.readNumber(text, ','), isNumber, JSON.stringify(text));
    }
    assert.equal(core.readNumber('00,00', '.'), false);
    assert.equal(core.readNumber('1000.50', '.'), true);
});

test('the checks: the outcome and, for a report, 23 lines with the amounts to the cent', () => {
    const texts = {
        rendita: '1560,40', aliquota: '4,5', detrazione: '258,23', percentuale: '100', mesi: '6',
        rivalutazione: '0', nome: 'A', cognome: 'B', codiceFiscale: 'C',
    };
    const date = { year: 2010, month: 1, day: 1 };
    const report = core.compute(texts, ',', date);
    assert.equal(report.stop, 'report');
    assert.equal(report.lines.length, 23);
    assert.equal(report.lines[0], "--  Tributello   per l'anno  2010  --");
    assert.equal(report.lines[9], ' ICI saldo     €:...221,97'); // 221,975 in decimal, below in binary
    assert.deepEqual(core.compute({ ...texts, mesi: 'x', rivalutazione: 'y' }, ',', date),
        { stop: 'not-a-number', field: 'mesi', percentualeTooHigh: false, mesiTooMany: false, lines: [] });
    assert.equal(core.compute({ ...texts, rendita: '1E4000', rivalutazione: '1E1000' }, ',', date).stop, 'overflow');
    const both = core.compute({ ...texts, percentuale: '101', mesi: '13' }, ',', date);
    assert.deepEqual([both.stop, both.percentualeTooHigh, both.mesiTooMany], ['report', true, true]);
});
