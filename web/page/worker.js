// SPDX-License-Identifier: EUPL-1.2
// The list worker: runs tributello-batch's own code (the WebAssembly module) on a file chosen in
// the page, off the page's thread. The file is read in blocks as the tool asks for them, the
// output gathered as a Blob in pieces, so that neither is ever held as one string.
import { loadCore } from './core.js';

const coreReady = loadCore();
const kBlock = 4 << 20;       // bytes read from the file at a time
const kPiece = 16 << 20;      // output gathered before it becomes a piece of the Blob
const kListed = 1000;         // refused rows sent back to the page; the rest are only counted

self.onmessage = async ({ data }) => {
    try {
        const core = await coreReady;
        self.postMessage({ type: 'done', ...run(core, data) });
    } catch (e) {
        self.postMessage({ type: 'failed', message: String(e?.message ?? e) });
    }
};

function run(core, { file, separator, date, report, today }) {
    const reader = new FileReaderSync();
    // The name stands in the tool's messages; one that begins with "-" would read as an option.
    const name = file.name.startsWith('-') ? `./${file.name}` : file.name;

    let position = 0;
    let block = new Uint8Array(0);
    let blockStart = 0;
    let lastProgress = 0;
    const progress = () => {
        const now = performance.now();
        if (now - lastProgress > 50) {
            lastProgress = now;
            self.postMessage({ type: 'progress', done: Math.min(1, position / (file.size || 1)) });
        }
    };

    const pieces = [];
    let gathered = [];
    let gatheredSize = 0;
    const decoder = new TextDecoder();
    let pending = '';
    const refused = [];
    let refusedCount = 0;
    const messages = [];
    // The tool's messages: "tributello-batch: NAME:LINE: why" (or NAME:LINE:COLUMN) for a row,
    // and at the end its summary, "tributello-batch: NAME: N righe lette, ...", which the page
    // shows in its own words.
    const prefix = `tributello-batch: ${name}:`;
    const takeMessages = (text) => {
        pending += text;
        const lines = pending.split('\n');
        pending = lines.pop();
        for (const line of lines) {
            const rest = line.startsWith(prefix) ? line.slice(prefix.length) : null;
            if (rest !== null && /^ \d+ righ[ae] lett[ae], /.test(rest)) continue;
            const row = rest !== null && /^(\d+)(?::\d+)?: (.*)$/.exec(rest);
            if (row) {
                if (refused.length < kListed) refused.push({ line: Number(row[1]), reason: row[2] });
                ++refusedCount;
            } else {
                messages.push(line);
            }
            last = { line, row: Boolean(row) };
        }
    };
    let last = null;

    const host = {
        open: () => '',
        read(bytes) {
            if (position < blockStart || position >= blockStart + block.length) {
                if (position >= file.size) return 0;
                try {
                    block = new Uint8Array(reader.readAsArrayBuffer(file.slice(position, position + kBlock)));
                } catch {
                    return -1;  // the file changed or went away: a read error
                }
                blockStart = position;
                if (block.length === 0) return 0;
            }
            const from = position - blockStart;
            const n = Math.min(bytes.length, block.length - from);
            bytes.set(block.subarray(from, from + n));
            position += n;
            progress();
            return n;
        },
        write(stream, bytes) {
            if (stream !== 1) {
                takeMessages(decoder.decode(bytes, { stream: true }));
                return;
            }
            gathered.push(bytes.slice());
            gatheredSize += bytes.length;
            if (gatheredSize >= kPiece) {
                pieces.push(new Blob(gathered));
                gathered = [];
                gatheredSize = 0;
            }
        },
    };

    // The result is downloaded as UTF-8, whatever the list's encoding.
    const args = ['--separator', separator, '--date', date, '--output-encoding', 'utf-8'];
    if (report) args.push('--report');
    args.push('--', name);
    const started = performance.now();
    const { status, encoding } = core.batch({ args, decimalSymbol: separator, date: today, host });
    takeMessages(decoder.decode());
    if (pending) messages.push(pending);
    // A file the tool cannot read ends with the message that says why, in the same form as a
    // refused row's.
    if (status === 2 && last?.row) {
        if (refused.length === refusedCount) refused.pop();
        --refusedCount;
        messages.push(last.line);
    }
    pieces.push(new Blob(gathered));
    const result = new Blob(pieces, { type: report ? 'text/plain;charset=utf-8' : 'text/csv;charset=utf-8' });
    return {
        status, encoding, result, refused, refusedCount, messages,
        seconds: (performance.now() - started) / 1000,
    };
}
