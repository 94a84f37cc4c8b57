// SPDX-License-Identifier: EUPL-1.2
// The page for people who use a keyboard, a screen reader, larger spacing or a phone, in headless
// Chromium: axe-core on every state of both sections, and what axe cannot see (shortcuts, the
// report by keyboard, the focus ring, WCAG's text-spacing overrides, the section tabs' size).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { assertNoViolations, openPage, root, startBrowser } from './support.mjs';

const sample = path.join(root, 'samples', 'immobili.csv');

let session;
let work;
before(async () => {
    session = await startBrowser();
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'tributello-a11y-'));
});
after(async () => {
    await session?.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
});

const kWide = { width: 1280, height: 800 };
const kPhone = { width: 360, height: 740 };
const kExample = {
    LEdit1: 'ALFA', LEdit2: 'BETA', LEdit3: 'ABCDEF12G34H567I',
    Edit1: '1000,00', Edit6: '5', Edit2: '7', Edit3: '103,29', Edit4: '100', Edit5: '12',
};

async function fill(page, fields) {
    for (const [id, text] of Object.entries(fields)) await page.fill(`#${id}`, text);
}

async function report(page, fields = kExample) {
    await fill(page, fields);
    await page.click('#Eseguibtn');
    await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
}

async function openBox(page) {
    await page.waitForSelector('#box[open]');
    return page.textContent('#box-caption');
}

async function closeBox(page) {
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('box').open);
}

describe('axe-core on every state', () => {
    test('Calcolo: empty, after a report, each warning, the input error, the information box, after Chiudi', async () => {
        const page = await openPage(session, { viewport: kWide });
        await assertNoViolations(page, 'the empty page');
        await report(page);
        await assertNoViolations(page, 'a report');

        const warnings = [
            ['nome', { LEdit1: '' }], ['cognome', { LEdit2: '' }], ['codice fiscale', { LEdit3: '' }],
            ['saldo', { Edit1: '0' }], ['percentuale', { Edit4: '101' }], ['mesi', { Edit5: '13' }],
        ];
        for (const [name, fields] of warnings) {
            await fill(page, { ...kExample, ...fields });
            await page.click('#Eseguibtn');
            assert.equal(await openBox(page), 'Attenzione');
            await assertNoViolations(page, `the warning of ${name}`);
            await closeBox(page);
        }

        await fill(page, { ...kExample, Edit1: 'mille', Edit5: '' });
        await page.click('#Eseguibtn');
        assert.equal(await openBox(page), 'Tributello');
        await assertNoViolations(page, 'the input-error box');
        await closeBox(page);
        await assertNoViolations(page, 'the fields marked invalid');

        await page.click('#InfoBtn');
        assert.equal(await openBox(page), 'Informazioni');
        await assertNoViolations(page, 'the information box');
        await closeBox(page);

        await page.click('#ChiudiBtn');
        await assertNoViolations(page, 'the page after Chiudi');
    });

    test('a phone: empty, a report, the information box', async () => {
        const page = await openPage(session, { viewport: kPhone, hasTouch: true });
        await assertNoViolations(page, 'the empty page on a phone');
        await report(page);
        await assertNoViolations(page, 'a report on a phone');
        await page.tap('#InfoBtn');
        await openBox(page);
        // Its 29 lines scroll inside the box: the region takes the focus.
        assert.ok(await page.$eval('#box-text', (text) => text.scrollHeight > text.clientHeight));
        await assertNoViolations(page, 'the information box on a phone');
    });

    test('Elenchi CSV: empty, every row accepted, refused rows, a broken file, a separator asked for, while running, the offer to switch', async () => {
        const page = await openPage(session, { viewport: kWide, hash: '#elenchi' });
        await assertNoViolations(page, 'the empty list section');
        const run = async (file) => {
            await page.setInputFiles('#list-file', file);
            await page.click('#list-run');
            await page.waitForFunction(() => document.getElementById('list-status').textContent !== '' &&
                !document.getElementById('list-run').disabled);
        };
        await run(sample);
        assert.match(await page.textContent('#list-status'), /tutte le righe accettate/);
        await assertNoViolations(page, 'a list computed');

        const mixed = path.join(work, 'misto.csv');
        fs.writeFileSync(mixed, `${fs.readFileSync(sample, 'utf8')}MARIO;;CF1;1000;5;7;103,29;100;12;x\n`);
        await run(mixed);
        assert.equal(await page.isVisible('#list-refused-box'), true);
        await assertNoViolations(page, 'a list with refused rows');

        const broken = path.join(work, 'rotto.csv');
        fs.writeFileSync(broken, 'nome;cognome\nA;B\n');
        await run(broken);
        assert.equal(await page.isVisible('#list-error'), true);
        await assertNoViolations(page, 'a list that cannot be read');

        const ambiguous = path.join(work, 'ambiguo.csv');
        fs.writeFileSync(ambiguous, 'nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;detrazione;percentuale;mesi\n' +
            'A;B;C;1000;5;4,750;0;100;12\n');
        await run(ambiguous);
        assert.equal(await page.isVisible('#list-choose'), true);
        await assertNoViolations(page, 'a list whose numbers read two ways, and the question');

        // The offer to read the list with the other separator, on the list code's hint.
        await page.evaluate(() => document.getElementById('elenchi')
            .dispatchEvent(new CustomEvent('separator-hint', { detail: { separator: '.' } })));
        assert.equal(await page.isVisible('#list-switch'), true);
        await assertNoViolations(page, 'the offer to switch separator');

        // A small list is done before its progress can be looked at: shown as it stands.
        await page.evaluate(() => {
            document.getElementById('list-progress-box').hidden = false;
            document.getElementById('list-progress').value = 0.4;
        });
        await assertNoViolations(page, 'a list running');
    });
});

describe('colour schemes', () => {
    test('the system\'s scheme is followed: dark grounds and light text in the dark one; the numeric fields yellow in both', async () => {
        const page = await openPage(session, { viewport: kWide });
        await report(page);
        // WCAG's relative luminance of a computed colour.
        const luminance = (colour) => {
            const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => {
                const v = Number(c) / 255;
                return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
            });
            return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        for (const colorScheme of ['light', 'dark']) {
            await page.emulateMedia({ colorScheme });
            const colours = await page.evaluate(() => Object.fromEntries([
                ['page', 'html', 'backgroundColor'], ['text', 'html', 'color'], ['panel', '#Panel1', 'backgroundColor'],
                ['report', '#Memo1', 'backgroundColor'], ['reportText', '#Memo1', 'color'],
                ['field', '#Edit1', 'backgroundColor'], ['box', '#box', 'backgroundColor'],
            ].map(([name, selector, property]) => [name, getComputedStyle(document.querySelector(selector))[property]])));
            const dark = colorScheme === 'dark';
            for (const name of ['page', 'panel', 'report', 'box']) {
                assert.equal(luminance(colours[name]) < 0.05, dark, `${colorScheme}: ${name} ${colours[name]}`);
            }
            for (const name of ['text', 'reportText']) {
                assert.equal(luminance(colours[name]) > 0.5, dark, `${colorScheme}: ${name} ${colours[name]}`);
            }
            const [r, g, b] = colours.field.match(/\d+/g).map(Number);
            assert.ok(r > 200 && g > 190 && b < 130, `${colorScheme}: the numeric fields ${colours.field}`);
        }
        await page.emulateMedia({ colorScheme: 'light' });
    });
});

describe('keyboard', () => {
    test('the report is reached by Tab, selected and copied, and a new one is announced', async () => {
        const page = await openPage(session, { viewport: kWide });
        await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
        const announced = () => page.waitForFunction(() =>
            document.getElementById('report-status').textContent === 'Prospetto di pagamento aggiornato.');
        await report(page);
        await announced();
        assert.equal(await page.getAttribute('#report-status', 'role'), 'status');
        // The same report again is announced again.
        await page.evaluate(() => {
            window.announcements = [];
            new MutationObserver(() => window.announcements.push(document.getElementById('report-status').textContent))
                .observe(document.getElementById('report-status'), { childList: true, characterData: true, subtree: true });
        });
        await page.click('#Eseguibtn');
        await page.waitForFunction(() => window.announcements.at(-1) === 'Prospetto di pagamento aggiornato.');
        await page.focus('#InfoBtn');
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'Memo1');
        await page.keyboard.press('Control+A');
        await page.keyboard.press('Control+C');
        const memo = await page.inputValue('#Memo1');
        assert.equal(memo.split('\n').length, 23);
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), memo);
        await page.keyboard.type('x');
        assert.equal(await page.inputValue('#Memo1'), memo); // read-only

        // A range warning takes the report away again: nothing is announced.
        await fill(page, { Edit4: '101' });
        await page.click('#Eseguibtn');
        await openBox(page);
        await closeBox(page);
        await page.waitForTimeout(150);
        assert.equal(await page.textContent('#report-status'), '');
    });

    test('the focus is a ring of at least 2 px on every control, the boxes\' buttons and the tabs', async () => {
        const page = await openPage(session, { viewport: kWide });
        const ring = () => page.evaluate(() => {
            const e = document.activeElement;
            const s = getComputedStyle(e);
            return {
                id: e === document.body ? null : e.id || e.value || e.textContent,
                width: s.outlineStyle === 'none' ? 0 : parseFloat(s.outlineWidth),
            };
        });
        const thin = [];
        const seen = [];
        await page.focus('#tab-calcolo');
        for (let { id, width } = await ring(); id !== null && seen.length < 30; { id, width } = await ring()) {
            seen.push(id);
            if (width < 2) thin.push(`${id} ${width}px`);
            await page.keyboard.press('Tab');
        }
        assert.ok(seen.includes('Memo1') && seen.includes('InfoBtn') && seen.includes(','), seen.join(' '));
        await page.click('#InfoBtn');
        await openBox(page);
        for (let i = 0; i < 2; ++i) {
            const { id, width } = await ring();
            if (width < 2) thin.push(`${id} ${width}px`);
            await page.keyboard.press('Tab');
        }
        assert.deepEqual(thin, []);
    });

    test('the information box on a phone: its text is a region reached by Tab and scrolled by keys', async () => {
        const page = await openPage(session, { viewport: kPhone, hasTouch: true });
        await page.tap('#InfoBtn');
        await openBox(page);
        await page.keyboard.press('Shift+Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'box-text');
        await page.keyboard.press('PageDown');
        await page.waitForFunction(() => document.getElementById('box-text').scrollTop > 0);
    });

    test('names carry autocomplete; text of 16 px or more and section tabs of 44 px or more, wide and on a phone', async () => {
        // The visible elements holding text of their own in a size below 16 px.
        const small = () => page.evaluate(() => [...document.querySelectorAll('body *')]
            .filter((e) => e.checkVisibility() && !e.closest('.visually-hidden') &&
                [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '') &&
                parseFloat(getComputedStyle(e).fontSize) < 16)
            .map((e) => `${e.tagName.toLowerCase()}#${e.id} ${getComputedStyle(e).fontSize}`));
        let page;
        for (const viewport of [kWide, kPhone]) {
            page = await openPage(session, { viewport });
            assert.deepEqual(await page.$$eval('#LEdit1, #LEdit2', (f) => f.map((e) => e.autocomplete)), ['given-name', 'family-name']);
            const heights = await page.$$eval('.sections a', (tabs) => tabs.map((t) => t.getBoundingClientRect().height));
            assert.ok(heights.length === 2 && heights.every((h) => h >= 44), `tabs ${heights} px high at ${viewport.width} px`);
            await report(page);
            assert.deepEqual(await small(), [], `Calcolo at ${viewport.width} px`);
            await page.click('#tab-elenchi');
            await page.waitForSelector('#list-form', { state: 'visible' });
            assert.deepEqual(await small(), [], `Elenchi CSV at ${viewport.width} px`);
        }
    });
});

// WCAG 2.1's text-spacing overrides (1.4.12), applied as a reader's style sheet would.
const kTextSpacing = `
    * { line-height: 1.5 !important; letter-spacing: 0.12em !important; word-spacing: 0.16em !important; }
    p { margin-bottom: 2em !important; }`;

// The visible elements whose content does not fit their box, except the regions that scroll
// (the report area scrolls sideways only: its lines are kept whole).
function cutUnderTextSpacing(page) {
    return page.evaluate((css) => {
        const sheet = new CSSStyleSheet();
        sheet.replaceSync(css);
        document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
        const cut = [];
        for (const e of document.querySelectorAll('body *')) {
            if (!e.checkVisibility() || e.closest('.visually-hidden')) continue;
            const s = getComputedStyle(e);
            const scrolls = e.tagName !== 'TEXTAREA' && /auto|scroll/.test(s.overflowX + s.overflowY);
            if (scrolls || e.type === 'file') continue;
            const scrollsSideways = e.tagName === 'TEXTAREA' && /auto|scroll/.test(s.overflowX);
            if ((!scrollsSideways && e.scrollWidth > e.clientWidth + 1) || e.scrollHeight > e.clientHeight + 1) {
                cut.push(`${e.tagName.toLowerCase()}#${e.id || e.className} ${e.scrollWidth}x${e.scrollHeight} in ${e.clientWidth}x${e.clientHeight}`);
            }
        }
        if (document.documentElement.scrollWidth > innerWidth) cut.push(`the page, ${document.documentElement.scrollWidth} px wide`);
        return cut;
    }, kTextSpacing);
}

describe('WCAG text spacing', () => {
    for (const viewport of [kWide, kPhone]) {
        test(`nothing cut at ${viewport.width} px: the heading, the labels, the report, the boxes, the marks, the lists`, async () => {
            const page = await openPage(session, { viewport });
            await report(page);
            await page.waitForFunction(() => document.getElementById('StatusBar2').textContent !== '');
            assert.deepEqual(await cutUnderTextSpacing(page), [], 'Calcolo');
            await page.click('#InfoBtn');
            await openBox(page);
            assert.deepEqual(await cutUnderTextSpacing(page), [], 'the information box');
            await closeBox(page);
            await fill(page, { Edit1: 'mille', Edit4: '' });
            await page.click('#Eseguibtn');
            await openBox(page);
            assert.deepEqual(await cutUnderTextSpacing(page), [], 'the input-error box');
            await closeBox(page);
            assert.deepEqual(await cutUnderTextSpacing(page), [], 'the fields marked invalid');
            await page.goto(`${session.address}#elenchi`);
            await page.setInputFiles('#list-file', sample);
            await page.click('#list-run');
            await page.waitForFunction(() => document.getElementById('list-status').textContent.includes('calcolato'));
            assert.deepEqual(await cutUnderTextSpacing(page), [], 'Elenchi CSV');
        });
    }
});
