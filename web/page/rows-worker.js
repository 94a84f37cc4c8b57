// SPDX-License-Identifier: EUPL-1.2
// A list's computing worker: runs the batch tool's row stage (list-core.js) on the blocks of
// whole records that the page sends, and sends back each block's output, its refused rows as data
// and its counts. The rows' context comes from the list's head, opened here as the reading worker
// opened it (in small slices: only the head is read).
import { loadLists } from './list-core.js';
import { answerInOrder, fileHost, moduleOptions } from './list-host.js';

let loading = null;
let lists = null;
// The refused rows still to send. The page lists the first ones in input order, and this
// worker's blocks come in that order: once it has sent so many, the page has them all.
let listed = 0;
const spares = [];  // the outputs' buffers, given back once written

const answers = {
    // The module, made while the reading worker opens the list.
    load({ wasm }) {
        loading = loadLists(moduleOptions(wasm));
        return null;
    },
    async open({ file, options, encoding, most }) {
        lists = await loading;
        listed = most;
        const { status, messages } = lists.openPage({ options, host: fileHost(file, 1 << 16), encoding });
        return [{ type: 'opened', status, messages }];
    },
    // The block's buffer goes back with its outcome, for the reading worker to fill again.
    block({ sequence, bytes, firstLine, overlongLine }) {
        const { out, messages, stats, fatal } = lists.rows({ bytes, firstLine, overlongLine }, listed, spares);
        listed = Math.max(0, listed - messages.length);
        return [{ type: 'done', sequence, out, messages, stats, fatal, spare: bytes.buffer }, [out.buffer, bytes.buffer]];
    },
    spare({ buffer }) {
        spares.push(buffer);
        return null;
    },
};

answerInOrder(answers);
