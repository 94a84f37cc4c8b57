// SPDX-License-Identifier: EUPL-1.2
// The list section's figures, in headless Chromium against the page served on localhost, side by
// side in one run:
//   - speed: a generated list of ROWS rows (10^6 unless given) from the click to the result, on
//     1, 2, 4 and 7 computing workers (two rounds, the faster of each), rows/s and the speed-up;
//   - memory: generated lists of about GB gigabytes (4 unless given; 0 leaves them out) and a
//     quarter of that, on 4 workers: the resident memory of the page's renderer process (the page and its workers,
//     which are its threads) and of the browser process, sampled from /proc while it runs.
// The result goes into a file of the save box as it is made; here the box gives a file that
// counts the bytes and keeps none, so that only the page's own memory is measured.
//   node web/bench/lists_bench.mjs [ROWS] [GB]      (needs build-web/ and ./build, as the tests do)
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openPage, root, startBrowser } from '../tests/support.mjs';

const rows = Number(process.argv[2] ?? 1000000);
const gigabytes = Number(process.argv[3] ?? 4);
const generator = path.join(root, 'build', 'tests', 'batch', 'make_batch_list');
const mib = (bytes) => (bytes / 2 ** 20).toFixed(0);

// The processes started from this one, by their command lines.
function chromiumProcesses() {
    const parents = new Map();
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        try {
            const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
            parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
        } catch {
            // gone meanwhile
        }
    }
    const ours = (pid) => {
        for (let p = pid; p > 1; p = parents.get(p) ?? 0) if (p === process.pid) return true;
        return false;
    };
    const found = { renderers: [], browser: [] };
    for (const pid of parents.keys()) {
        if (pid === process.pid || !ours(pid)) continue;
        try {
            const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
            if (!/chrom/.test(line.split('\0')[0])) continue;
            if (line.includes('--type=renderer')) found.renderers.push(pid);
            else if (!line.includes('--type=')) found.browser.push(pid);
        } catch {
            // gone meanwhile
        }
    }
    return found;
}

function rss(pids) {
    let total = 0;
    for (const pid of pids) {
        try {
            total += Number(/VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;
        } catch {
            // gone meanwhile
        }
    }
    return total;
}

// A page whose save box gives a file that only counts what is written into it.
async function listPage(session, workers) {
    return openPage(session, {
        hash: '#elenchi',
        init: [(given) => {
            globalThis.tributelloLists = { workers: given };
            window.written = 0;
            window.showSaveFilePicker = async ({ suggestedName }) => ({
                name: suggestedName,
                createWritable: async () => ({
                    write: async (bytes) => { window.written += bytes.byteLength; },
                    close: async () => {},
                    abort: async () => {},
                }),
            });
        }, workers],
    });
}

async function runList(page, file, onSample = () => {}) {
    await page.setInputFiles('#list-file', file);
    await page.check('input[name="list-decimal"][value=","]');
    const started = Date.now();
    await page.click('#list-run');
    const done = page.waitForFunction(() => !document.getElementById('list-run').disabled, null, { timeout: 0, polling: 'raf' });
    let finished = false;
    done.then(() => { finished = true; }, () => {});
    while (!finished) {
        onSample(await page.$eval('#list-progress', (bar) => bar.value));
        await Promise.race([done, new Promise((resolve) => setTimeout(resolve, 250))]);
    }
    const seconds = (Date.now() - started) / 1000;
    const status = await page.textContent('#list-status');
    if (!/Elenco calcolato/.test(status)) throw new Error(`${status} ${await page.textContent('#list-error')}`);
    return { seconds, written: await page.evaluate(() => window.written) };
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tributello-lists-bench-'));
const session = await startBrowser();
try {
    const list = path.join(work, 'elenco.csv');
    fs.writeFileSync(list, spawnSync(generator, [String(rows)], { maxBuffer: 1 << 30 }).stdout);
    const counts = [1, 2, 4, 7];
    const best = new Map();
    for (let round = 0; round < 2; ++round) {
        for (const workers of counts) {
            const page = await listPage(session, workers);
            const { seconds } = await runList(page, list);
            best.set(workers, Math.min(best.get(workers) ?? Infinity, seconds));
            await page.context().close();
        }
    }
    const size = fs.statSync(list).size;
    console.log(`list of ${rows} rows (${(size / 1e6).toFixed(0)} MB), from the click to the result, the faster of 2 rounds:`);
    for (const workers of counts) {
        const seconds = best.get(workers);
        console.log(`  ${workers} computing worker${workers > 1 ? 's' : ' '}: ${seconds.toFixed(2)} s, ` +
            `${(rows / seconds / 1e6).toFixed(2)} M rows/s, ${(best.get(1) / seconds).toFixed(2)}x one worker`);
    }
    fs.rmSync(list);

    // A quarter of the size and the whole, side by side: what grows with the list shows.
    for (const share of gigabytes > 0 ? [0.25, 1] : []) {
        const big = path.join(work, 'grande.csv');
        const bigRows = Math.round(share * gigabytes * 1e9 / (size / rows));
        await new Promise((resolve, reject) => {
            const out = fs.createWriteStream(big);
            const made = spawn(generator, [String(bigRows)], { stdio: ['ignore', 'pipe', 'inherit'] });
            made.stdout.pipe(out);
            out.on('finish', resolve);
            made.on('error', reject);
        });
        const page = await listPage(session, 4);
        const samples = [];
        const sample = (progress) => {
            const { renderers, browser } = chromiumProcesses();
            samples.push({ progress, renderer: rss(renderers), browser: rss(browser) });
        };
        sample(0);
        const { seconds, written } = await runList(page, big, sample);
        sample(1);
        await page.context().close();
        const at = (fraction) => samples.find((s) => s.progress >= fraction) ?? samples.at(-1);
        const line = (key) => [0, 0.25, 0.5, 0.75, 1].map((f) => `${mib(at(f)[key])}`).join(' / ') +
            ` MiB; peak ${mib(Math.max(...samples.map((s) => s[key])))} MiB`;
        console.log(`list of ${bigRows} rows (${(fs.statSync(big).size / 1e9).toFixed(2)} GB in, ${(written / 1e9).toFixed(2)} GB out), ` +
            `4 workers: ${seconds.toFixed(1)} s, ${(bigRows / seconds / 1e6).toFixed(2)} M rows/s`);
        console.log(`  resident memory at 0 / 25 / 50 / 75 / 100 % of the list (${samples.length} samples):`);
        console.log(`    page's renderer (page and workers): ${line('renderer')}`);
        console.log(`    browser process:                    ${line('browser')}`);
        fs.rmSync(big);
    }
} finally {
    await session.close();
    fs.rmSync(work, { recursive: true, force: true });
}
