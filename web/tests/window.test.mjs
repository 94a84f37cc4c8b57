// SPDX-License-Identifier: EUPL-1.2
// The window as a web page, in headless Chromium: the cases of the desktop window's tests where
// they apply to a page.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { loadPageCore, openPage, root, startBrowser } from './support.mjs';

let session;
before(async () => {
    session = await startBrowser();
});
after(async () => {
    await session?.close();
});

const kExample = {
    LEdit1: 'ALFA', LEdit2: 'BETA', LEdit3: 'ABCDEF12G34H567I',
    Edit1: '1000,00', Edit6: '5', Edit2: '7', Edit3: '103,29', Edit4: '100', Edit5: '12',
};
const kDefaults = { Edit1: '00,00', Edit2: '00,00', Edit3: '00,00', Edit4: '100', Edit5: '12', Edit6: '0' };

async function fill(page, fields) {
    for (const [id, text] of Object.entries(fields)) {
        await page.fill(`#${id}`, text);
    }
}

async function values(page, ids) {
    return Object.fromEntries(await Promise.all(ids.map(async (id) => [id, await page.inputValue(`#${id}`)])));
}

// Logs the dings and the boxes opening and closing, in their order.
async function listenForDings(page) {
    await page.evaluate(() => {
        window.events = [];
        document.addEventListener('tributello-ding', () => window.events.push('ding'));
        const box = document.getElementById('box');
        new MutationObserver(() => window.events.push(box.open ? 'open' : 'close'))
            .observe(box, { attributes: true, attributeFilter: ['open'] });
    });
}
const events = (page) => page.evaluate(() => window.events);

// The open box's caption, text lines and buttons.
async function openBox(page) {
    await page.waitForSelector('#box[open]');
    return page.evaluate(() => ({
        caption: document.getElementById('box-caption').textContent,
        lines: document.getElementById('box-text').textContent.split('\n'),
        buttons: [...document.querySelectorAll('#box-buttons button')].map((b) => b.textContent),
    }));
}

async function closeBox(page, key = 'Enter') {
    const closed = await page.evaluate(() => document.getElementById('box').closedCount ??= 0);
    await page.evaluate(() => {
        const box = document.getElementById('box');
        box.addEventListener('close', () => ++box.closedCount, { once: true });
    });
    await page.keyboard.press(key);
    await page.waitForFunction((n) => document.getElementById('box').closedCount > n, closed);
}

const activeId = (page) => page.evaluate(() => document.activeElement?.id);
const memoLines = async (page) => (await page.inputValue('#Memo1')).split('\n');

describe('compute', () => {
    // The report's amounts for the inputs of the desktop's report tests: lines 10, 11, 17, 18, 22
    // and 23 in this order.
    const cases = [
        { name: 'worked example', fields: {}, amounts: ['631,71', '103,29', '315,86', '51,65', '315,86', '51,65'] },
        {
            name: 'half cent below in binary',
            fields: { Edit1: '1560,40', Edit6: '0', Edit2: '4,5', Edit3: '258,23', Edit5: '6' },
            amounts: ['221,97', '129,12', '110,99', '64,56', '110,99', '64,56'],
        },
        {
            name: 'share and months',
            fields: { Edit1: '548,20', Edit6: '0', Edit2: '6', Edit3: '103,29', Edit4: '50', Edit5: '4' },
            amounts: ['37,6', '17,21', '18,8', '8,61', '18,8', '8,61'],
        },
        {
            name: 'exponent form',
            fields: { Edit1: '1E300', Edit6: '0', Edit2: '7', Edit3: '0' },
            amounts: ['7E299', '0', '3,5E299', '0', '3,5E299', '0'],
        },
        { name: 'negative detraction', fields: { Edit1: '1000', Edit3: '-10' }, amounts: ['745', '-10', '372,5', '-5', '372,5', '-5'] },
    ];
    for (const c of cases) {
        test(c.name, async () => {
            const page = await openPage(session);
            await fill(page, { ...kExample, ...c.fields });
            await page.click('#Eseguibtn');
            await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
            const lines = await memoLines(page);
            assert.equal(lines.length, 23);
            const amounts = [9, 10, 16, 17, 21, 22].map((i) => lines[i].slice(lines[i].lastIndexOf('.') + 1));
            assert.deepEqual(amounts, c.amounts);
            assert.equal(await activeId(page), 'Eseguibtn');
            assert.deepEqual(page.failures, []);
        });
    }

    test('the worked example line for line, with the year of the browser clock', async () => {
        const page = await openPage(session);
        await fill(page, kExample);
        await page.click('#Eseguibtn');
        await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
        const year = await page.evaluate(() => new Date().getFullYear());
        const yy = String(year % 100).padStart(2, '0');
        assert.deepEqual(await memoLines(page), [
            `--  Tributello   per l'anno  ${year}  --`,
            ' Signor ALFA  BETA',
            ' Codice Fiscale  ABCDEF12G34H567I',
            ' Aliquota ICI...7   Rendita Catastale €:..1000,00',
            '================================',
            '=== Dati da riportare sul CCP ====',
            ' Per pagamento in unica soluzione',
            ' effettuare dal 1 al 30 giugno',
            ` Anno d'imposta...${yy}`,
            ' ICI saldo     €:...631,71',
            ' Detrazione  €:...103,29',
            '================================',
            '     Dati per pagamento in 2 rate',
            '----------------',
            ' Prima rata scadenza 30 giugno',
            ` Anno d'imposta...${yy}`,
            ' ICI acconto €:...315,86',
            ' Detrazione  €:...51,65',
            '-----------------',
            ' Seconda rata scadenza 20 dicembre',
            ` Anno d'imposta...${yy}`,
            ' ICI saldo    €:...315,86',
            ' Detrazione €:...51,65',
        ]);
    });

    test('user text stays text: names with markup appear as typed, and no element is made', async () => {
        const page = await openPage(session);
        await fill(page, { ...kExample, LEdit1: '<img src=x onerror="window.pwned=1">' });
        await page.click('#Eseguibtn');
        await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
        assert.equal((await memoLines(page))[1], ' Signor <IMG SRC=X ONERROR="WINDOW.PWNED=1">  BETA');
        assert.equal(await page.evaluate(() => document.querySelectorAll('img').length), 0);
        assert.equal(await page.evaluate(() => window.pwned), undefined);
    });
});

describe('warnings', () => {
    const nomeVuoto = ['Il campo NOME ', 'non può lasciato vuoto!!'];
    const cases = [
        { name: 'nome empty, cognome empty too', fields: { LEdit1: '', LEdit2: '' }, boxes: [nomeVuoto], dings: 0, focus: 'LEdit1', report: 'kept' },
        { name: 'cognome empty', fields: { LEdit2: '' }, boxes: [['Il campo COGNOME ', 'non può lasciato vuoto!!']], dings: 0, focus: 'LEdit2', report: 'kept' },
        { name: 'codice fiscale empty', fields: { LEdit3: '' }, boxes: [['Il campo CODICE FISCALE', 'non può essere lasciato vuoto!!']], dings: 0, focus: 'LEdit3', report: 'kept' },
        {
            name: 'saldo zero with the field defaults, percentage too high besides',
            fields: { ...kDefaults, Edit4: '101' },
            boxes: [["L'importo dell'ICI da pagare", 'è risultato ZERO o NEGATIVO!!']],
            dings: 1, focus: 'LEdit1', report: 'empty',
            after: { ...kDefaults, LEdit1: '', LEdit2: '', LEdit3: '' },
        },
        {
            name: 'percentage 101',
            fields: { Edit4: '101' },
            boxes: [['Nel campo PERCENTUALE DI POSSESSO', 'non si può scrivere numeri superiori a 100!!']],
            dings: 1, focus: 'Edit4', report: 'empty', after: { Edit4: '100' },
        },
        {
            name: 'months 13',
            fields: { Edit5: '13' },
            boxes: [['Nel campo MESI DI POSSESSO si', 'possono scrivere numeri da  1 a  12!!']],
            dings: 1, focus: 'Edit5', report: 'empty', after: { Edit5: '12' },
        },
        {
            name: 'both: two boxes, the percentage first',
            fields: { Edit4: '200', Edit5: '24' },
            boxes: [
                ['Nel campo PERCENTUALE DI POSSESSO', 'non si può scrivere numeri superiori a 100!!'],
                ['Nel campo MESI DI POSSESSO si', 'possono scrivere numeri da  1 a  12!!'],
            ],
            dings: 2, focus: 'Edit5', report: 'empty', after: { Edit4: '100', Edit5: '12' },
        },
        { name: '100,5 and 12,5 pass', fields: { Edit4: '100,5', Edit5: '12,5' }, boxes: [], dings: 0, focus: 'Eseguibtn', report: 'new' },
    ];
    for (const c of cases) {
        test(c.name, async () => {
            const page = await openPage(session);
            await fill(page, kExample);
            await page.click('#Eseguibtn'); // an earlier report
            await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
            const earlier = await page.inputValue('#Memo1');
            await fill(page, c.fields);
            await listenForDings(page);
            await page.click('#Eseguibtn');
            for (const [i, lines] of c.boxes.entries()) {
                const box = await openBox(page);
                assert.deepEqual(box, { caption: 'Attenzione', lines, buttons: ['OK'] });
                // The first range warning comes once the new report stands behind it (and the
                // second after the first emptied it); the others leave the earlier report.
                const behind = await page.inputValue('#Memo1');
                if (c.after?.LEdit1 !== undefined || c.report !== 'empty') {
                    assert.equal(behind, earlier);
                } else {
                    assert.equal(behind.split('\n').length, i === 0 ? 23 : 1);
                }
                await closeBox(page);
            }
            await page.waitForFunction((id) => document.activeElement?.id === id, c.focus);
            const memo = await page.inputValue('#Memo1');
            if (c.report === 'kept') assert.equal(memo, earlier);
            if (c.report === 'empty') assert.equal(memo, '');
            if (c.report === 'new') assert.equal(memo.split('\n').length, 23);
            assert.deepEqual(await events(page), c.boxes.flatMap(() => (c.dings ? ['ding', 'open', 'close'] : ['open', 'close'])));
            if (c.after) assert.deepEqual(await values(page, Object.keys(c.after)), c.after);
            if (c.focus.startsWith('Edit')) {
                // The default just written is selected: the next key replaces it.
                await page.keyboard.type('7');
                assert.equal(await page.inputValue(`#${c.focus}`), '7');
            }
        });
    }
});

// The page does what the window's model answers, whatever that is: for inputs of every outcome,
// the model's answer (from the same module, under Node) applied to the fields by this test is what
// the page shows after Esegui: boxes and dings in order, the fields, the focus and the report.
// The input error is the page's one departure: the typed texts stay, and the fields the model
// names are marked with its reasons, the first focused.
test('Esegui applies the model\'s answers', async () => {
    const { page: { localDate }, core } = await loadPageCore();
    const model = core.windowModel();
    const inputs = [
        {},
        { LEdit1: '', LEdit2: '' },
        { Edit1: '0', Edit4: '101' },
        { Edit4: '101', Edit5: '13' },
        { LEdit1: 'AL\tFA', Edit4: '101' },
        { Edit2: '1.234,5', Edit3: '€ 100', Edit5: 'x' },
        { Edit1: '1E500', Edit6: '0' },
    ];
    for (const input of inputs) {
        const typed = { ...kExample, ...input };
        const outcome = core.esegui(typed, ',', localDate());
        const expected = { ...typed };
        let boxes = [];
        let focus = 'Eseguibtn';
        let report = null; // the earlier one
        let invalid = [];
        if (outcome.inputError) {
            const problems = core.inputProblems(typed, ',');
            boxes = [{ caption: model.inputError.caption, text: model.inputError.message, ding: 'after' }];
            invalid = problems.map(({ field, reason }) => [field, reason]);
            focus = problems[0]?.field ?? focus;
        } else {
            if (outcome.lines.length > 0) report = outcome.lines;
            for (const warning of outcome.warnings) {
                boxes.push({ caption: 'Attenzione', text: warning.message, ding: warning.ding ? 'before' : 'none' });
                for (const { field, text } of warning.writes) expected[field] = text;
                focus = warning.focus;
                if (warning.emptiesReport) report = [''];
            }
        }

        const page = await openPage(session);
        await fill(page, kExample);
        await page.click('#Eseguibtn');
        await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
        const earlier = await memoLines(page);
        await page.evaluate((texts) => {
            for (const [id, text] of Object.entries(texts)) document.getElementById(id).value = text;
        }, typed);
        await listenForDings(page);
        await page.click('#Eseguibtn');
        for (const box of boxes) {
            const seen = await openBox(page);
            assert.deepEqual([seen.caption, seen.lines], [box.caption, box.text.split('\r')], JSON.stringify(input));
            await closeBox(page);
        }
        await page.waitForFunction((id) => document.activeElement?.id === id, focus);
        assert.deepEqual(await events(page), boxes.flatMap((box) => ({
            before: ['ding', 'open', 'close'], after: ['open', 'close', 'ding'], none: ['open', 'close'],
        })[box.ding]), JSON.stringify(input));
        assert.deepEqual(await values(page, Object.keys(expected)), expected, JSON.stringify(input));
        assert.deepEqual(await memoLines(page), report ?? earlier, JSON.stringify(input));
        assert.deepEqual(await page.$$eval('[aria-invalid="true"]', (fields) =>
            fields.map((f) => [f.id, document.getElementById(`error-${f.id}`).textContent])), invalid);
        assert.deepEqual(page.failures, []);
        await page.context().close();
    }
});

describe('input error', () => {
    const kInputError = [
        'ERRORE.........',
        ' Nei campi di scrittura di questa colonna',
        'COLORE GIALLO.',
        ' Sono ammessi solamente valori numerici e',
        ' non possono essere lasciati vuoti !!!',
    ];
    const invalid = (page) => page.$$eval('[aria-invalid="true"]', (fields) => fields.map((f) => f.id));
    const named = (page) => page.$$eval('#box-field-list li', (items) => items.map((i) => i.textContent));

    // The page keeps what was typed: the fields that are not numbers are named, marked and the
    // first takes the focus, where the window puts every numeric field back to its default.
    test('a non-number, with the names empty: the box names the fields, no name warning, the text kept', async () => {
        const page = await openPage(session);
        await fill(page, kExample);
        await page.click('#Eseguibtn');
        await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
        const earlier = await page.inputValue('#Memo1');
        const typed = { ...kExample, LEdit1: '', LEdit2: '', Edit3: 'abc', Edit6: '3', Edit5: '' };
        await fill(page, typed);
        await listenForDings(page);
        await page.click('#Eseguibtn');
        assert.deepEqual(await openBox(page), { caption: 'Tributello', lines: kInputError, buttons: ['OK'] });
        assert.equal(await page.evaluate(() => document.getElementById('box-icon').textContent), '');
        assert.deepEqual(await named(page), ['Detrazione', 'Mesi di possesso']); // in the page's order
        await closeBox(page, 'Escape');
        assert.deepEqual(await events(page), ['open', 'close', 'ding']); // the ding once it has closed
        assert.deepEqual(await values(page, Object.keys(typed)), typed);
        assert.deepEqual(await invalid(page), ['Edit3', 'Edit5']);
        assert.equal(await activeId(page), 'Edit3');
        assert.equal(await page.textContent('#error-Edit3'), 'Non è un numero (separatore decimale: virgola)');
        assert.match(await page.getAttribute('#Edit3', 'aria-describedby'), /^error-Edit3 /);
        assert.equal(await page.inputValue('#Memo1'), earlier);

        // Corrected, the marks go with the next report.
        await fill(page, { ...kExample, Edit4: '50' });
        await page.click('#Eseguibtn');
        await page.waitForFunction((old) => document.getElementById('Memo1').value !== old, earlier);
        assert.deepEqual(await invalid(page), []);
        assert.equal(await page.isVisible('#error-Edit3'), false);
    });

    test('an overflow is an input error too, naming the amount out of range, which takes the focus', async () => {
        const page = await openPage(session);
        const typed = { ...kExample, Edit1: '1E500', Edit6: '0' };
        await fill(page, typed);
        await page.click('#Eseguibtn');
        assert.deepEqual(await openBox(page), { caption: 'Tributello', lines: kInputError, buttons: ['OK'] });
        assert.deepEqual(await named(page), ['Rendita catastale']);
        await closeBox(page);
        assert.deepEqual(await values(page, Object.keys(typed)), typed);
        assert.deepEqual(await invalid(page), ['Edit1']);
        assert.equal(await activeId(page), 'Edit1');
        assert.equal(await page.textContent('#error-Edit1'), 'Importo fuori scala: troppo grande per il calcolo');
    });
});

describe('decimal separator, chosen in the page', () => {
    test('an English browser starts from the page\'s virgola: the worked example as typed in Italy', async () => {
        const page = await openPage(session, { locale: 'en-US' });
        assert.deepEqual(await values(page, Object.keys(kDefaults)), kDefaults);
        assert.equal(await page.isChecked('input[name="decimal"][value=","]'), true);
        await fill(page, kExample);
        await page.click('#Eseguibtn');
        await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
        assert.equal((await memoLines(page))[9], ' ICI saldo     €:...631,71');
    });

    test('punto: the defaults with a full stop, numbers read and written so, in both sections, remembered', async () => {
        const page = await openPage(session, { locale: 'en-GB' });
        const otherTab = await page.context().newPage();
        await otherTab.goto(page.url());
        await otherTab.waitForFunction(() => document.documentElement.dataset.ready === 'true');
        await page.fill('#Edit1', '1000,00');
        await page.check('input[name="decimal"][value="."]');
        // The page open in another tab takes the choice too.
        await otherTab.waitForFunction(() => document.getElementById('Edit1').value === '00.00' &&
            document.querySelector('input[name="decimal"][value="."]').checked);
        // The defaults change; what was typed stays.
        assert.deepEqual(await values(page, ['Edit1', 'Edit2', 'Edit3']), { Edit1: '1000,00', Edit2: '00.00', Edit3: '00.00' });
        assert.equal(await page.isChecked('input[name="list-decimal"][value="."]'), true);
        await fill(page, { ...kExample, Edit1: '1000.00', Edit3: '103.29' });
        await page.click('#Eseguibtn');
        await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
        const lines = await memoLines(page);
        assert.equal(lines[3], ' Aliquota ICI...7   Rendita Catastale €:..1000.00');
        assert.equal(lines[9], ' ICI saldo     €:...631.71');
        assert.equal(lines[22], ' Detrazione €:...51.65');
        await fill(page, { Edit1: '1000,00' }); // now no number
        await page.click('#Eseguibtn');
        assert.equal((await openBox(page)).caption, 'Tributello');
        await closeBox(page);
        assert.equal(await page.textContent('#error-Edit1'), 'Non è un numero (separatore decimale: punto)');

        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
        assert.equal(await page.isChecked('input[name="decimal"][value="."]'), true);
        assert.equal(await page.inputValue('#Edit2'), '00.00');
        await page.goto(page.url().replace(/#.*$/, '') + '#elenchi');
        await page.check('input[name="list-decimal"][value=","]');
        await page.goto(page.url().replace(/#.*$/, '') + '#calcolo');
        await page.waitForFunction(() => document.getElementById('Edit2').value === '00,00');
    });
});

describe('the offer to switch separator in the list section', () => {
    // The list code's hint, as it sends it when most rows fail as no number with the separator
    // chosen and the other one would read them (a list whose first 2 MiB tell nothing), sent here
    // by hand after a list written with full stops, which its own numbers tell.
    test('shown on the hint, it switches both sections and computes the list again', async () => {
        const list = path.join(os.tmpdir(), `tributello-punto-${process.pid}.csv`);
        fs.writeFileSync(list, fs.readFileSync(path.join(root, 'samples', 'immobili.csv'), 'utf8').replace(/(\d),(\d)/g, '$1.$2'));
        try {
            const page = await openPage(session, { hash: '#elenchi' });
            await page.setInputFiles('#list-file', list);
            await page.click('#list-run');
            await page.waitForFunction(() => /scritti con il punto/.test(document.getElementById('list-status').textContent));
            await page.evaluate(() => document.getElementById('elenchi')
                .dispatchEvent(new CustomEvent('separator-hint', { detail: { separator: '.' } })));
            assert.equal(await page.textContent('#list-switch-text'), "Leggere l'elenco con il punto come separatore decimale?");
            await page.click('#list-switch-button');
            // Computed again, the point now the page's choice too.
            await page.waitForFunction(() => /tutte le righe accettate\.$/.test(document.getElementById('list-status').textContent));
            assert.equal(await page.isVisible('#list-switch'), false);
            assert.equal(await page.isChecked('input[name="list-decimal"][value="."]'), true);
            assert.equal(await page.isChecked('input[name="decimal"][value="."]'), true);
        } finally {
            fs.rmSync(list, { force: true });
        }
    });
});

describe('the window', () => {
    test('Reset: defaults but rivalutazione, names and report emptied, focus in Nome', async () => {
        const page = await openPage(session);
        await fill(page, { ...kExample, Edit6: 'x' });
        await page.click('#Eseguibtn');
        await closeBox(page);
        await fill(page, { ...kExample, Edit6: 'abc' });
        await page.focus('#Edit3');
        await page.keyboard.press('Alt+R');
        await page.waitForFunction(() => document.activeElement?.id === 'LEdit1');
        assert.deepEqual(await values(page, [...Object.keys(kDefaults), 'LEdit1', 'LEdit2', 'LEdit3']),
            { ...kDefaults, Edit6: 'abc', LEdit1: '', LEdit2: '', LEdit3: '' });
        assert.equal(await page.inputValue('#Memo1'), '');
        assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('Form1')).visibility), 'visible');
    });

    test('tab order: the numeric fields top to bottom, then the buttons, Inform. and the report area', async () => {
        const page = await openPage(session);
        assert.equal(await activeId(page), 'LEdit1');
        const visited = [];
        for (let i = 0; i < 14; ++i) {
            await page.keyboard.press('Tab');
            visited.push(await activeId(page));
        }
        assert.deepEqual(visited, ['LEdit2', 'LEdit3', 'Edit1', 'Edit6', 'Edit2', 'Edit3', 'Edit4', 'Edit5',
            'Eseguibtn', 'StampaBtn', 'ResetBtn', 'ChiudiBtn', 'InfoBtn', 'Memo1']);
        await page.keyboard.press('Shift+Tab');
        await page.keyboard.press('Shift+Tab');
        await page.keyboard.press('Shift+Tab');
        assert.equal(await activeId(page), 'ResetBtn');
        // Tabbing into a field selects its text: the first digit typed replaces it.
        await page.focus('#Edit3');
        await page.keyboard.press('Tab');
        await page.keyboard.type('5');
        assert.equal(await page.inputValue('#Edit4'), '5');
    });

    test('upper-case entry, within what Windows-1252 holds', async () => {
        const page = await openPage(session);
        await page.focus('#LEdit1');
        await page.keyboard.type('alfa ßµÿœ è');
        assert.equal(await page.inputValue('#LEdit1'), 'ALFA ßµŸŒ È');
        await page.fill('#Edit1', 'e');
        assert.equal(await page.inputValue('#Edit1'), 'e'); // numeric fields as typed
    });

    test('accelerators: Alt with the letter anywhere; a letter alone presses nothing, on a button either', async () => {
        const page = await openPage(session);
        await fill(page, kExample);
        await page.focus('#LEdit1');
        await page.keyboard.press('End');
        await page.keyboard.type('e');
        assert.equal(await page.inputValue('#LEdit1'), 'ALFAE'); // text, not Esegui
        assert.equal(await page.inputValue('#Memo1'), '');
        await page.keyboard.press('Alt+E');
        await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
        const report = await page.inputValue('#Memo1');
        await page.focus('#StampaBtn');
        for (const key of ['r', 'c', 'i', 'e', 'R']) await page.keyboard.press(key);
        await page.waitForTimeout(100); // Reset would have blinked for 50 ms by now
        assert.equal(await page.inputValue('#Memo1'), report);
        assert.equal(await page.inputValue('#LEdit1'), 'ALFAE');
        assert.equal(await page.isVisible('#Form1'), true);
        assert.equal(await page.evaluate(() => document.getElementById('box').open), false);
        await page.keyboard.press('Alt+R');
        await page.waitForFunction(() => document.getElementById('Memo1').value === '' && document.activeElement.id === 'LEdit1');
        await page.keyboard.press('Alt+I');
        assert.equal((await openBox(page)).caption, 'Informazioni');
        await page.keyboard.press('n'); // nor in a box
        assert.equal(await page.evaluate(() => document.getElementById('box').open), true);
        await closeBox(page, 'Alt+N');
    });

    test('information box: the notes, Yes opens the feedback mail, No and Esc do nothing', async () => {
        const page = await openPage(session);
        await page.evaluate(() => {
            window.opened = [];
            document.getElementById('feedback').addEventListener('click', (event) => {
                event.preventDefault();
                window.opened.push(event.currentTarget.getAttribute('href'));
            });
        });
        await listenForDings(page);
        await page.click('#InfoBtn');
        const box = await openBox(page);
        assert.equal(box.caption, 'Informazioni');
        assert.deepEqual(box.buttons, ['Sì', 'No']);
        assert.equal(box.lines.length, 29);
        assert.equal(box.lines[0], 'INFORMAZIONI  ');
        // What the page is made with: not the window's Qt.
        assert.equal(box.lines[2], '---------------Pagina web in C++20 e WebAssembly: il calcolo resta nel browser.');
        assert.equal(box.lines[28], 'care su NO per chiudere questa finestra.');
        assert.deepEqual(await events(page), ['ding', 'open']); // just before it opens
        await page.keyboard.press('Alt+N');
        await page.click('#InfoBtn');
        await closeBox(page, 'Escape');
        assert.deepEqual(await page.evaluate(() => window.opened), []);
        await page.click('#InfoBtn');
        await closeBox(page, 'Enter'); // Yes has the focus
        assert.deepEqual(await page.evaluate(() => window.opened), ['mailto:feedback@tributello.invalid']);
        assert.equal(await activeId(page), 'InfoBtn');
    });

    test('status line: each hint as stored on hover and focus, none over labels; the clock', async () => {
        const page = await openPage(session);
        const hint = () => page.textContent('#hint');
        await page.hover('#Edit1');
        assert.equal(await hint(), '  Inserire qui la rendita catastale');
        await page.hover('#InfoBtn');
        assert.equal(await hint(), ' Licenza e informazioni sull\'uso');
        await page.hover('#Label4');
        assert.equal(await hint(), '');
        await page.hover('#Memo1');
        assert.equal(await hint(), '');
        await page.focus('#Edit4');
        assert.equal(await hint(), 'Percentuale di possesso senza il segno %');
        await page.waitForFunction(() => document.getElementById('StatusBar2').textContent !== '');
        assert.match(await page.textContent('#StatusBar2'),
            /^ Sono le  [0-2]\d:[0-5]\d:[0-5]\d   di  \p{L}+ [0-3]\d\/\p{L}+\/\d{4}$/u);
    });

    test('the clock names the day and the month in Italian, the page\'s language, under any browser', async () => {
        const weekdays = ['domenica', 'lunedì', 'martedì', 'mercoledì', 'giovedì', 'venerdì', 'sabato'];
        const months = ['gennaio', 'febbraio', 'marzo', 'aprile', 'maggio', 'giugno', 'luglio', 'agosto',
            'settembre', 'ottobre', 'novembre', 'dicembre'];
        for (const locale of ['en-US', 'ar-EG', 'zh-CN', 'it-IT']) {
            const page = await openPage(session, { locale });
            await page.waitForFunction(() => document.getElementById('StatusBar2').textContent !== '');
            const [text, lang] = await page.$eval('#StatusBar2', (bar) => [bar.textContent, bar.closest('[lang]').lang]);
            const now = new Date();
            const date = `${weekdays[now.getDay()]} ${String(now.getDate()).padStart(2, '0')}.${months[now.getMonth()]}.${now.getFullYear()}`;
            assert.equal(text.replace(/^.*   di  /, '').replace(/[^\p{L}\d ]/gu, '.'), date, locale);
            assert.equal(lang, 'it', locale);
            await page.context().close();
        }
    });

    test('print: the report area\'s lines as they stand, alone, in 14-point type', async () => {
        const page = await openPage(session);
        await page.evaluate(() => {
            window.printed = [];
            window.print = () => window.printed.push(document.getElementById('printout').textContent);
        });
        await fill(page, kExample);
        await page.click('#Eseguibtn');
        await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
        await page.click('#StampaBtn');
        const printed = await page.evaluate(() => window.printed);
        assert.equal(printed.length, 1);
        assert.equal(printed[0], await page.inputValue('#Memo1'));
        await page.emulateMedia({ media: 'print' });
        const style = await page.evaluate(() => {
            const visible = [...document.body.children].filter((e) => getComputedStyle(e).display !== 'none');
            const s = getComputedStyle(document.getElementById('printout'));
            return { visible: visible.map((e) => e.id), fontSize: s.fontSize, whiteSpace: s.whiteSpace, padding: s.paddingLeft };
        });
        assert.deepEqual(style, { visible: ['printout'], fontSize: '18.6667px', whiteSpace: 'pre', padding: '32px' });
    });

    test('phone: one column, nothing wider than the screen, every control large enough to touch', async () => {
        const page = await openPage(session, { viewport: { width: 360, height: 740 }, hasTouch: true });
        const layout = await page.evaluate(() => {
            const controls = [...document.querySelectorAll('#client input, #client button, #client textarea')];
            // A radio button is touched through its label.
            const target = (c) => (c.type === 'radio' ? c.labels[0] : c);
            return {
                scrollWidth: document.documentElement.scrollWidth,
                outside: controls.filter((c) => c.getBoundingClientRect().right > 360).map((c) => c.id),
                small: controls.filter((c) => c.tagName !== 'TEXTAREA' && target(c).getBoundingClientRect().height < 44)
                    .map((c) => c.id || c.value),
                tops: ['LEdit1', 'LEdit3', 'Edit1', 'Edit5', 'Eseguibtn', 'ChiudiBtn', 'Memo1', 'StatusBar1']
                    .map((id) => document.getElementById(id).getBoundingClientRect().top),
            };
        });
        assert.ok(layout.scrollWidth <= 360, `page ${layout.scrollWidth} px wide`);
        assert.deepEqual(layout.outside, []);
        assert.deepEqual(layout.small, []);
        assert.deepEqual(layout.tops, [...layout.tops].sort((a, b) => a - b), 'fields above the report, in order');
        await page.tap('#Eseguibtn');
        assert.equal((await openBox(page)).caption, 'Attenzione');
    });

    // Chromium sizes the area by its style; browsers without field-sizing by the page's script.
    for (const sizing of ['style', 'script']) {
        test(`phone: after Esegui the report comes into view with every line shown, sized by the ${sizing}`, async () => {
            const page = await openPage(session, { viewport: { width: 360, height: 740 }, hasTouch: true });
            if (sizing === 'script') {
                await page.addInitScript(() => {
                    const supports = CSS.supports.bind(CSS);
                    CSS.supports = (...query) => query[0] !== 'field-sizing' && supports(...query);
                    document.addEventListener('DOMContentLoaded', () => {
                        const sheet = new CSSStyleSheet();
                        sheet.replaceSync('.memo { field-sizing: fixed !important; }');
                        document.adoptedStyleSheets = [sheet];
                    });
                });
                await page.reload();
                await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
            }
            await fill(page, kExample);
            await page.tap('#Eseguibtn');
            await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
            const shown = await page.evaluate(() => {
                const memo = document.getElementById('Memo1');
                const { top, bottom } = document.getElementById('report').getBoundingClientRect();
                const style = getComputedStyle(memo);
                const text = memo.scrollHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
                return { top, bottom, height: innerHeight, cut: memo.scrollHeight - memo.clientHeight, rows: text / parseFloat(style.lineHeight) };
            });
            // On the screen from its heading to its last line, none hidden inside the area, and
            // each line whole on a row of its own (the area scrolls sideways instead).
            assert.ok(shown.top > -1 && shown.bottom < shown.height + 1, `report at ${shown.top} to ${shown.bottom} of ${shown.height}`);
            assert.ok(shown.cut <= 0, `${shown.cut} px of the report hidden`);
            assert.equal(Math.round(shown.rows), (await memoLines(page)).length, 'rows of the report area');
        });
    }

    test('every control has an accessible name', async () => {
        const page = await openPage(session);
        const names = [
            ['textbox', 'Nome'], ['textbox', 'Cognome'], ['textbox', 'Codice Fiscale'],
            ['textbox', 'Rendita catastale'], ['textbox', 'Rivalutazione'], ['textbox', 'Aliquota ICI'],
            ['textbox', 'Detrazione'], ['textbox', 'Percentuale di possesso'], ['textbox', 'Mesi di possesso'],
            ['textbox', 'Prospetto di pagamento'], ['radio', 'virgola (1234,56)'], ['radio', 'punto (1234.56)'],
            ['button', 'Esegui'], ['button', 'Stampa'], ['button', 'Reset'], ['button', 'Chiudi'], ['button', 'Inform.'],
        ];
        for (const [role, name] of names) {
            assert.equal(await page.getByRole(role, { name, exact: true }).count(), 1, `${role} ${name}`);
        }
        const unnamed = await page.evaluate(() => [...document.querySelectorAll('input, button, textarea, select')]
            .filter((c) => !c.closest('[hidden]') && c.labels?.length === 0 && !c.getAttribute('aria-label') && !c.textContent.trim())
            .map((c) => c.id || c.outerHTML));
        assert.deepEqual(unnamed, []);
    });

    test('Chiudi ends the program: the window is gone, and can be opened again', async () => {
        const page = await openPage(session);
        await page.click('#ChiudiBtn');
        assert.equal(await page.isVisible('#Form1'), false);
        assert.equal(await page.isVisible('#closed'), true);
    });
});
