// SPDX-License-Identifier: EUPL-1.2
// The page's figures, in headless Chromium against the page served on localhost:
//   - ready: from navigation to every control usable (median and fastest of 10 loads);
//   - compute: from the click on Esegui to the report drawn (median of 50 clicks);
//   - transferred: the bytes a first visit takes from the server (the service worker and what it
//     keeps included), as serve.mjs sends them, and each file's size plain, gzip and brotli;
//   - warm reload: the bytes 10 reloads take from the network once the service worker keeps the
//     page, and the time to ready (median of the 10) beside the cold loads'.
//   node web/bench/page_bench.mjs      (needs build-web/; the lists' figures: lists_bench.mjs)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { openPage, site, startBrowser } from '../tests/support.mjs';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

// The bytes the server writes on its connections, headers included, while `on`.
function countServer(server) {
    const sockets = new Set();
    server.on('connection', (socket) => sockets.add(socket));
    const written = () => [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, 0);
    let start = 0;
    return {
        start() { start = written(); },
        stop() { return written() - start; },
    };
}

const session = await startBrowser();
const served = countServer(session.server);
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

    // A first visit, until the service worker has kept the page: everything the server sent.
    const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const visitContext = await session.browser.newContext({ locale: 'it-IT' });
    const visit = await visitContext.newPage();
    served.start();
    await visit.goto(session.address);
    await visit.waitForFunction(() => document.documentElement.dataset.core === 'ready');
    await controlled(visit);
    await visit.evaluate(() => navigator.serviceWorker.ready);
    const firstVisit = served.stop();

    // A warm reload: what Chromium's network layer counts for the page, and what reaches the server.
    const cdp = await visitContext.newCDPSession(visit);
    await cdp.send('Network.enable');
    let networkBytes = 0;
    cdp.on('Network.loadingFinished', ({ encodedDataLength }) => { networkBytes += encodedDataLength; });
    served.start();
    const reloads = [];
    for (let i = 0; i < 10; ++i) {
        await visit.reload();
        await visit.waitForFunction(() => document.documentElement.dataset.core === 'ready');
        reloads.push(await visit.evaluate(() => performance.getEntriesByName('tributello-ready')[0].startTime));
    }
    const warm = served.stop();
    await visitContext.close();

    // Each file of the site, plain and compressed as serve.mjs compresses it.
    const kept = JSON.parse(/const kSite = (.*);/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1]).files;
    const sizes = ['index.html', 'sw.js', 'manifest.webmanifest', ...kept].map((name) => {
        const plain = fs.readFileSync(path.join(site, name));
        const text = !name.endsWith('.png');
        return {
            name, plain: plain.length,
            gzip: text ? zlib.gzipSync(plain, { level: 9 }).length : plain.length,
            br: text ? zlib.brotliCompressSync(plain, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length : plain.length,
        };
    });
    const sum = (key) => sizes.reduce((total, file) => total + file[key], 0);

    console.log(`ready: median ${median(ready).toFixed(0)} ms, fastest ${Math.min(...ready).toFixed(0)} ms (10 loads)`);
    console.log(`compute to report in the area: median ${median(compute.times).toFixed(2)} ms, slowest ${Math.max(...compute.times).toFixed(2)} ms; ` +
        `to the next frame: median ${median(compute.frames).toFixed(1)} ms, slowest ${Math.max(...compute.frames).toFixed(1)} ms (50 clicks)`);
    console.log(`first visit, everything the server wrote (brotli, headers included): ${kib(firstVisit)}`);
    console.log(`the page's files (index.html, sw.js, the manifest and the ${kept.length} the service worker keeps): ` +
        `${kib(sum('plain'))} plain, ${kib(sum('gzip'))} gzip -9, ${kib(sum('br'))} brotli 11`);
    for (const file of sizes) console.log(`  ${file.name}: ${file.plain} B, gzip ${file.gzip} B, brotli ${file.br} B`);
    console.log(`warm reload, 10 times: ${networkBytes} B over the network, ${warm} B from the server (the browser's ` +
        `check of sw.js may come a moment later); ready: median ${median(reloads).toFixed(0)} ms, fastest ${Math.min(...reloads).toFixed(0)} ms`);
} finally {
    await session.close();
}
