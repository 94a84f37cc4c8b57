// SPDX-License-Identifier: EUPL-1.2
// Where a list's result goes as it is made: a file chosen in the browser's save box (the File
// System Access API), written as the blocks come; or, in a browser without one, a download put
// together from parts, as long as the result stays within what a browser can hold.
const kPart = 16 << 20;  // bytes gathered before they become one part of the download

// The largest result offered as a download: a browser keeps a download's parts until it is saved.
export const kDownloadLimit = 1 << 30;

export class TooBigError extends Error {
    constructor(limit) {
        super(`more than ${limit} bytes`);
        this.limit = limit;
    }
}

// Writes into a file of the save box (a FileSystemFileHandle). The file takes the result only on
// close(): until then the browser writes aside, and abort() leaves the file as it was.
export class FileSink {
    #writable = null;

    constructor(handle) {
        this.handle = handle;
        this.name = handle.name;
    }

    async write(bytes) {
        this.#writable ??= await this.handle.createWritable();
        await this.#writable.write(bytes);
    }

    async close() {
        this.#writable ??= await this.handle.createWritable();
        await this.#writable.close();
    }

    async abort() {
        await this.#writable?.abort();
        this.#writable = null;
    }
}

// Gathers the result into a Blob of parts, refusing (TooBigError) to go beyond `limit` bytes.
export class DownloadSink {
    #parts = [];
    #gathered = [];
    #gatheredSize = 0;
    #size = 0;

    constructor(type, limit = kDownloadLimit) {
        this.type = type;
        this.limit = limit;
        this.blob = null;
    }

    write(bytes) {
        this.#size += bytes.length;
        if (this.#size > this.limit) {
            this.abort();
            throw new TooBigError(this.limit);
        }
        this.#gathered.push(new Blob([bytes]));  // a copy: the bytes' buffer is used again
        this.#gatheredSize += bytes.length;
        if (this.#gatheredSize >= kPart) {
            this.#parts.push(new Blob(this.#gathered));
            this.#gathered = [];
            this.#gatheredSize = 0;
        }
    }

    close() {
        this.blob = new Blob([...this.#parts, ...this.#gathered], { type: this.type });
        this.abort();
    }

    abort() {
        this.#parts = [];
        this.#gathered = [];
        this.#gatheredSize = 0;
    }
}

// A size in the units people read: "1 GiB", "64 KiB", "1500 byte".
export function sizeText(bytes) {
    for (const [unit, size] of [['GiB', 2 ** 30], ['MiB', 2 ** 20], ['KiB', 2 ** 10]]) {
        if (bytes >= size && bytes % size === 0) return `${bytes / size} ${unit}`;
    }
    return `${bytes} byte`;
}
