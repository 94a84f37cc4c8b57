// SPDX-License-Identifier: EUPL-1.2
// The page kept by its service worker, in headless Chromium: after one visit it reloads, computes
// and runs a list with the network off; a warm reload takes nothing from the network; a new
// version is announced, and a page only ever runs with the files of one version; a page whose
// files did not come says so.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';
import { buildSite } from '../tools/site.mjs';
import { assertNoViolations, chromiumPath, kArgs, pageFiles, root, site, startBrowser, withoutSaveBox } from './support.mjs';

const sample = path.join(root, 'samples', 'immobili.csv');
const workedExample = {
    LEdit1: 'MARIO', LEdit2: 'ROSSI', LEdit3: 'RSSMRA70A01H501S',
    Edit1: '1000,50', Edit6: '5', Edit2: '7', Edit3: '103,29', Edit4: '100', Edit5: '12',
};

let session;
let work;
before(async () => {
    session = await startBrowser();
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'tributello-offline-'));
});
after(async () => {
    await session?.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
});

// What reaches `server`: each request's address and status, as it is answered.
function logRequests(server) {
    const log = [];
    server.on('request', (request, response) => {
        response.on('finish', () => log.push(`${request.url} ${response.statusCode}`));
    });
    return log;
}

const ready = (page) => page.waitForFunction(() => document.documentElement.dataset.core === 'ready');

// A first visit in a context of its own, until the service worker controls the page.
async function visit(browser, address) {
    const context = await withoutSaveBox(await browser.newContext({ locale: 'it-IT', acceptDownloads: true }));
    const page = await context.newPage();
    page.failures = [];
    page.on('pageerror', (error) => page.failures.push(error));
    await page.goto(address);
    await ready(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
    return { context, page };
}

// The bytes that came over the network for the page, as Chromium's network layer counts them.
async function countNetwork(context, page) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    const counted = { bytes: 0, requests: [] };
    cdp.on('Network.responseReceived', ({ response }) => {
        if (!response.fromServiceWorker) counted.requests.push(response.url);
    });
    cdp.on('Network.loadingFinished', ({ encodedDataLength }) => {
        counted.bytes += encodedDataLength;
    });
    return counted;
}

async function computeReport(page) {
    for (const [id, text] of Object.entries(workedExample)) await page.fill(`#${id}`, text);
    await page.click('#Eseguibtn');
    await page.waitForFunction(() => document.getElementById('Memo1').value.split('\n').length === 23);
    return page.inputValue('#Memo1');
}

describe('installable', () => {
    test('Chromium finds nothing missing to install the page; each icon has the size it names', async () => {
        const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
        assert.equal(manifest.display, 'standalone');
        assert.equal(manifest.lang, 'it');
        assert.ok(manifest.icons.some((icon) => icon.purpose === 'maskable'));
        for (const icon of manifest.icons) {
            const png = fs.readFileSync(path.join(site, icon.src));
            assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
        }
        // Not in a private window (a test browser's contexts are): a profile of its own.
        const profile = fs.mkdtempSync(path.join(work, 'profile-'));
        const context = await chromium.launchPersistentContext(profile, { executablePath: chromiumPath(), headless: true, args: kArgs });
        try {
            const page = await context.newPage();
            await page.goto(session.address);
            await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
            const cdp = await context.newCDPSession(page);
            assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
            assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
        } finally {
            await context.close();
        }
    });
});

describe('offline', () => {
    test('after one visit, with the network off: a first list on that page, then a reload and Esegui', async () => {
        const log = logRequests(session.server);
        const { context, page } = await visit(session.browser, session.address);
        const online = await computeReport(page);
        await context.setOffline(true);
        log.length = 0;

        // The list's workers were never loaded on this page: they come from the service worker.
        await page.click('#tab-elenchi');
        await page.setInputFiles('#list-file', sample);
        await page.check('input[name="list-decimal"][value=","]');
        await page.click('#list-run');
        await page.waitForFunction(() => !document.getElementById('list-run').disabled);
        assert.equal(await page.isHidden('#list-error'), true, await page.textContent('#list-error'));
        assert.match(await page.textContent('#list-status'), /^Elenco calcolato in [\d.]+ s: tutte le righe accettate\.$/);
        assert.equal(await page.isVisible('#list-download'), true);

        await page.reload();
        await ready(page);
        await page.click('#tab-calcolo');
        assert.equal(await computeReport(page), online);
        assert.deepEqual(log, [], 'nothing reaches the server');
        assert.deepEqual(page.failures, []);
        await context.close();
    });

    test('a list whose worker cannot be loaded: the message, and the status agrees', async () => {
        const context = await withoutSaveBox(await session.browser.newContext({ locale: 'it-IT', serviceWorkers: 'block' }));
        const page = await context.newPage();
        await page.route(/\/worker\.[0-9a-f]+\.js$/, (route) => route.abort('internetdisconnected'));
        await page.goto(`${session.address}#elenchi`);
        await ready(page);
        await page.setInputFiles('#list-file', sample);
        await page.click('#list-run');
        await page.waitForFunction(() => !document.getElementById('list-run').disabled);
        assert.equal(await page.isVisible('#list-error'), true);
        assert.notEqual((await page.textContent('#list-error')).trim(), '');
        assert.equal(await page.textContent('#list-status'), 'Elenco non calcolato.');
        await context.close();
    });

    test('a warm reload takes 0 bytes from the network; the check for a new version gets a 304', async () => {
        const { context, page } = await visit(session.browser, session.address);
        const log = logRequests(session.server);
        const counted = await countNetwork(context, page);
        await page.reload();
        await ready(page);
        assert.deepEqual(log, []);
        // Chromium checks for a new service worker a moment after a navigation: sw.js, revalidated.
        await new Promise((resolve) => setTimeout(resolve, 3000));
        assert.deepEqual(log.filter((line) => line !== '/sw.js 304'), []);
        assert.deepEqual(counted.requests, []);
        assert.equal(counted.bytes, 0);
        await context.close();
    });

    test('a new version is announced, and taken only on reload: never two versions in one page', async () => {
        // Version 1 is the built site; version 2 the same page with another style sheet and
        // another computing worker.
        const deployed = path.join(work, 'deployed');
        fs.cpSync(site, deployed, { recursive: true });
        const changed = path.join(work, 'page');
        fs.cpSync(pageFiles, changed, { recursive: true });
        fs.appendFileSync(path.join(changed, 'style.css'), '\n/* version 2 */\n');
        fs.appendFileSync(path.join(changed, 'rows-worker.js'), '\n// version 2\n');
        const second = path.join(work, 'second');
        const v2 = buildSite(changed, second);
        const filesOf = (dir) => new Set(fs.readdirSync(dir));
        const v1Files = filesOf(deployed);
        const v1Version = /"version":"([0-9a-f]+)"/.exec(fs.readFileSync(path.join(deployed, 'sw.js'), 'utf8'))[1];
        const v2Files = filesOf(second);
        const styleOf = (files) => [...files].find((name) => /^style\..*\.css$/.test(name));
        assert.notEqual(styleOf(v1Files), styleOf(v2Files));

        const { server, address } = await serve({ root: deployed, port: 0 });
        try {
            const { context, page } = await visit(session.browser, address);
            assert.equal(await page.isHidden('#update'), true);
            const styleInUse = (tab) => tab.$eval('link[rel="stylesheet"]', (link) => new URL(link.href).pathname.slice(1));
            assert.equal(await styleInUse(page), styleOf(v1Files));

            // Halfway through putting version 2 up: all of it but index.html. The new service
            // worker finds the page of another version than its own and is not installed.
            for (const name of v2Files) {
                if (name !== 'index.html') fs.copyFileSync(path.join(second, name), path.join(deployed, name));
            }
            const installed = await page.evaluate(async () => {
                const registration = await navigator.serviceWorker.getRegistration();
                await registration.update().catch(() => {});
                const worker = registration.installing;
                if (!worker) return registration.waiting ? 'installed' : 'not started';
                await new Promise((resolve) => worker.addEventListener('statechange', () => {
                    if (worker.state === 'installed' || worker.state === 'redundant') resolve();
                }));
                return worker.state;
            });
            assert.equal(installed, 'redundant');
            assert.deepEqual(await page.evaluate(() => caches.keys()), [`tributello-${v1Version}`]);
            assert.equal(await page.isHidden('#update'), true);

            // Version 2 goes up whole beside version 1, as a server that keeps the old files has it.
            // It is announced on the first visit's page, and again after a reload.
            fs.cpSync(second, deployed, { recursive: true });
            await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
            await page.waitForSelector('#update:not([hidden])', { timeout: 10000 });
            await page.reload();
            await ready(page);
            await page.waitForSelector('#update:not([hidden])', { timeout: 10000 });
            assert.equal((await page.textContent('#update')).replace(/\s+/g, ' ').trim(),
                'Nuova versione disponibile: ricarica');
            await assertNoViolations(page, 'the announcement of a new version');
            assert.equal(await styleInUse(page), styleOf(v1Files));

            // While version 2 waits, another tab still gets version 1 whole.
            const other = await context.newPage();
            const otherLoaded = [];
            other.on('requestfinished', (request) => otherLoaded.push(new URL(request.url()).pathname.slice(1)));
            await other.goto(address);
            await ready(other);
            assert.equal(await styleInUse(other), styleOf(v1Files));
            for (const name of otherLoaded.filter(Boolean)) assert.ok(v1Files.has(name), `${name} is not of version 1`);

            const loaded = [];
            page.on('requestfinished', async (request) => {
                loaded.push([new URL(request.url()).pathname.slice(1), (await request.response())?.fromServiceWorker()]);
            });
            await Promise.all([page.waitForEvent('load'), page.click('#update-reload')]);
            await ready(page);
            assert.equal(await styleInUse(page), styleOf(v2Files));
            assert.ok(loaded.length >= 5, `${loaded.length} files`);
            for (const [name, fromWorker] of loaded) {
                assert.ok(name === '' || v2Files.has(name), `${name} is not of version 2`);
                if (name !== 'sw.js') assert.equal(fromWorker, true, `${name} came from the network`);
            }
            assert.equal(await page.isHidden('#update'), true);
            assert.deepEqual(page.failures, []);

            // The other tab, still of version 1, is told; its files stay while it is open, even
            // once the server has only version 2's: its first list loads its workers from them.
            await other.waitForSelector('#update:not([hidden])', { timeout: 10000 });
            for (const name of v1Files) {
                if (!v2Files.has(name)) fs.rmSync(path.join(deployed, name));
            }
            // Nor does the browser's HTTP cache have them any more, as it may drop anything.
            await (await context.newCDPSession(other)).send('Network.clearBrowserCache');
            await other.click('#tab-elenchi');
            await other.setInputFiles('#list-file', sample);
            await other.click('#list-run');
            await other.waitForFunction(() => /calcolato/.test(document.getElementById('list-status').textContent));
            assert.equal(await other.isHidden('#list-error'), true, await other.textContent('#list-error'));
            assert.match(await other.textContent('#list-status'), /tutte le righe accettate/);
            for (const name of otherLoaded.filter(Boolean)) assert.ok(v1Files.has(name), `${name} is not of version 1`);
            assert.ok(otherLoaded.some((name) => /^rows-worker\./.test(name)), otherLoaded.join(' '));
            assert.deepEqual((await page.evaluate(() => caches.keys())).sort(),
                [`tributello-${v1Version}`, `tributello-${v2.version}`].sort());

            // Once it has gone, the next page loaded leaves version 2's cache alone.
            await other.close();
            await page.reload();
            await ready(page);
            await page.waitForFunction(async (kept) => (await caches.keys()).join() === kept,
                `tributello-${v2.version}`, { timeout: 10000 });
            await context.close();
        } finally {
            await new Promise((resolve) => server.close(resolve));
        }
    });

    test('a page whose files did not come, as from a site halfway through an update, says so instead of its form', async () => {
        // The policy lets the page's own inline script run, and no other.
        const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
        const policy = /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)[1];
        const inline = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)];
        assert.equal(inline.length, 1);
        assert.ok(policy.includes(`'sha256-${crypto.createHash('sha256').update(inline[0][1]).digest('base64')}'`), policy);
        const cases = [
            { name: 'none of its hashed files', missing: /\.[0-9a-f]{10}\.(js|css|wasm|png)$/, form: false },
            { name: 'a module the page imports', missing: /\/core\.[0-9a-f]{10}\.js$/, form: false },
            { name: 'its style sheet', missing: /\/style\.[0-9a-f]{10}\.css$/, form: true },
        ];
        for (const c of cases) {
            const context = await session.browser.newContext({ locale: 'it-IT', serviceWorkers: 'block' });
            const page = await context.newPage();
            await page.route(c.missing, (route) => route.fulfill({ status: 404, body: 'Non trovato' }));
            await page.goto(session.address);
            await page.waitForSelector('#not-loaded:not([hidden])', { timeout: 10000 });
            assert.match(await page.textContent('#not-loaded'), /^La pagina non si è caricata/, c.name);
            assert.equal(await page.isVisible('#Form1'), c.form, c.name);
            await context.close();
        }
        // A page that comes whole never shows it.
        const context = await session.browser.newContext({ locale: 'it-IT', serviceWorkers: 'block' });
        const page = await context.newPage();
        await page.goto(session.address);
        await ready(page);
        assert.equal(await page.isHidden('#not-loaded'), true);
        await assertNoViolations(page, 'the page whole');
        await page.evaluate(() => { document.getElementById('not-loaded').hidden = false; });
        await assertNoViolations(page, 'the message that the page did not load');
        await context.close();
    });
});
