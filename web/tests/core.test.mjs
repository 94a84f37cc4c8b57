// SPDX-License-Identifier: EUPL-1.2
// The binding under Node: the number rule and the checks as the page calls them, from the
// WebAssembly module itself (a build whose long double or flags differ would fail here first).
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { loadPageCore } from './support.mjs';

let core;
let decimalSymbolOf;
before(async () => {
    const loaded = await loadPageCore();
    decimalSymbolOf = loaded.page.decimalSymbolOf;
    core = loaded.core;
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

// The building of the test above, with a full stop.
const kPoint = {
    rendita: '1000.50', aliquota: '4.5', detrazione: '258.23', percentuale: '100', mesi: '6',
    rivalutazione: '0', nome: 'A', cognome: 'B', codiceFiscale: 'C',
};
const kDate = { year: 2010, month: 1, day: 1 };

// Esegui on texts named as the checks name them, given to the fields that hold them.
function esegui(texts, decimalSymbol, date) {
    const fields = Object.fromEntries(core.windowModel().fields.map((field) => [field.name, texts[field.input]]));
    return core.esegui(fields, decimalSymbol, date);
}

test('texts cross with their lengths: a NUL is a character like any other', () => {
    const good = core.compute(kPoint, '.', kDate);
    assert.equal(good.stop, 'report');
    const comma = core.compute({ ...kPoint, rendita: '1000,50', aliquota: '4,5', detrazione: '258,23' }, ',', kDate);
    assert.deepEqual(good.lines, comma.lines.map((line) => line.replaceAll(',', '.')));
    // The NUL is text of the name, which it refuses; the texts after it stay in their places.
    const nul = esegui({ ...kPoint, codiceFiscale: 'CF\u0000.' }, '.', kDate);
    assert.equal(nul.stop, 'codice-fiscale-control');
    assert.deepEqual(nul.lines, []);
    assert.equal(core.compute({ ...kPoint, rendita: '1000\u0000' }, '.', kDate).stop, 'not-a-number');
    assert.equal(core.readNumber('1\u00005', ','), false);
    assert.equal(core.upperCase('a\u0000b'), 'A\u0000B');
});

test('a control character in a name is refused as the batch tool refuses it, in place of the report', () => {
    const messages = core.messages();
    const cases = [
        [{ nome: 'A\tB' }, 'nome-control', messages.nomeControllo, 'LEdit1'],
        [{ cognome: 'B\nC' }, 'cognome-control', messages.cognomeControllo, 'LEdit2'],
        [{ codiceFiscale: 'C\u0085' }, 'codice-fiscale-control', messages.codiceControllo, 'LEdit3'],
        [{ nome: 'A\tB', cognome: '' }, 'cognome-empty', messages.cognomeVuoto, 'LEdit2'],
        [{ nome: 'A\tB', rendita: 'x' }, 'not-a-number', undefined, undefined],
    ];
    for (const [change, stop, message, focus] of cases) {
        const outcome = esegui({ ...kPoint, ...change }, '.', kDate);
        assert.equal(outcome.stop, stop, JSON.stringify(change));
        assert.deepEqual(outcome.lines, []);
        assert.deepEqual(outcome.warnings, message === undefined ? [] :
            [{ message, ding: false, writes: [], focus, emptiesReport: false }]);
    }
    assert.equal(messages.nomeControllo, 'Il campo NOME \rcontiene un a capo o un carattere di controllo!!');
});

test('names outside Windows-1252 stay as typed in the report', () => {
    const outcome = core.compute({ ...kPoint, nome: 'ŁUKASZ', cognome: '中文', codiceFiscale: 'ŻÓŁW😀' }, '.', kDate);
    assert.equal(outcome.stop, 'report');
    assert.equal(outcome.lines[1], ' Signor ŁUKASZ  中文');
    assert.equal(outcome.lines[2], ' Codice Fiscale  ŻÓŁW😀');
});

test('what Esegui does, outcome by outcome, as data', () => {
    const defaults = [['LEdit1', ''], ['LEdit2', ''], ['LEdit3', ''], ['Edit1', '00,00'], ['Edit2', '00,00'],
        ['Edit3', '00,00'], ['Edit4', '100'], ['Edit5', '12'], ['Edit6', '0']];
    const writes = (pairs) => pairs.map(([field, text]) => ({ field, text }));
    const m = core.messages();
    const zero = esegui({ ...kPoint, rendita: '0', percentuale: '101' }, '.', kDate);
    assert.equal(zero.stop, 'saldo-not-above-zero');
    assert.deepEqual(zero.warnings,
        [{ message: m.saldoNonPositivo, ding: true, writes: writes(defaults), focus: 'LEdit1', emptiesReport: true }]);
    const both = esegui({ ...kPoint, percentuale: '101', mesi: '13' }, '.', kDate);
    assert.equal(both.lines.length, 23, 'the report is written before the warnings');
    assert.deepEqual(both.warnings, [
        { message: m.percentualeTroppoAlta, ding: true, writes: writes([['Edit4', '100']]), focus: 'Edit4', emptiesReport: true },
        { message: m.mesiTroppi, ding: true, writes: writes([['Edit5', '12']]), focus: 'Edit5', emptiesReport: true },
    ]);
    assert.equal(esegui({ ...kPoint, rendita: '1E4000', rivalutazione: '1E1000' }, '.', kDate).inputError, true);

    const model = core.windowModel();
    assert.deepEqual(model.fields.map((f) => [f.name, f.default, f.kind]), [
        ['LEdit1', '', 'name'], ['LEdit2', '', 'name'], ['LEdit3', '', 'name'], ['Edit1', '00,00', 'number'],
        ['Edit6', '0', 'number'], ['Edit2', '00,00', 'number'], ['Edit3', '00,00', 'number'],
        ['Edit4', '100', 'number'], ['Edit5', '12', 'number']]);
    assert.deepEqual(model.fields[7], {
        name: 'Edit4', label: 'Percentuale di possesso', hint: 'Percentuale di possesso senza il segno %',
        default: '100', kind: 'number', input: 'percentuale',
    });
    assert.deepEqual(model.buttons.map((b) => [b.caption, b.tabStop]),
        [['&Esegui', true], ['&Stampa', true], ['&Reset', true], ['&Chiudi', true], ['&Inform.', false]]);
    assert.equal(model.buttons[4].hint, ' Licenza e informazioni sull\'uso');
    assert.deepEqual(model.inputError,
        { message: m.inputError, caption: 'Tributello', dingAfterBox: true, writes: writes(defaults.slice(3, 8).concat([['Edit6', '0']])) });
    assert.deepEqual(model.reset,
        { writes: writes(defaults.slice(3, 8).concat(defaults.slice(0, 3))), emptiesReport: true, focus: 'LEdit1' });
});

test('the separator, upper-case entry and the clock, by the window\'s rules', () => {
    const separators = [[',', ','], ['.', '.'], ['', '.'], ['٫', '.'], ['’', '’'], [',.', ',']];
    for (const [symbol, separator] of separators) {
        assert.equal(core.separatorOf(symbol), separator, symbol);
    }
    // In an Arabic browser Calcolo reads numbers with ".", so the list section must start there too.
    assert.equal(core.separatorOf(decimalSymbolOf('ar-EG')), '.');
    assert.equal(core.upperCase('rossi d\'io èÿ weiß µ łukasz ı'), 'ROSSI D\'IO ÈŸ WEIß µ łUKASZ I');
    const when = new Date(2005, 10, 15, 9, 5, 3);
    assert.equal(core.clockText(when, {}), ' Sono le  09:05:03   di  Tuesday 15/November/2005');
    assert.equal(core.clockText(when, { timeSeparator: '.', dateSeparator: '. ', weekdays: ['', 'martedì'], months: [] }),
        ' Sono le  09.05.03   di  martedì 15/November/2005');
});

test('upper-case entry against JavaScript\'s case tables, on every character of the basic plane', () => {
    const cp1252 = new Set([...'€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ']);
    const inCp1252 = (c) => (c.charCodeAt(0) < 0x100 && !(c.charCodeAt(0) >= 0x80 && c.charCodeAt(0) < 0xA0)) || cp1252.has(c);
    let all = '';
    let expected = '';
    for (let code = 1; code < 0x10000; ++code) {
        if (code >= 0xD800 && code < 0xE000) continue;
        const c = String.fromCharCode(code);
        const upper = c.toUpperCase();
        all += c;
        expected += upper !== c && upper.length === 1 && inCp1252(upper) ? upper : c;
    }
    const actual = core.upperCase(all);
    assert.equal(actual.length, expected.length);
    const differences = [...expected].flatMap((c, i) => (c === actual[i] ? [] : [all.codePointAt(i).toString(16)]));
    assert.deepEqual(differences, []);
});
