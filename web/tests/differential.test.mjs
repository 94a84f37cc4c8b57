// SPDX-License-Identifier: EUPL-1.2
// The WebAssembly batch code under Node against the native tributello-batch: 10^5 generated rows
// (TRIBUTELLO_DIFFERENTIAL_ROWS to change it), as CSV and as reports, byte for byte on standard
// output and standard error, and the same exit status (tests/batch/compare_batch.sh); then the
// rarer paths one by one.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { loadPageCore, pageFiles, root } from './support.mjs';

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

// The paths of the stages that the generated rows do not take, the native tool beside the
// WebAssembly one on each: standard output, standard error and exit status alike.
describe('the rarer paths of a run', () => {
    const nativeTool = path.join(nativeBuild, 'batch', 'tributello-batch');
    const nodeTool = path.join(root, 'web', 'node', 'tributello-batch.mjs');
    const header = 'nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi;nota\n';
    const row = (i) => `NOME;COGNOME;CF${i};1000,50;5;7;103,29;100;12;riga ${i}\n`;
    const rows = (from, to) => Array.from({ length: to - from }, (_, i) => row(from + i)).join('');
    const cases = [
        { name: 'a record over 1 MiB among others', list: header + rows(0, 5000) + `A;B;C;1;2;3;4;5;6;${'x'.repeat(1.2 * 2 ** 20)}\n` + rows(5000, 9000) },
        { name: 'a quoted record longer than a block, its line breaks counted', list: header + rows(0, 5000) + `A;B;C;1;2;3;4;5;6;"${'x\n'.repeat(0.2 * 2 ** 20)}"\n` + rows(5000, 6000) },
        { name: 'a quote that never closes, after many blocks', list: header + rows(0, 20000) + 'A;B;C;1;2;3;4;5;6;"aperta\n' + rows(20000, 20100) },
        { name: 'a quote that stays open past 1 MiB', list: header + rows(0, 100) + `A;B;C;1;2;3;4;5;6;"${'y'.repeat(2 ** 21)}` },
        { name: 'numbers that tell the other separator than the one given, in many blocks: the first named', list: header + 'A;B;C;1.5;5;7;0;100;12;x\n' + rows(0, 20000) + 'A;B;C;2.5;5;7;0;100;12;x\n' },
        { name: 'a missing column', list: 'nome;cognome\nA;B\n' },
        { name: 'an empty file', list: '' },
        { name: 'a missing file', list: null },
        { name: 'a usage error', list: header, options: ['--separator', 'x'] },
        { name: '--version', list: header, options: ['--version'] },
    ];
    let work;
    before(() => { work = fs.mkdtempSync(path.join(os.tmpdir(), 'tributello-differential-')); });
    after(() => fs.rmSync(work, { recursive: true, force: true }));
    for (const c of cases) {
        test(c.name, () => {
            const file = path.join(work, 'elenco.csv');
            if (c.list === null) fs.rmSync(file, { force: true });
            else fs.writeFileSync(file, c.list);
            const args = [...(c.options ?? ['--separator', ',']), '--date', '2006-05-15', file];
            const native = spawnSync(nativeTool, args, { maxBuffer: 1 << 30 });
            const web = spawnSync(process.execPath, [nodeTool, ...args], { maxBuffer: 1 << 30, env: { ...process.env, TRIBUTELLO_WEB_PAGE: pageFiles } });
            assert.equal(web.stderr.toString(), native.stderr.toString());
            assert.ok(web.stdout.equals(native.stdout), 'the same output');
            assert.equal(web.status, native.status);
        });
    }
});

// The page's Calcolo (the window's model in the module) and the native tool's --report stop at
// the same check, where checks compete for the same input: the names' control characters among
// the window's own checks, in one order.
test('the page and tributello-batch --report stop at the same check', async () => {
    const { core } = await loadPageCore();
    const building = {
        nome: 'ALFA', cognome: 'BETA', codiceFiscale: 'CF', rendita: '1000,00', rivalutazione: '5',
        aliquota: '7', detrazione: '103,29', percentuale: '100', mesi: '12',
    };
    const cases = [
        { nome: 'A\tB', codiceFiscale: '' },
        { nome: 'A\tB', rendita: 'x' },
        { nome: 'A\tB', rendita: '0' },
        { nome: 'A\tB', percentuale: '101' },
        { cognome: 'B\u0001C', mesi: '13' },
        { codiceFiscale: 'C\u007F', nome: '' },
        { nome: '', rendita: '1E500', rivalutazione: '0' },
        { mesi: 'x', nome: '' },
        { percentuale: '101', mesi: '13' },
        {},
    ];
    // The tool's reason for each of the page's stops.
    const reasons = {
        'overflow': 'importo fuori scala', 'nome-empty': 'nome vuoto', 'cognome-empty': 'cognome vuoto',
        'codice-fiscale-empty': 'codice fiscale vuoto', 'saldo-not-above-zero': 'importo zero o negativo',
        'nome-control': 'nome: contiene un a capo o un carattere di controllo',
        'cognome-control': 'cognome: contiene un a capo o un carattere di controllo',
        'codice-fiscale-control': 'codice fiscale: contiene un a capo o un carattere di controllo',
    };
    const pageReason = ({ stop, field, percentualeTooHigh, mesiTooMany }) => {
        if (stop === 'not-a-number') return `${field}: non è un numero`;
        if (stop !== 'report') return reasons[stop];
        const ranges = [percentualeTooHigh && 'percentuale superiore a 100', mesiTooMany && 'mesi superiori a 12'].filter(Boolean);
        return ranges.length > 0 ? ranges.join('; ') : null;
    };
    const columns = Object.keys(building);
    const header = columns.map((c) => (c === 'codiceFiscale' ? 'codice_fiscale' : c)).join(';');
    const rows = cases.map((c) => columns.map((name) => ({ ...building, ...c })[name]).join(';'));
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tributello-order-'));
    try {
        const file = path.join(work, 'elenco.csv');
        fs.writeFileSync(file, [header, ...rows, ''].join('\n'));
        const native = spawnSync(path.join(nativeBuild, 'batch', 'tributello-batch'),
            ['--report', '--decimal', ',', '--date', '2006-05-15', '-j', '1', file], { encoding: 'utf8' });
        const refused = new Map(native.stderr.split('\n').flatMap((line) => {
            const m = /^tributello-batch: .*elenco\.csv:(\d+): (.*)$/.exec(line);
            return m ? [[Number(m[1]), m[2]]] : [];
        }));
        cases.forEach((c, i) => {
            const outcome = core.compute({ ...building, ...c }, ',', { year: 2006, month: 5, day: 15 });
            assert.equal(refused.get(i + 2) ?? null, pageReason(outcome), JSON.stringify(c));
        });
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
});
