// SPDX-License-Identifier: EUPL-1.2
// The way into the computation for the page, its list worker and Node: the WebAssembly module
// built from core/ and batch/, behind its thin binding (web/binding). Nothing is computed here:
// this file only carries texts in and out of the module.
import createTributello from './tributello.js';

// Loads the module; `options` go to emscripten's factory (Node passes the bytes as wasmBinary).
export async function loadCore(options = {}) {
    return new Core(await createTributello(options));
}

// The numeric texts in the order the checks read them, then the names.
export const kComputeFields = [
    'rendita', 'aliquota', 'detrazione', 'percentuale', 'mesi', 'rivalutazione',
    'nome', 'cognome', 'codiceFiscale',
];

// The window's texts, in the order the binding gives them.
const kMessages = [
    'nomeVuoto', 'cognomeVuoto', 'codiceVuoto', 'saldoNonPositivo', 'percentualeTroppoAlta',
    'mesiTroppi', 'inputError', 'information', 'feedbackLink',
];

class Core {
    #module;

    constructor(module) {
        this.#module = module;
    }

    // Puts the texts, each ended by a NUL, where the next call of the binding finds them.
    #put(texts) {
        const m = this.#module;
        const sizes = texts.map((text) => m.lengthBytesUTF8(text) + 1);
        let at = m._tb_scratch(sizes.reduce((a, b) => a + b, 0));
        const start = at;
        texts.forEach((text, i) => {
            m.stringToUTF8(text, at, sizes[i]);
            at += sizes[i];
        });
        return start;
    }

    // Whether `text` is a number by the number rule, with the separator of `decimalSymbol`.
    readNumber(text, decimalSymbol) {
        return this.#module._tb_read_number(this.#put([text, decimalSymbol])) === 1;
    }

    // The Compute command's checks, in their order, and the report: `texts` has the fields of
    // kComputeFields; `date` is {year, month, day}. Gives {stop, field, percentualeTooHigh,
    // mesiTooMany, lines}: stop is one of "not-a-number" (field names the text), "overflow",
    // "nome-empty", "cognome-empty", "codice-fiscale-empty", "saldo-not-above-zero" and
    // "report", with the 23 lines of the report.
    compute(texts, decimalSymbol, date) {
        const m = this.#module;
        const at = this.#put([...kComputeFields.map((name) => texts[name]), decimalSymbol]);
        const answer = m.UTF8ToString(m._tb_compute(at, date.year, date.month, date.day));
        const lines = answer.split('\n');
        const [stop, field, percentuale, mesi] = lines[0].split(' ');
        return {
            stop,
            field: field === '-' ? null : field,
            percentualeTooHigh: percentuale === '1',
            mesiTooMany: mesi === '1',
            lines: stop === 'report' ? lines.slice(1, 24) : [],
        };
    }

    // The window's texts by name; line breaks inside them are carriage returns.
    messages() {
        const m = this.#module;
        const texts = m.UTF8ToString(m._tb_messages()).split('\n');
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
