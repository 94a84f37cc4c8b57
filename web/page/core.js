// SPDX-License-Identifier: EUPL-1.2
// The way into the computation for the page, its list worker and Node: the WebAssembly module
// built from core/ and batch/, behind its thin binding (web/binding). Nothing is computed here:
// this file only carries texts in and out of the module.
import createTributello from './tributello.js';

// Loads the module; `options` go to emscripten's factory (Node passes the bytes as wasmBinary).
// Without options every caller of one page or worker shares one module.
let shared = null;
export async function loadCore(options) {
    if (options === undefined) {
        shared ??= createTributello({}).then((module) => new Core(module));
        return shared;
    }
    return new Core(await createTributello(options));
}

// The window's texts, in the order the binding gives them.
const kMessages = [
    'nomeVuoto', 'cognomeVuoto', 'codiceVuoto', 'saldoNonPositivo', 'percentualeTroppoAlta',
    'mesiTroppi', 'inputError', 'information', 'feedbackLink', 'nomeControllo',
    'cognomeControllo', 'codiceControllo',
];

// "Edit4=100;Edit5=12" as [{field: 'Edit4', text: '100'}, ...].
function writesOf(text) {
    return text === '' ? [] : text.split(';').map((write) => {
        const at = write.indexOf('=');
        return { field: write.slice(0, at), text: write.slice(at + 1) };
    });
}

class Core {
    #module;
    #window = null;

    constructor(module) {
        this.#module = module;
    }

    // Puts the texts with their lengths where the next call of the binding finds them: a count,
    // each text's length in bytes, then the UTF-8 bytes, so that a NUL is text like any other.
    #putSized(texts) {
        const m = this.#module;
        const encoder = new TextEncoder();
        const bytes = texts.map((text) => encoder.encode(text));
        const head = 4 * (1 + bytes.length);
        const start = m._tb_scratch(head + bytes.reduce((sum, b) => sum + b.length, 0));
        const view = new DataView(m.HEAPU8.buffer, start, head);
        view.setUint32(0, bytes.length, true);
        let at = start + head;
        bytes.forEach((b, i) => {
            view.setUint32(4 * (1 + i), b.length, true);
            m.HEAPU8.set(b, at);
            at += b.length;
        });
        return start;
    }

    // The text the binding answered at `pointer`, all its bytes.
    #answer(pointer) {
        const m = this.#module;
        return new TextDecoder().decode(m.HEAPU8.subarray(pointer, pointer + m._tb_result_size()));
    }

    // Whether `text` is a number by the number rule, with the separator of `decimalSymbol`.
    readNumber(text, decimalSymbol) {
        return this.#module._tb_read_number(this.#putSized([text, decimalSymbol])) === 1;
    }

    // The nine fields' texts of `texts` (by field name, "LEdit1", "Edit1", ...) in the order the
    // binding takes them, the window's tab order, then the decimal symbol.
    #putFields(texts, decimalSymbol) {
        return this.#putSized([...this.windowModel().fields.map((field) => texts[field.name] ?? ''), decimalSymbol]);
    }

    // The Compute command's checks, in their order, and the report, on `texts` named as the
    // checks name them (rendita, aliquota, detrazione, percentuale, mesi, rivalutazione, nome,
    // cognome, codiceFiscale); `date` is {year, month, day}. Gives {stop, field,
    // percentualeTooHigh, mesiTooMany, lines}: stop is one of "not-a-number" (field names the
    // text), "overflow" (field names the amount out of range), "nome-empty", "cognome-empty",
    // "codice-fiscale-empty", "saldo-not-above-zero", "nome-control", "cognome-control",
    // "codice-fiscale-control" (a name holding a control character) and "report", with the 23
    // lines of the report.
    compute(texts, decimalSymbol, date) {
        const byField = Object.fromEntries(this.windowModel().fields.map((field) => [field.name, texts[field.input]]));
        const { stop, field, percentualeTooHigh, mesiTooMany, lines } = this.esegui(byField, decimalSymbol, date);
        return { stop, field, percentualeTooHigh, mesiTooMany, lines };
    }

    // What the Compute command does, as the window's model says, on the fields' texts by name
    // ({LEdit1: 'ALFA', Edit1: '1000,00', ...}), in this order: with inputError, only the
    // input-error handler (windowModel().inputError); otherwise the report area is filled with
    // `lines` where there are any, then each of `warnings` is shown, {message, ding (just before
    // the box), writes ([{field, text}] once it has closed, in order), focus (the field's name),
    // emptiesReport}. Also gives what compute() gives.
    esegui(texts, decimalSymbol, date) {
        const m = this.#module;
        const answer = this.#answer(m._tb_compute(this.#putFields(texts, decimalSymbol), date.year, date.month, date.day));
        const lines = answer.split('\n').slice(0, -1);
        const [stop, field, percentuale, mesi] = lines[0].split(' ');
        const report = stop === 'report' ? lines.slice(1, 24) : [];
        const warnings = lines.slice(1 + report.length).map((line) => {
            const [, message, ding, writes, focus, empties] = line.split('\t');
            return { message, ding: ding === '1', writes: writesOf(writes), focus, emptiesReport: empties === '1' };
        });
        return {
            stop,
            field: field === '-' ? null : field,
            percentualeTooHigh: percentuale === '1',
            mesiTooMany: mesi === '1',
            lines: report,
            inputError: stop === 'not-a-number' || stop === 'overflow',
            warnings,
        };
    }

    // Why the input error, for the page to say beside each field: [{field, reason}], in tab
    // order, the numeric fields whose texts are not numbers with the cause the model names, or,
    // where all are numbers, the amount out of range; [] where there is no input error. `texts`
    // as esegui takes them.
    inputProblems(texts, decimalSymbol) {
        const answer = this.#answer(this.#module._tb_input_problems(this.#putFields(texts, decimalSymbol)));
        return answer.split('\n').slice(0, -1).map((line) => {
            const [field, reason] = line.split('\t');
            return { field, reason };
        });
    }

    // The window's model as data: {fields, buttons, inputError, reset}. fields: the nine edit
    // fields in tab order, {name, label, hint, default, kind ("name" or "number"), input (the
    // text of the computation: "rendita", "nome", ...)}; buttons: the five in tab order, {name,
    // caption ("&Esegui": the letter after "&" is the accelerator), hint, tabStop}; inputError:
    // {message, caption, dingAfterBox, writes}, the box, then the ding, then the writes; reset:
    // {writes, emptiesReport, focus}. The same object on every call.
    windowModel() {
        if (this.#window) return this.#window;
        const m = this.#module;
        const rows = this.#answer(m._tb_window()).split('\n').slice(0, -1).map((line) => line.split('\t'));
        const fields = rows.filter((row) => row.length === 6 && row[0] !== 'button').map(([name, label, hint, text, kind, input]) =>
            ({ name, label, hint, default: text, kind, input }));
        const buttons = rows.filter((row) => row[0] === 'button').map(([, name, caption, hint, tabStop]) =>
            ({ name, caption, hint, tabStop: tabStop === '1' }));
        const [, message, caption, ding, errorWrites] = rows.find((row) => row[0] === 'input-error');
        const [, resetWrites, empties, focus] = rows.find((row) => row[0] === 'reset');
        this.#window = Object.freeze({
            fields,
            buttons,
            inputError: { message, caption, dingAfterBox: ding === '1', writes: writesOf(errorWrites) },
            reset: { writes: writesOf(resetWrites), emptiesReport: empties === '1', focus },
        });
        return this.#window;
    }

    // A name field's text as upper-case entry leaves it: each letter whose upper case is another
    // single character of Windows-1252 becomes it; every other character stays as typed.
    upperCase(text) {
        return this.#answer(this.#module._tb_upper_case(this.#putSized([text])));
    }

    // The decimal separator of a decimal symbol: its first character, "." where there is none or
    // Windows-1252 cannot hold it (the Arabic "٫"), as in the window and the batch tool.
    separatorOf(decimalSymbol) {
        return this.#answer(this.#module._tb_separator(this.#putSized([decimalSymbol])));
    }

    // The clock text of the status line at the local time `when` (a Date), with `settings`
    // {timeSeparator, dateSeparator, weekdays (7 from Monday), months (12)} as the language gives
    // them; a separator of more than one character becomes ":" or "/", a missing name the English
    // one.
    clockText(when, settings) {
        const m = this.#module;
        const at = this.#putSized([
            settings.timeSeparator ?? '', settings.dateSeparator ?? '',
            ...Array.from({ length: 7 }, (_, i) => settings.weekdays?.[i] ?? ''),
            ...Array.from({ length: 12 }, (_, i) => settings.months?.[i] ?? ''),
        ]);
        return this.#answer(m._tb_clock_text(at, when.getFullYear(), when.getMonth() + 1,
            when.getDate(), when.getHours(), when.getMinutes(), when.getSeconds()));
    }

    // The window's texts by name; line breaks inside them are carriage returns.
    messages() {
        const m = this.#module;
        const texts = this.#answer(m._tb_messages()).split('\n');
        return Object.fromEntries(kMessages.map((name, i) => [name, texts[i]]));
    }
}

// The decimal symbol of a language, as Intl writes a number: the system's separator of the
// desktop program is, in the page, the browser's language.
export function decimalSymbolOf(locale) {
    const parts = new Intl.NumberFormat(locale).formatToParts(1.5);
    return parts.find((part) => part.type === 'decimal')?.value ?? '';
}

// The local date of a moment, as the report takes it.
export function localDate(when = new Date()) {
    return { year: when.getFullYear(), month: when.getMonth() + 1, day: when.getDate() };
}
