// SPDX-License-Identifier: EUPL-1.2
// What the list workers share: the module compiled once by the page, and the host that gives the
// module a chosen file's bytes (web/binding/binding_io.h), read in slices as it asks for them.

// The factory's options for a module compiled by the page (a WebAssembly.Module).
export function moduleOptions(wasm) {
    if (!wasm) return {};
    return {
        instantiateWasm(imports, done) {
            WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
            return {};
        },
    };
}

// The host for `file`, read `slice` bytes at a time; `position` is how far it has been read.
export function fileHost(file, slice = 4 << 20) {
    const reader = new FileReaderSync();
    const sliceSize = slice;
    let bytesRead = new Uint8Array(0);
    let sliceStart = 0;
    return {
        position: 0,
        open: () => '',
        read(bytes) {
            if (this.position < sliceStart || this.position >= sliceStart + bytesRead.length) {
                if (this.position >= file.size) return 0;
                try {
                    bytesRead = new Uint8Array(reader.readAsArrayBuffer(file.slice(this.position, this.position + sliceSize)));
                } catch {
                    return -1;  // the file changed or went away: a read error
                }
                sliceStart = this.position;
                if (bytesRead.length === 0) return 0;
            }
            const from = this.position - sliceStart;
            const n = Math.min(bytes.length, bytesRead.length - from);
            bytes.set(bytesRead.subarray(from, from + n));
            this.position += n;
            return n;
        },
    };
}

// Answers the page's messages one at a time, in the order they come (the counts reach the module
// in input order): `answers[type](data)` gives the message to post back, with its transfers, or
// null; a failure is posted as {type: 'failed', message}.
export function answerInOrder(answers) {
    let queue = Promise.resolve();
    self.onmessage = ({ data }) => {
        queue = queue.then(async () => {
            try {
                const answer = await answers[data.type](data);
                if (answer) self.postMessage(...answer);
            } catch (e) {
                self.postMessage({ type: 'failed', message: String(e?.message ?? e) });
            }
        });
    };
}
