#!/usr/bin/env node
// SPDX-License-Identifier: EUPL-1.2
// tributello-batch as the page runs it: the same WebAssembly module (build-web/page, the page's
// files under their own names), under Node, with the same options, file and exit status as the
// native tool. The differential test runs it beside the native build. The folder is
// TRIBUTELLO_WEB_PAGE, or build-web/page.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const page = process.env.TRIBUTELLO_WEB_PAGE ?? path.join(here, '..', '..', 'build-web', 'page');
const { loadCore, decimalSymbolOf, localDate } = await import(
    pathToFileURL(path.join(page, 'core.js')).href
);
const core = await loadCore({ wasmBinary: fs.readFileSync(path.join(page, 'tributello.wasm')) });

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
    write(stream, bytes) {
        writeAll(stream === 1 ? 1 : 2, bytes);
    },
};

const { status } = core.batch({
    args: process.argv.slice(2),
    decimalSymbol: decimalSymbolOf(),
    date: localDate(),
    host,
});
process.exitCode = status;
