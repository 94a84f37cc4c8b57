// SPDX-License-Identifier: EUPL-1.2
// The list's reading worker: opens the list chosen in the page with the batch tool's own code
// (list-core.js), cuts it into blocks of whole records as the page asks for them, adds up the
// written blocks' counts in input order and ends the run with the tool's summary. The file is
// read in slices, never whole.
import { loadLists } from './list-core.js';
import { answerInOrder, fileHost, moduleOptions } from './list-host.js';

let lists = null;
let host = null;
const spares = [];  // the blocks' buffers, given back once their rows are done

const answers = {
    async open({ file, options, wasm }) {
        lists = await loadLists(moduleOptions(wasm));
        host = fileHost(file);
        const { status, out, messages, encoding, separator } = lists.openPage({ options, host });
        return [{ type: 'opened', status, head: out, messages, encoding, separator }, [out.buffer]];
    },
    next({ spare }) {
        if (spare) spares.push(spare);
        const block = lists.next(spares);
        if (block === null) return [{ type: 'end' }];
        if (block.error) return [{ type: 'block', error: block.error, position: host.position }];
        return [{ type: 'block', ...block, position: host.position }, [block.bytes.buffer]];
    },
    add({ stats }) {
        lists.add(stats);
        return null;
    },
    finish() {
        return [{ type: 'finished', ...lists.finish() }];
    },
};

answerInOrder(answers);
