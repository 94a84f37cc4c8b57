// SPDX-License-Identifier: EUPL-1.2
// The page's figures, in headless Chromium against the page served on localhost:
//   - ready: from navigation to every control usable (median and fastest of 10 loads);
//   - compute: from the click on Esegui to the report drawn (median of 50 clicks);
//   - the size of the page and the module, gzip-compressed as the server sends them.
//   node web/bench/page_bench.mjs      (needs build-web/; the lists' figures: lists_bench.mjs)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { openPage, site, startBrowser } from '../tests/support.mjs';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const session = await startBrowser();
try {
    // Ready: the page's own mark once its module has loaded and the handlers stand.
    const ready = [];
    for (let i = 0; i < 10; ++i) {
        const context = await session.browser.newContext({ locale: 'it-IT' });
        const page = await context.newPage();
        await page.goto(session.address);
        await page.waitForFunction(() => document.documentElement.dataset.core === 'ready');
        ready.push(await page.evaluate(() => performance.getEntriesByName('tributello-ready')[0].startTime));
        await context.close();
    }

    const page = await openPage(session);
    await page.waitForFunction(() => document.documentElement.dataset.core === 'ready');
    const fields = { LEdit1: 'ALFA', LEdit2: 'BETA', LEdit3: 'ABCDEF12G34H567I', Edit1: '1000,00', Edit6: '5', Edit2: '7', Edit3: '103,29' };
    for (const [id, text] of Object.entries(fields)) await page.fill(`#${id}`, text);
    // From the click to the 23 lines in the report area, and to the next frame drawn with them.
    const compute = await page.evaluate(async () => {
        const times = [];
        const frames = [];
        const memo = document.getElementById('Memo1');
        for (let i = 0; i < 50; ++i) {
            memo.value = '';
            await new Promise((resolve) => requestAnimationFrame(resolve));
            const start = performance.now();
            document.getElementById('Eseguibtn').click();
            for (let turn = 0; memo.value === '' && turn < 20; ++turn) await Promise.resolve();
            if (memo.value === '') throw new Error('no report');
            times.push(performance.now() - start);
            await new Promise((resolve) => requestAnimationFrame(resolve));
            frames.push(performance.now() - start);
        }
        return { times, frames };
    });

    const gz = (name) => zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
    const served = ['index.html', 'style.css', 'app.js', 'core.js', 'dialogs.js', 'statusline.js', 'lists.js',
        'list-job.js', 'list-sinks.js', 'worker.js', 'rows-worker.js', 'list-core.js', 'list-host.js', 'tributello.js', 'tributello.wasm'];
    const total = served.reduce((sum, name) => sum + gz(name), 0);

    console.log(`ready: median ${median(ready).toFixed(0)} ms, fastest ${Math.min(...ready).toFixed(0)} ms (10 loads)`);
    console.log(`compute to report in the area: median ${median(compute.times).toFixed(2)} ms, slowest ${Math.max(...compute.times).toFixed(2)} ms; ` +
        `to the next frame: median ${median(compute.frames).toFixed(1)} ms, slowest ${Math.max(...compute.frames).toFixed(1)} ms (50 clicks)`);
    console.log(`page and module, gzip: ${(total / 1024).toFixed(0)} KiB (module ${(gz('tributello.wasm') / 1024).toFixed(0)} KiB + ${(gz('tributello.js') / 1024).toFixed(0)} KiB)`);
} finally {
    await session.close();
}
