#!/usr/bin/env node
// SPDX-License-Identifier: EUPL-1.2
// tributello-batch as the page runs it: the same WebAssembly module (build-web/page, the page's
// files under their own names) and the same stages as the page's list workers, here one after
// the other in one module, under Node, with the same options, file and exit status as the
// native tool. The differential test runs it beside the native build. The folder is
// TRIBUTELLO_WEB_PAGE, or build-web/page.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const page = process.env.TRIBUTELLO_WEB_PAGE ?? path.join(here, '..', '..', 'build-web', 'page');
const { decimalSymbolOf, localDate } = await import(pathToFileURL(path.join(page, 'core.js')).href);
const { loadLists } = await import(pathToFileURL(path.join(page, 'list-core.js')).href);
const { writtenMessages } = await import(pathToFileURL(path.join(page, 'list-messages.js')).href);
const lists = await loadLists({ wasmBinary: fs.readFileSync(path.join(page, 'tributello.wasm')) });

// Waits a moment without spinning, for a standard input that has nothing yet.
function pause() {
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
}

function writeAll(fd, bytes) {
    for (let done = 0; done < bytes.length;) {
        try {
            done += fs.writeSync(fd, bytes, done);
        } catch (e) {
            if (e.code !== 'EAGAIN') throw e;
            pause();
        }
    }
}

// The input from a file or standard input ("-"), the output to standard output and the
// messages to standard error.
let fd = -1;
let position = 0;
const host = {
    open(name) {
        try {
            fd = name === '-' ? 0 : fs.openSync(name, 'r');
            if (fd !== 0 && fs.fstatSync(fd).isDirectory()) return 'EISDIR';
            return '';
        } catch (e) {
            return e.code ?? 'EIO';
        }
    },
    read(bytes) {
        for (;;) {
            try {
                const got = fs.readSync(fd, bytes, 0, bytes.length, fd === 0 ? null : position);
                position += got;
                return got;
            } catch (e) {
                if (e.code === 'EOF') return 0;
                if (e.code !== 'EAGAIN') return -1;
                pause();
            }
        }
    },
};

const say = (messages) => {
    if (messages.length > 0) writeAll(2, Buffer.from(messages.map((m) => `${m.whole}\n`).join('')));
};

// The stages one after the other, as the tool's one job runs them.
function run() {
    const opened = lists.open({ args: process.argv.slice(2), decimalSymbol: decimalSymbolOf(), date: localDate(), host });
    writeAll(1, opened.out);
    say(opened.messages);
    if (opened.status !== -1) return opened.status;
    let named = false;
    for (let block; (block = lists.next());) {
        if (block.error) {
            say(block.error);
            return 2;
        }
        const done = lists.rows(block);
        writeAll(1, done.out);
        const written = writtenMessages(done.messages, named);
        named = written.named;
        say(written.messages);
        lists.add(done.stats);
        if (done.fatal) return 2;
    }
    const finished = lists.finish();
    say(finished.messages);
    return finished.status;
}

process.exitCode = run();
