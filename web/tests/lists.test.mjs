// SPDX-License-Identifier: EUPL-1.2
// The list section in headless Chromium: the result of a file, downloaded or written into a file
// of the save box, is the native tributello-batch's output byte for byte, on one worker and on
// many; refused rows are listed; a broken file gets a message naming its line and column, and the
// page goes on working; a result too big to download is refused in words; a second file while a
// list runs is refused and leaves the run as it was.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openPage as openAnyPage, root, startBrowser } from './support.mjs';

// The native tool of ./build, or TRIBUTELLO_NATIVE_BUILD's.
const nativeBuild = process.env.TRIBUTELLO_NATIVE_BUILD ?? path.join(root, 'build');
const nativeTool = path.join(nativeBuild, 'batch', 'tributello-batch');
const sample = path.join(root, 'samples', 'immobili.csv');
const kHeader = 'nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi\n';

let session;
let work;
before(async () => {
    assert.ok(fs.existsSync(nativeTool), `${nativeTool} is missing: scripts/setup.sh builds it`);
    session = await startBrowser();
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'tributello-lists-'));
});
after(async () => {
    await session?.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
});

// The list section with `settings` for the list (workers, downloadLimit); without a save box,
// as every page of openAnyPage: the result is a download.
function openPage(session, options = {}, settings = {}) {
    return openAnyPage(session, {
        ...options,
        init: [(given) => { globalThis.tributelloLists = given; }, settings],
    });
}

// The native tool's standard output, standard error and exit status for `file`.
function native(file, options) {
    const run = spawnSync(nativeTool, [...options, file], { maxBuffer: 1 << 30 });
    return { out: run.stdout, err: run.stderr.toString(), status: run.status };
}

async function computeList(page, file, { separator = ',', date = '2006-05-15', report = false } = {}) {
    await page.setInputFiles('#list-file', file);
    await page.check(`input[name="list-decimal"][value="${separator}"]`);
    await page.fill('#list-date', date);
    await page.check(`input[name="list-kind"][value="${report ? 'report' : 'csv'}"]`);
    await page.click('#list-run');
    await page.waitForFunction(() => !document.getElementById('list-run').disabled);
}

async function download(page) {
    const [file] = await Promise.all([page.waitForEvent('download'), page.click('#list-download')]);
    return fs.readFileSync(await file.path());
}

// The generated list with every row's note quoted over two lines (LF, or CRLF every other row),
// with a delimiter and doubled quotes in it: the reader's blocks must cut between such records.
// Gives the bytes and whether some block edge of the reader (every 256 KiB) falls inside quotes.
function multiLineList(rows) {
    const made = spawnSync(path.join(nativeBuild, 'tests', 'batch', 'make_batch_list'), [String(rows)], { maxBuffer: 1 << 30 });
    const rowsText = [];
    const quoted = [];
    let size = 0;
    made.stdout.toString().split('\n').forEach((line, i) => {
        if (!line) return;
        const row = i === 0 ? line : line.replace(/;riga (\d+)$/, (_, n) =>
            `;"riga ${n}${i % 2 ? '\n' : '\r\n'}seconda riga; con ""virgolette"""`);
        const note = row.indexOf('"riga');
        if (i > 0) {
            const start = size + Buffer.byteLength(row.slice(0, note));
            quoted.push([start, start + Buffer.byteLength(row.slice(note))]);
        }
        rowsText.push(row, '\n');
        size += Buffer.byteLength(row) + 1;
    });
    const text = rowsText.join('');
    const bytes = Buffer.from(text);
    const edge = 1 << 18;
    const acrossEdges = quoted.filter(([from, to]) => Math.floor(from / edge) !== Math.floor(to / edge)).length;
    return { bytes, acrossEdges };
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The init of a page whose save box gives, once `useBox` is set, a file whose writes wait for
// `openGate()`: a run is surely under way while the test acts (`writing` once it has begun to
// write). `parts` has what was written,
// `aborted` tells an abort; `liveUrls` the page's blob: addresses not yet revoked (its policy
// keeps fetch() off them, so the page's own calls tell).
function gatedBox(workers) {
    globalThis.tributelloLists = { workers };
    window.useBox = false;
    window.parts = [];
    window.aborted = false;
    let open;
    window.gate = new Promise((resolve) => { open = resolve; });
    window.openGate = open;
    window.showSaveFilePicker = async ({ suggestedName }) => {
        if (!window.useBox) throw new DOMException('not here', 'SecurityError');
        return {
            name: suggestedName,
            createWritable: async () => {
                // As a browser's: once aborted, what was still to be written is not.
                let aborted = false;
                return {
                    write: async (bytes) => {
                        window.writing = true;
                        await window.gate;
                        if (!aborted) window.parts.push(bytes.slice());
                    },
                    close: async () => {},
                    abort: async () => {
                        aborted = true;
                        window.aborted = true;
                    },
                };
            },
        };
    };
    window.liveUrls = new Set();
    const make = URL.createObjectURL;
    const revoke = URL.revokeObjectURL;
    URL.createObjectURL = (blob) => {
        const url = make(blob);
        window.liveUrls.add(url);
        return url;
    };
    URL.revokeObjectURL = (url) => {
        window.liveUrls.delete(url);
        revoke(url);
    };
}

// The SHA-256 of what the gated box took.
const savedHash = (page) => page.evaluate(async () => {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await new Blob(window.parts).arrayBuffer()));
    return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
});

const refusedRows = (page) => page.$$eval('#list-refused tr', (rows) =>
    rows.map((row) => [...row.cells].map((cell) => cell.textContent)));

describe('lists', () => {
    test('the sample file: the native tool\'s bytes, every row accepted', async () => {
        const page = await openPage(session, { hash: '#elenchi' });
        await computeList(page, sample);
        const expected = native(sample, ['--separator', ',', '--date', '2006-05-15']);
        assert.equal(expected.status, 0);
        assert.deepEqual(await download(page), expected.out);
        assert.equal(await page.isVisible('#list-refused-box'), false);
        assert.match(await page.textContent('#list-status'), /tutte le righe accettate/);

        // A header and no rows: no row is said to be accepted.
        const empty = path.join(work, 'vuoto.csv');
        fs.writeFileSync(empty, kHeader);
        await computeList(page, empty);
        assert.deepEqual(await download(page), native(empty, ['--separator', ',', '--date', '2006-05-15']).out);
        assert.match(await page.textContent('#list-status'), /^Elenco calcolato in [\d.]+ s: il file non ha righe dopo l'intestazione\.$/);
    });

    // The sample with rows that each check refuses.
    const refusing = [
        'MARIO;;CF1;1000;5;7;103,29;100;12;cognome vuoto',
        'MARIO;ROSSI;CF2;1000;5;7;103,29;101;13;fuori scala',
        'MARIO;ROSSI;CF3;mille;5;7;103,29;100;12;non un numero',
        '"RIGA; SU";DUE;CF4;0;0;0;0;100;12;"zero\nsu due righe"',
    ];
    for (const report of [false, true]) {
        test(`refused rows, ${report ? 'reports' : 'CSV'}: the native bytes, each row named with its line`, async () => {
            const mixed = path.join(work, 'misto.csv');
            fs.writeFileSync(mixed, fs.readFileSync(sample, 'utf8') + refusing.join('\n') + '\n');
            const page = await openPage(session, { hash: '#elenchi' });
            await computeList(page, mixed, { report });
            const options = ['--separator', ',', '--date', '2006-05-15'];
            assert.deepEqual(await download(page), native(mixed, report ? [...options, '--report'] : options).out);
            // The tool names each refused row with --report; the page lists the same rows.
            const named = native(mixed, [...options, '--report']).err.split('\n')
                .filter((line) => line && !/righ[ae] lett[ae],/.test(line))
                .map((line) => /:(\d+): (.*)$/.exec(line).slice(1, 3));
            assert.deepEqual(named.map(([, why]) => why), [
                'cognome vuoto', 'percentuale superiore a 100; mesi superiori a 12',
                'rendita: non \u00E8 un numero', 'importo zero o negativo',
            ]);
            assert.deepEqual(await refusedRows(page), named);
            assert.match(await page.textContent('#list-status'), /4 righe rifiutate/);
        });
    }

    test('a list larger than the blocks the worker reads: the native bytes', async () => {
        const big = path.join(work, 'grande.csv');
        const made = spawnSync(path.join(nativeBuild, 'tests', 'batch', 'make_batch_list'), ['100000'], { maxBuffer: 1 << 30 });
        fs.writeFileSync(big, made.stdout);
        assert.ok(made.stdout.length > 5 << 20, 'more than one block of 4 MiB');
        const page = await openPage(session, { hash: '#elenchi' });
        await computeList(page, big);
        assert.deepEqual(await download(page), native(big, ['--separator', ',']).out);
    });

    test('a Windows-1252 file is read as such; the result is the UTF-8 file\'s', async () => {
        const utf8 = fs.readFileSync(sample, 'utf8');
        assert.match(utf8, /[À-ÿ]/, 'the sample has accented letters');
        const cp1252 = path.join(work, 'elenco-1252.csv');
        fs.writeFileSync(cp1252, Buffer.from(utf8.replace(/^\uFEFF/, ''), 'latin1'));
        const page = await openPage(session, { hash: '#elenchi' });
        await computeList(page, cp1252);
        assert.deepEqual(await download(page), native(sample, ['--separator', ',']).out);
        assert.match(await page.textContent('#list-status'), /Windows-1252/);
    });

    const header = 'nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi';
    const broken = [
        {
            name: 'a missing column',
            bytes: 'nome;cognome;codice_fiscale;rendita;aliquota;detrazione;percentuale;mesi\nA;B;C;1;2;3;4;5\n',
            message: /:1: manca la colonna rivalutazione \(cercata come: /,
        },
        {
            name: 'UTF-16, as "Unicode text" exports',
            bytes: Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(`${header}\r\n`, 'utf16le')]),
            message: /:1: il file è in UTF-16/,
        },
        {
            name: 'not text at all',
            bytes: Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00]),
            message: /:1: mancano le colonne rendita/,
        },
        {
            name: 'two columns for one',
            bytes: `${header};Rendita catastale\nA;B;C;1;2;3;4;5;6;7\n`,
            message: /:1: le colonne 4 \("rendita"\) e 10 \("Rendita catastale"\) sono entrambe la colonna rendita/,
        },
        {
            name: 'not CSV: a quote left open',
            bytes: `${header}\n"A;B\n`,
            message: /:2: virgolette aperte qui e mai chiuse/,
        },
    ];
    for (const c of broken) {
        test(`${c.name}: a message with the line, and the page goes on`, async () => {
            const file = path.join(work, '<img id="x" src=x onerror=alert(1)>.csv');
            fs.writeFileSync(file, c.bytes);
            const page = await openPage(session, { hash: '#elenchi' });
            await computeList(page, file);
            const message = await page.textContent('#list-error');
            assert.match(message, c.message);
            // The name of the file, shown as text: no element of it in the page.
            assert.ok(message.startsWith('<img id="x" src=x onerror=alert(1)>.csv:'), message);
            assert.equal(await page.$('#x'), null);
            assert.equal(await page.isVisible('#list-download-box'), false);
            await computeList(page, sample);
            assert.equal(await page.isVisible('#list-error'), false);
            assert.equal(await page.isVisible('#list-download-box'), true);
        });
    }

    test('a file dropped on the page is computed too, with a progress bar while it runs', async () => {
        const page = await openPage(session, { hash: '#elenchi' });
        await page.check('input[name="list-decimal"][value=","]');
        const bytes = fs.readFileSync(sample).toString('base64');
        await page.evaluate((data) => {
            const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], 'trascinato.csv');
            const transfer = new DataTransfer();
            transfer.items.add(file);
            document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }, bytes);
        await page.waitForSelector('#list-download-box:not([hidden])');
        assert.deepEqual(await download(page), native(sample, ['--separator', ',']).out);
        assert.equal(await page.getAttribute('#list-download', 'download'), 'trascinato-tributello.csv');
    });

    describe('many workers', () => {
        let list;
        let expected;
        before(() => {
            const { bytes, acrossEdges } = multiLineList(80000);
            assert.ok(bytes.length > 24 * (1 << 18), 'many blocks');
            assert.ok(acrossEdges > 10, 'quoted line breaks across block edges');
            list = path.join(work, 'righe-doppie.csv');
            fs.writeFileSync(list, bytes);
            expected = native(list, ['--separator', ',', '--date', '2006-05-15']);
            assert.equal(expected.status, 1);
        });

        for (const report of [false, true]) {
            test(`${report ? 'reports' : 'CSV'}: 4 computing workers write the bytes of 1 and of the native tool`, async () => {
                const options = ['--separator', ',', '--date', '2006-05-15'];
                const want = report ? native(list, [...options, '--report']) : expected;
                const results = [];
                for (const workers of [1, 4]) {
                    const page = await openPage(session, { hash: '#elenchi' }, { workers });
                    const started = [];
                    page.on('worker', (worker) => started.push(worker.url()));
                    await computeList(page, list, { report });
                    assert.equal(started.filter((url) => /rows-worker/.test(url)).length, workers, started.join(' '));
                    assert.match(await page.textContent('#list-status'), /righe rifiutate/);
                    results.push({ bytes: await download(page), refused: await refusedRows(page) });
                    await page.context().close();
                }
                assert.ok(results[0].bytes.equals(want.out), 'one worker: the native bytes');
                assert.ok(results[1].bytes.equals(want.out), 'four workers: the native bytes');
                const prefix = `tributello-batch: ${list}:`;
                const named = want.err.split('\n').filter((line) => line.startsWith(prefix))
                    .map((line) => /^(\d+)(?::\d+)?: (.*)$/.exec(line.slice(prefix.length))).filter(Boolean).slice(0, 1000).map((match) => match.slice(1, 3));
                assert.ok(named.length > 100);
                assert.deepEqual(results[0].refused, named);
                assert.deepEqual(results[1].refused, named);
            });
        }

        test('the save box: the result streamed into the chosen file, the native bytes, no download', async () => {
            const page = await openAnyPage(session, {
                hash: '#elenchi',
                init: [() => {
                    globalThis.tributelloLists = { workers: 3 };
                    window.writes = 0;
                    const write = FileSystemWritableFileStream.prototype.write;
                    FileSystemWritableFileStream.prototype.write = function (...args) {
                        ++window.writes;
                        return write.apply(this, args);
                    };
                    // The box as the person would answer it: a file of the origin's private file system.
                    window.showSaveFilePicker = async ({ suggestedName }) =>
                        (await navigator.storage.getDirectory()).getFileHandle(suggestedName, { create: true });
                }, null],
            });
            await computeList(page, list);
            assert.match(await page.textContent('#list-status'), /salvato in righe-doppie-tributello\.csv: \d+ righe rifiutate/);
            assert.equal(await page.isVisible('#list-download-box'), false);
            const saved = await page.evaluate(async () => {
                const file = await (await (await navigator.storage.getDirectory()).getFileHandle('righe-doppie-tributello.csv')).getFile();
                const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await file.arrayBuffer()));
                return { size: file.size, hash: [...digest].map((b) => b.toString(16).padStart(2, '0')).join(''), writes: window.writes };
            });
            assert.equal(saved.size, expected.out.length);
            assert.equal(saved.hash, sha256(expected.out));
            assert.ok(saved.writes > 20, `written as it was made (${saved.writes} writes)`);
        });

        test('the save box closed without a file: nothing computed, nothing offered; the next run goes on', async () => {
            const page = await openAnyPage(session, {
                hash: '#elenchi',
                init: [() => {
                    window.boxes = 0;
                    window.showSaveFilePicker = async () => {
                        if (++window.boxes === 1) throw new DOMException('closed', 'AbortError');
                        return (await navigator.storage.getDirectory()).getFileHandle('dopo.csv', { create: true });
                    };
                }, null],
            });
            await computeList(page, sample);
            assert.equal(await page.textContent('#list-status'), 'Nessun file scelto: elenco non calcolato.');
            assert.equal(await page.isVisible('#list-download-box'), false);
            assert.equal(await page.isVisible('#list-error'), false);
            await computeList(page, sample);
            assert.match(await page.textContent('#list-status'), /salvato in dopo\.csv: tutte le righe accettate/);
            assert.equal(await page.isVisible('#list-download-box'), false);
        });

        test('Annulla during a run: the workers end, the file is left as it was, the next run is whole', async () => {
            const page = await openAnyPage(session, { hash: '#elenchi', init: [gatedBox, 3] });
            await page.evaluate(() => { window.useBox = true; });
            await page.setInputFiles('#list-file', list);
            // By the keyboard: the focus goes from Calcola to Annulla, and back, never to the page.
            const focused = () => page.evaluate(() => document.activeElement.id);
            await page.focus('#list-run');
            await page.keyboard.press('Enter');
            await page.waitForFunction(() => window.writing);
            assert.equal(page.workers().length, 4);
            assert.equal(await focused(), 'list-cancel');
            await page.keyboard.press('Enter');
            await page.waitForFunction(() => !document.getElementById('list-run').disabled);
            assert.equal(await focused(), 'list-run');
            assert.equal(await page.textContent('#list-status'), 'Calcolo annullato.');
            assert.equal(await page.evaluate(() => window.aborted), true);
            for (let i = 0; i < 50 && page.workers().length > 0; ++i) await page.waitForTimeout(20);
            assert.equal(page.workers().length, 0);
            await page.evaluate(() => {
                window.parts = [];
                window.openGate();
            });
            await computeList(page, list);
            assert.equal(await savedHash(page), sha256(expected.out));
        });

        test('a second file while a list runs: refused in words; the run, its name and its result stay', async () => {
            const page = await openAnyPage(session, { hash: '#elenchi', init: [gatedBox, 2] });
            // A first run, offered as a download whose address must go with the next run.
            await computeList(page, sample);
            assert.equal(await page.evaluate(() => window.liveUrls.size), 1);
            await page.evaluate(() => { window.useBox = true; });
            await page.setInputFiles('#list-file', list);
            await page.click('#list-run');
            await page.waitForFunction(() => /in corso/.test(document.getElementById('list-status').textContent));
            await page.evaluate(() => {
                const transfer = new DataTransfer();
                transfer.items.add(new File(['nome;cognome\n'], 'secondo.csv'));
                document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
            });
            assert.match(await page.textContent('#list-error'), /È in corso il calcolo di righe-doppie\.csv: .*secondo\.csv/);
            assert.equal(await page.textContent('#list-status'), 'Calcolo di righe-doppie.csv in corso…');
            assert.equal(await page.evaluate(() => window.liveUrls.size), 0);
            await page.evaluate(() => window.openGate());
            await page.waitForFunction(() => !document.getElementById('list-run').disabled);
            assert.match(await page.textContent('#list-status'), /^Elenco calcolato in [\d.]+ s e salvato in righe-doppie-tributello\.csv: \d+ righe rifiutate\.$/);
            assert.equal(await page.isVisible('#list-error'), false);
            assert.equal(await page.$eval('#list-file', (input) => input.files[0].name), 'righe-doppie.csv');
            assert.equal(await savedHash(page), sha256(expected.out));
        });
    });

    test('the list\'s own numbers tell its separator; the page\'s choice serves where they tell nothing', async () => {
        const page = await openPage(session, { hash: '#elenchi' });
        await page.evaluate(() => {
            window.hints = [];
            document.getElementById('elenchi').addEventListener('separator-hint', ({ detail }) => window.hints.push(detail.separator));
        });
        // Decimal points, with "virgola" chosen: read with the point, and said so.
        const dotted = path.join(work, 'punti.csv');
        fs.writeFileSync(dotted, fs.readFileSync(sample, 'utf8').replace(/(\d),(\d)/g, '$1.$2'));
        await computeList(page, dotted);
        assert.match(await page.textContent('#list-status'), /tutte le righe accettate\. I numeri dell'elenco sono scritti con il punto/);
        assert.deepEqual(await download(page), native(dotted, ['--date', '2006-05-15', '--output-encoding', 'utf-8']).out);
        // Numbers that read two ways ("4,750"): nothing is guessed; the person says which.
        const ambiguous = path.join(work, 'ambiguo.csv');
        fs.writeFileSync(ambiguous, `${kHeader}A;B;C;1000;5;4,750;0;100;12\n`);
        await computeList(page, ambiguous, { separator: '.' });
        assert.match(await page.textContent('#list-error'), /"4,750" alla riga 2 può essere letto in due modi\): sceglierlo qui sotto$/);
        assert.equal(await page.isVisible('#list-choose'), true);
        assert.equal(await page.isVisible('#list-download-box'), false);
        await page.click('#list-choose-comma');
        await page.waitForFunction(() => /calcolato/.test(document.getElementById('list-status').textContent));
        assert.match(await page.textContent('#list-status'), /tutte le righe accettate\. Letto con la virgola come separatore decimale\./);
        assert.equal(await page.isVisible('#list-choose'), false);
        assert.deepEqual(await download(page), native(ambiguous, ['--decimal', ',', '--date', '2006-05-15']).out);
        // Whole numbers for 2 MiB, then decimal points in most rows, with "virgola" chosen: most
        // rows are no number, and the section is told the other separator.
        const late = path.join(work, 'tardi.csv');
        fs.writeFileSync(late, kHeader + 'A;B;C;1000;5;7;0;100;12\n'.repeat(100000) + 'A;B;C;1000.50;5;7;0;100;12\n'.repeat(120000));
        await computeList(page, late);
        assert.match(await page.textContent('#list-status'), /120000 righe rifiutate/);
        assert.deepEqual(await page.evaluate(() => window.hints), ['.']);
        // Whole numbers for 2 MiB, then "12.345", which reads two ways: its row is refused and
        // the person is asked; read with the comma, "1.5" after it says otherwise, and the
        // status names its line.
        const untold = path.join(work, 'non-detto.csv');
        fs.writeFileSync(untold, kHeader + 'A;B;C;1000;5;7;0;100;12\n'.repeat(100000) + 'A;B;C;12.345;5;7;0;100;12\nA;B;C;1.5;5;7;0;100;12\n');
        await computeList(page, untold);
        assert.match(await page.textContent('#list-status'), /: 2 righe rifiutate\.$/);
        assert.match(await page.textContent('#list-refused'), /"12\.345" può essere letto in due modi e l'elenco non dice quale sia il separatore decimale: sceglierlo qui sotto/);
        assert.equal(await page.isVisible('#list-choose'), true);
        await page.click('#list-choose-comma');
        await page.waitForFunction(() => /calcolato/.test(document.getElementById('list-status').textContent));
        assert.match(await page.textContent('#list-status'),
            /: 1 riga rifiutata\. Letto con la virgola come separatore decimale, come scelto, ma alla riga 100003 un numero è scritto con il punto\.$/);
        assert.equal(await page.isVisible('#list-choose'), false);
        assert.deepEqual(await download(page), native(untold, ['--decimal', ',', '--date', '2006-05-15']).out);
    });

    // The rarer blocks on many workers: a record too long to read among others, and a quote left
    // open after many blocks, which ends the run once the blocks before it are written.
    const long = 'nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi;nota\n';
    const rowsFrom = (from, to) => Array.from({ length: to - from }, (_, i) => `NOME;COGNOME;CF${from + i};1000,50;5;7;103,29;100;12;riga\n`).join('');
    const rare = [
        { name: 'a record over 1 MiB among others', list: long + rowsFrom(0, 9000) + `A;B;C;1;2;3;4;5;6;${'x'.repeat(1.2 * 2 ** 20)}\n` + rowsFrom(9000, 12000), done: /: 1 riga rifiutata\./ },
        { name: 'a quote that stays open past 1 MiB after many blocks', list: long + rowsFrom(0, 20000) + `A;B;C;1;2;3;4;5;6;"${'y'.repeat(2 ** 21)}`, error: /:20002: virgolette aperte qui e non chiuse entro 1 MiB/ },
    ];
    for (const c of rare) {
        test(`${c.name}, on 3 workers: as the native tool`, async () => {
            const file = path.join(work, 'raro.csv');
            fs.writeFileSync(file, c.list);
            const page = await openPage(session, { hash: '#elenchi' }, { workers: 3 });
            await computeList(page, file);
            const expected = native(file, ['--decimal', ',', '--date', '2006-05-15']);
            if (c.error) {
                assert.equal(expected.status, 2);
                assert.match(await page.textContent('#list-error'), c.error);
                assert.equal(await page.isVisible('#list-download-box'), false);
            } else {
                assert.match(await page.textContent('#list-status'), c.done);
                assert.ok((await download(page)).equals(expected.out));
                const prefix = `tributello-batch: ${file}:`;
                const named = expected.err.split('\n').filter((line) => line.startsWith(prefix))
                    .map((line) => /^(\d+)(?::\d+)?: (.*)$/.exec(line.slice(prefix.length))).filter(Boolean).map((m) => m.slice(1, 3));
                assert.deepEqual(await refusedRows(page), named);
            }
        });
    }

    test('a result over the download limit: the limit in words, no download, no success', async () => {
        const page = await openPage(session, { hash: '#elenchi' }, { downloadLimit: 64 << 10, workers: 2 });
        const list = path.join(work, 'oltre.csv');
        fs.writeFileSync(list, spawnSync(path.join(nativeBuild, 'tests', 'batch', 'make_batch_list'), ['5000']).stdout);
        await computeList(page, list);
        assert.match(await page.textContent('#list-error'), /^Il risultato supera 64 KiB, il massimo che questo browser può offrire da scaricare/);
        assert.equal(await page.textContent('#list-status'), 'Elenco non calcolato.');
        assert.equal(await page.isVisible('#list-download-box'), false);
        // Within the limit the same page computes and offers the file.
        await computeList(page, sample);
        assert.equal(await page.isVisible('#list-download-box'), true);
        assert.equal(await page.isVisible('#list-error'), false);
    });
});
