// SPDX-License-Identifier: EUPL-1.2
// One run of a list on several workers: the reading worker (worker.js) opens the list and cuts it
// into blocks of whole records, the computing workers (rows-worker.js) run the row stage on them,
// and the blocks' outputs go to the sink in input order as they come, so that nothing grows with
// the list: at most 2 blocks per computing worker, and 2 more, are ever on their way. A sink's
// write(bytes) must be done with the bytes when it returns (or its promise settles).
import { writtenMessages } from './list-messages.js';

const kListed = 1000;  // refused rows kept for the page; the rest are only counted

// The computing workers where none are asked for: the cores, at most 8 workers in all.
export function defaultWorkers() {
    return Math.max(1, Math.min(navigator.hardwareConcurrency || 1, 8) - 1);
}

// The sink's own failure, carried through the run (the page says what it means).
export class SinkError extends Error {
    constructor(cause) {
        super(String(cause?.message ?? cause));
        this.cause = cause;
    }
}

// A worker that answers messages with promises, in order.
class Channel {
    #worker;
    #waiting = [];
    pending = 0;  // blocks sent and not yet answered

    constructor(url, onError) {
        this.#worker = new Worker(url, { type: 'module' });
        this.#worker.onmessage = ({ data }) => {
            if (data.type === 'failed') {
                onError(new Error(data.message));
                return;
            }
            this.#waiting.shift()?.(data);
        };
        this.#worker.onerror = (event) => {
            event.preventDefault?.();
            onError(new Error(event.message || 'worker'));
        };
    }

    // Sends `message`; the promise gives its answer. `answered` false for a message without one.
    ask(message, transfer = [], answered = true) {
        this.#worker.postMessage(message, transfer);
        return answered ? new Promise((resolve) => this.#waiting.push(resolve)) : null;
    }

    close() {
        this.#worker.terminate();
        this.#waiting = [];
    }
}

let compiled = null;  // the module compiled once for all workers of the page

// Runs the list `file` with `options` (list-core.js, openPage). `sink` takes the output: write(bytes) and
// close(), both possibly async. `onProgress(fraction)` follows the reading. Gives {status,
// encoding, separator, messages, refused, stats, hint}: `separator` as the module's open gives
// it, `messages` the tool's own (a failure, the summary), `refused` the first refused rows as
// {line, column, text, separatorUnknown}. `signal` cancels the run.
export async function runList({ file, options, sink, workers = defaultWorkers(), onProgress = () => {}, signal }) {
    let fail;
    const failed = new Promise((_, reject) => { fail = reject; });
    const channels = [];
    const open = (url) => {
        const channel = new Channel(url, fail);
        channels.push(channel);
        return channel;
    };
    const cancelled = () => fail(new DOMException('cancelled', 'AbortError'));
    signal?.addEventListener('abort', cancelled);
    try {
        compiled ??= compileModule().catch((e) => {
            compiled = null;  // the next run tries again
            throw e;
        });
        const wasm = await Promise.race([compiled, failed]);
        const reader = open(new URL('./worker.js', import.meta.url));
        const computers = [];
        for (let i = 0; i < workers; ++i) {
            const computer = open(new URL('./rows-worker.js', import.meta.url));
            computer.ask({ type: 'load', wasm }, [], false);
            computers.push(computer);
        }
        const opened = await Promise.race([reader.ask({ type: 'open', file, options, wasm }), failed]);
        if (opened.status !== -1) {
            return { status: opened.status, encoding: opened.encoding, separator: null, messages: opened.messages, refused: [], stats: null, hint: '' };
        }
        await Promise.race([Promise.resolve().then(() => sink.write(opened.head)).catch(rethrowAsSink), failed]);
        for (const computer of computers) {
            computer.ask({ type: 'open', file, options, encoding: opened.encoding, most: kListed })
                .then((answer) => answer.status === -1 || fail(new Error(answer.messages.map((m) => m.whole).join('\n'))));
        }
        const result = await Promise.race([pump(reader, computers, sink, file, onProgress), failed]);
        return { ...result, encoding: opened.encoding, separator: opened.separator };
    } finally {
        signal?.removeEventListener('abort', cancelled);
        for (const channel of channels) channel.close();
    }
}

// The module compiled as it arrives; from its bytes where the server does not say what it is.
async function compileModule() {
    const url = new URL('./tributello.wasm', import.meta.url);
    try {
        return await WebAssembly.compileStreaming(fetch(url));
    } catch {
        const response = await fetch(url);
        if (!response.ok) throw new Error(`${url.pathname}: ${response.status}`);
        return WebAssembly.compile(await response.arrayBuffer());
    }
}

function rethrowAsSink(e) {
    throw e instanceof SinkError || e?.name === 'AbortError' ? e : new SinkError(e);
}

// Blocks from the reader to the computers and their outputs to the sink in input order.
async function pump(reader, computers, sink, file, onProgress) {
    const limit = 2 * computers.length + 2;
    const outcomes = new Map();  // sequence -> the computed block, or the reading's failure
    let asked = 0;               // blocks asked of the reader and not yet written
    let read = 0;                // blocks the reader gave
    let ended = false;
    let wake = () => {};
    const changed = () => wake();
    // The buffers go round, so that memory stays the same however long the list: a block's goes
    // back to the reader once its rows are done, an output's to its worker once written.
    const spares = [];

    const askMore = () => {
        while (!ended && asked < limit) {
            ++asked;
            const spare = spares.pop();
            reader.ask({ type: 'next', spare }, spare ? [spare] : []).then((block) => {
                if (block.type === 'end') {
                    ended = true;
                    --asked;
                } else {
                    const sequence = read++;
                    if (block.error) {
                        ended = true;
                        outcomes.set(sequence, { error: block.error, position: block.position });
                    } else {
                        const computer = computers.reduce((a, b) => (b.pending < a.pending ? b : a));
                        ++computer.pending;
                        computer.ask({ type: 'block', sequence, bytes: block.bytes, firstLine: block.firstLine, overlongLine: block.overlongLine },
                            [block.bytes.buffer]).then((done) => {
                            --computer.pending;
                            if (done.spare) spares.push(done.spare);
                            outcomes.set(done.sequence, { ...done, computer, position: block.position });
                            changed();
                        });
                    }
                }
                changed();
            });
        }
    };

    const refused = [];
    let named = false;  // a number that tells another separator than the one given
    for (let next = 0; ; ++next) {
        askMore();
        while (!outcomes.has(next) && !(ended && next >= read && asked === 0)) {
            await new Promise((resolve) => { wake = resolve; });
        }
        const outcome = outcomes.get(next);
        if (!outcome) break;
        outcomes.delete(next);
        if (outcome.error) {
            return { status: 2, messages: outcome.error, refused, stats: null, hint: '' };
        }
        try {
            await sink.write(outcome.out);
        } catch (e) {
            rethrowAsSink(e);
        }
        outcome.computer.ask({ type: 'spare', buffer: outcome.out.buffer }, [outcome.out.buffer], false);
        --asked;
        reader.ask({ type: 'add', stats: outcome.stats }, [], false);
        const written = writtenMessages(outcome.fatal ? outcome.messages.slice(0, -1) : outcome.messages, named);
        named = written.named;
        for (const { line, column, text, separatorUnknown } of written.messages.slice(0, kListed - refused.length)) {
            refused.push({ line, column, text, separatorUnknown });
        }
        onProgress(Math.min(1, outcome.position / (file.size || 1)));
        if (outcome.fatal) {
            return { status: 2, messages: outcome.messages.slice(-1), refused, stats: null, hint: '' };
        }
    }
    const finished = await reader.ask({ type: 'finish' });
    try {
        await sink.close();
    } catch (e) {
        rethrowAsSink(e);
    }
    return { status: finished.status, messages: finished.messages, refused, stats: finished.stats, hint: finished.hint };
}
