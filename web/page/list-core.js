// SPDX-License-Identifier: EUPL-1.2
// The way into the batch tool's stages for the list workers and Node: the module's list functions
// (web/binding/binding_lists.cpp), which open a list, cut it into blocks of whole records, run
// the row stage on a block and end the run. Nothing is computed or checked here: this file only
// carries bytes and texts in and out of the module.
import createTributello from './tributello.js';

// Loads a module of its own; `options` go to emscripten's factory (Node passes wasmBinary, a
// worker the compiled module through instantiateWasm).
export async function loadLists(options = {}) {
    return new ListModule(await createTributello(options));
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The fields of a RunStats, in the order the module gives them.
// `disagreeing` is the character code of the separator that the list's numbers tell against the
// one given (0 for none), from the line `disagreeingLine`.
export const kStats = ['rows', 'accepted', 'refused', 'firstRefusedLine', 'notANumber', 'otherSeparatorReads',
    'ambiguous', 'firstAmbiguousLine', 'disagreeingLine', 'disagreeing'];

// What tb_list_separator gives: the separator's byte, plus 256 (told by the list) or 512 (the
// system's).
function separatorOf(value) {
    return { symbol: String.fromCharCode(value & 255), source: ['option', 'list', 'system'][value >> 8] };
}

class ListModule {
    #m;

    constructor(module) {
        this.#m = module;
    }

    // Copies `bytes` where the next call reads them.
    #in(bytes) {
        const at = this.#m._tb_list_in(bytes.length);
        this.#m.HEAPU8.set(bytes, at);
    }

    // The bytes the last call gave, copied out of the module: into one of the `spares`
    // (ArrayBuffers given back after use) that is large enough, else into a new one with room
    // for a larger next time.
    #out(spares = []) {
        const m = this.#m;
        const at = m._tb_list_out();
        const size = m._tb_list_out_size();
        const spare = spares.findIndex((buffer) => buffer.byteLength >= size);
        const buffer = spare >= 0 ? spares.splice(spare, 1)[0] : new ArrayBuffer(size + (size >> 2));
        const bytes = new Uint8Array(buffer, 0, size);
        bytes.set(m.HEAPU8.subarray(at, at + size));
        return bytes;
    }

    // The messages of the last call: {line, column, text, whole, separatorUnknown, disagreeing}
    // each; line and column 0 where the message names none, `whole` the line as the tool writes
    // it, `separatorUnknown` where it asks for the decimal separator that the list's numbers do
    // not tell, `disagreeing` where it names a number that tells another than the one given. At
    // most `most`.
    #messages(most = Infinity) {
        const m = this.#m;
        const fields = new Int32Array(m.HEAPU8.buffer, m._tb_list_messages());
        const count = Math.min(fields[0], most);
        const bytes = m._tb_list_message_bytes();
        const text = (at, length) => decoder.decode(m.HEAPU8.subarray(bytes + at, bytes + at + length));
        const messages = [];
        for (let i = 0; i < count; ++i) {
            const [line, column, at, length, wholeAt, wholeLength, kind] = fields.subarray(1 + 7 * i, 8 + 7 * i);
            messages.push({ line, column, text: text(at, length), whole: text(wholeAt, wholeLength), separatorUnknown: kind === 1, disagreeing: kind === 2 });
        }
        return messages;
    }

    #stats() {
        const m = this.#m;
        const values = new Int32Array(m.HEAPU8.buffer, m._tb_list_stats(), kStats.length);
        return Object.fromEntries(kStats.map((name, i) => [name, values[i]]));
    }

    // Opens a list as tributello-batch with `args` would (the Node tool), `decimalSymbol` and
    // `date` ({year, month, day}) standing for the system's separator and today; `host` gives the
    // input (web/binding/binding_io.h). Gives {status, out, messages, encoding, separator}:
    // status -1 while the list is open, `out` its output's first bytes; else the tool's exit
    // status. `separator` is {symbol, source}: source "list" where the list's numbers told it,
    // "system" where it is `decimalSymbol`, "option" where `args` gave it.
    open({ args, decimalSymbol, date, host }) {
        this.#m.host = host;
        const texts = this.#texts([decimalSymbol, ...args]);
        return this.#opened(this.#m._tb_list_open(texts, date.year, date.month, date.day));
    }

    // Opens a list for the page, its options as data: `name` as the messages name it, `date`
    // ({year, month, day}) the reports', `decimal` the decimal separator chosen ("," or ".") or
    // null for what the list's numbers tell, else `systemDecimal`; `report` for the reports
    // instead of the CSV. The output is UTF-8. Messages that ask for the decimal separator
    // (`separatorUnknown`) leave the asking to the page. `encoding` ("utf-8" or "windows-1252") is the
    // list's when another module opened it first. Gives what `open` gives.
    openPage({ options, host, encoding = null }) {
        const { name, date, decimal, systemDecimal, report } = options;
        this.#m.host = host;
        this.#texts([name]);
        const told = encoding === null ? -1 : ['utf-8', 'windows-1252'].indexOf(encoding);
        const byte = (symbol) => (symbol ? symbol.charCodeAt(0) : 0);
        return this.#opened(this.#m._tb_list_open_page(date.year, date.month, date.day, byte(decimal),
            byte(systemDecimal), report ? 1 : 0, told));
    }

    // Puts `texts` in the input buffer as the module's open calls read them; gives their count.
    #texts(list) {
        const texts = list.map((text) => encoder.encode(text));
        const bytes = new Uint8Array(4 * texts.length + texts.reduce((sum, t) => sum + t.length, 0));
        const view = new DataView(bytes.buffer);
        let at = 4 * texts.length;
        texts.forEach((text, i) => {
            view.setInt32(4 * i, text.length, true);
            bytes.set(text, at);
            at += text.length;
        });
        this.#in(bytes);
        return texts.length;
    }

    #opened(status) {
        const m = this.#m;
        return {
            status,
            out: this.#out(),
            messages: this.#messages(),
            encoding: ['utf-8', 'windows-1252'][m._tb_list_encoding()],
            separator: separatorOf(m._tb_list_separator()),
        };
    }

    // The next block of whole records: null at the end of the list; else {bytes, firstLine,
    // overlongLine} (the line of a record too long to read that comes first, else 0) or, where
    // the list cannot be read on, {error: messages}. The bytes go into one
    // of the `spares` where one fits.
    next(spares) {
        const m = this.#m;
        const numbers = m._malloc(8);
        try {
            const got = m._tb_list_next(numbers, numbers + 4);
            if (got === 0) return null;
            if (got === 2) return { error: this.#messages() };
            const [firstLine, overlongLine] = new Int32Array(m.HEAPU8.buffer, numbers, 2);
            return { bytes: this.#out(spares), firstLine, overlongLine };
        } finally {
            m._free(numbers);
        }
    }

    // The row stage on a block: {out, messages, stats, fatal}; `fatal` when the run ends after
    // it, with the message why last. The messages are the refused rows' (at most `most`), all of
    // them in a block that ends the run. The output goes into one of the `spares` where one fits.
    rows({ bytes, firstLine, overlongLine }, most = Infinity, spares = []) {
        this.#in(bytes ?? new Uint8Array(0));
        const fatal = this.#m._tb_list_rows(firstLine, overlongLine) === 1;
        return { out: this.#out(spares), messages: this.#messages(fatal ? Infinity : most), stats: this.#stats(), fatal };
    }

    // Adds a written block's stats, in input order.
    add(stats) {
        this.#m._tb_list_add(...kStats.map((name) => stats[name]));
    }

    // The end of a run whose blocks are all written: {status, messages (the summary), stats,
    // hint}; `hint` is the other decimal separator where it would read the rows, else "".
    finish() {
        const m = this.#m;
        const status = m._tb_list_finish();
        const hint = m._tb_list_hint();
        return { status, messages: this.#messages(), stats: this.#stats(), hint: hint ? String.fromCharCode(hint) : '' };
    }

    close() {
        this.#m._tb_list_close();
    }
}
