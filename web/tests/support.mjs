// SPDX-License-Identifier: EUPL-1.2
// What the browser tests share: the page served on localhost and Debian's Chromium driven by
// playwright-core. A browser or a server that cannot start fails the test; nothing is skipped.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const site = process.env.TRIBUTELLO_WEB_SITE ?? path.join(root, 'build-web', 'site');
// The files the site is made of, under their own names: Node loads the module from there.
export const pageFiles = process.env.TRIBUTELLO_WEB_PAGE ?? path.join(root, 'build-web', 'page');

// The page's core.js under Node, and the module it loads from the same files: { page, core }.
export async function loadPageCore() {
    const page = await import(pathToFileURL(path.join(pageFiles, 'core.js')).href);
    const core = await page.loadCore({ wasmBinary: fs.readFileSync(path.join(pageFiles, 'tributello.wasm')) });
    return { page, core };
}

// Chromium from TRIBUTELLO_CHROMIUM, or the first chromium on PATH.
export function chromiumPath() {
    if (process.env.TRIBUTELLO_CHROMIUM) return process.env.TRIBUTELLO_CHROMIUM;
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('which', [name], { encoding: 'utf8' }).trim();
        } catch {
            // not this one
        }
    }
    throw new Error('Chromium is not installed (scripts/web.sh installs it)');
}

// The flags this machine's Chromium needs: no network of its own beyond the page.
export const kArgs = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
];

export async function startBrowser() {
    if (!fs.existsSync(path.join(site, 'index.html'))) {
        throw new Error(`the page is not built in ${site} (scripts/web.sh builds it)`);
    }
    const { server, address } = await serve({ root: site, port: 0 });
    const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: kArgs });
    return {
        address,
        browser,
        server,
        async close() {
            await browser.close();
            await new Promise((resolve) => server.close(resolve));
        },
    };
}

// Takes the save box away from the pages of `context`: no headless browser answers its dialog
// (Chromium's closes at once, which the page takes as the person's "no"), so a list's result is
// a download. Returns the context.
export async function withoutSaveBox(context) {
    await context.addInitScript(() => { window.showSaveFilePicker = undefined; });
    return context;
}

// A new page with its own context: `locale` is the browser's language, `viewport` its size;
// `init` (a function and its argument) runs in the page before its scripts. The page has no save
// box (withoutSaveBox) unless `init` gives one.
export async function openPage(session, { locale = 'it-IT', viewport = { width: 1000, height: 700 }, hash = '', hasTouch = false, init = null } = {}) {
    const context = await withoutSaveBox(await session.browser.newContext({ locale, viewport, hasTouch, acceptDownloads: true }));
    if (init) await context.addInitScript(...init);
    const page = await context.newPage();
    const failures = [];
    page.on('pageerror', (error) => failures.push(error));
    await page.goto(session.address + hash);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    page.failures = failures;
    return page;
}

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Every violation axe-core finds on the page as it stands, all rules of WCAG 2.1 A and AA and
// axe's best practices, in the light scheme and in the dark; `state` names the state in the
// message. The page is left in the light scheme.
export async function assertNoViolations(page, state) {
    if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
    const violations = [];
    for (const colorScheme of ['dark', 'light']) {
        await page.emulateMedia({ colorScheme });
        violations.push(...await page.evaluate(async (scheme) => {
            const result = await window.axe.run(document, { resultTypes: ['violations'] });
            return result.violations.map((v) => `${scheme}: ${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
        }, colorScheme));
    }
    assert.deepEqual(violations, [], `axe on ${state}`);
}
