// SPDX-License-Identifier: EUPL-1.2
// web/serve.mjs on a copy of the built site: bad addresses are refused and the server goes on,
// nothing outside its root is served, the page's policy and the safety headers go with every
// answer, hashed files are kept for ever and the others revalidated.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { serve } from '../serve.mjs';
import { site } from './support.mjs';

let work;
let server;
let port;
let siteRoot;
before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'tributello-serve-'));
    // The root, and beside it a folder whose name starts with the root's.
    siteRoot = path.join(work, 'site');
    fs.cpSync(site, siteRoot, { recursive: true });
    fs.mkdirSync(`${siteRoot}-private`);
    fs.writeFileSync(`${siteRoot}-private/secret.txt`, 'secret\n');
    fs.writeFileSync(path.join(work, 'outside.txt'), 'outside\n');
    fs.symlinkSync(path.join(work, 'outside.txt'), path.join(siteRoot, 'out.txt'));
    fs.symlinkSync(`${siteRoot}-private`, path.join(siteRoot, 'private'));
    fs.symlinkSync('index.html', path.join(siteRoot, 'inside.html'));
    ({ server } = await serve({ root: siteRoot, port: 0 }));
    port = server.address().port;
});
after(async () => {
    if (server) await new Promise((resolve) => server.close(resolve));
    if (work) fs.rmSync(work, { recursive: true, force: true });
});

// The answer to one request, `target` sent as it is written (no normalisation on the way).
function get(target, headers = {}) {
    return new Promise((resolve, reject) => {
        const request = http.request({ host: '127.0.0.1', port, path: target, headers: { Host: `localhost:${port}`, ...headers } });
        request.on('response', (response) => {
            const parts = [];
            response.on('data', (part) => parts.push(part));
            response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(parts) }));
        });
        request.on('error', reject);
        request.setTimeout(5000, () => request.destroy(new Error(`no answer to ${target}`)));
        request.end();
    });
}

const hashedFile = (pattern) => fs.readdirSync(siteRoot).find((name) => pattern.test(name));

describe('serve.mjs', () => {
    test('bad addresses and what is outside the root are refused; the server goes on', async () => {
        const cases = [
            ['/%E0%A4%A', 400],
            ['/index.html%00', 400],
            [`/..%2F${path.basename(siteRoot)}-private/secret.txt`, 404],
            [`/../${path.basename(siteRoot)}-private/secret.txt`, 404],
            ['/out.txt', 404],
            ['/private/secret.txt', 404],
            ['/nothing.js', 404],
            ['/inside.html', 200],
            ['/', 200],
        ];
        const answers = [];
        for (const [target] of cases) {
            const answer = await get(target).catch(() => ({ status: 'no answer', body: '' }));
            answers.push([target, answer.status]);
            assert.doesNotMatch(answer.body.toString(), /secret|outside/, target);
        }
        assert.deepEqual(answers, cases);
        assert.equal((await get('/', { Host: 'tributello.example' })).status, 421);
    });

    test('the page\'s policy, as a header too, with what only a header can say', async () => {
        const page = fs.readFileSync(path.join(siteRoot, 'index.html'), 'utf8');
        const tag = /<meta [^>]*http-equiv="Content-Security-Policy"[^>]*>/.exec(page)?.[0] ?? '';
        const meta = /content="([^"]*)"/.exec(tag);
        assert.ok(meta, 'the page has its policy in a <meta>');
        assert.match(meta[1], /default-src 'self'/);
        for (const target of ['/', `/${hashedFile(/^app\..*\.js$/)}`, '/sw.js', '/nothing.js']) {
            const { headers } = await get(target);
            if (target !== '/nothing.js') assert.equal(headers['content-security-policy'], `${meta[1]}; frame-ancestors 'none'`, target);
            assert.equal(headers['x-frame-options'], 'DENY', target);
            assert.equal(headers['referrer-policy'], 'no-referrer', target);
            assert.equal(headers['x-content-type-options'], 'nosniff', target);
        }
    });

    test('hashed files are kept for ever, the others revalidated: 304 while unchanged', async () => {
        for (const name of [hashedFile(/^app\..*\.js$/), hashedFile(/\.wasm$/), hashedFile(/^style\..*\.css$/)]) {
            assert.match((await get(`/${name}`)).headers['cache-control'], /max-age=31536000, immutable/, name);
        }
        for (const target of ['/', '/index.html', '/sw.js', '/manifest.webmanifest']) {
            const first = await get(target);
            assert.equal(first.headers['cache-control'], 'no-cache', target);
            assert.ok(first.headers.etag && first.headers['last-modified'], target);
            const byTag = await get(target, { 'If-None-Match': first.headers.etag });
            assert.equal(byTag.status, 304, target);
            assert.equal(byTag.body.length, 0, target);
            assert.equal((await get(target, { 'If-Modified-Since': first.headers['last-modified'] })).status, 304, target);
            assert.equal((await get(target, { 'If-None-Match': '"another"' })).status, 200, target);
        }
        // A changed file is sent again.
        const { headers } = await get('/manifest.webmanifest');
        fs.appendFileSync(path.join(siteRoot, 'manifest.webmanifest'), '\n');
        assert.equal((await get('/manifest.webmanifest', { 'If-None-Match': headers.etag })).status, 200);
    });

    test('text and the module compressed with brotli or gzip, as the browser accepts', async () => {
        const wasm = hashedFile(/\.wasm$/);
        const plain = fs.readFileSync(path.join(siteRoot, wasm));
        const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync };
        for (const coding of ['gzip', 'br']) {
            const answer = await get(`/${wasm}`, { 'Accept-Encoding': coding });
            assert.equal(answer.headers['content-encoding'], coding);
            assert.equal(answer.headers['content-type'], 'application/wasm');
            assert.ok(answer.body.length < plain.length * 0.45, `${coding}: ${answer.body.length} bytes`);
            assert.deepEqual(decode[coding](answer.body), plain);
        }
        const icon = await get(`/${hashedFile(/^icon-192\..*\.png$/)}`, { 'Accept-Encoding': 'br, gzip' });
        assert.equal(icon.headers['content-encoding'], undefined);
        assert.equal(icon.headers['content-type'], 'image/png');
        assert.equal((await get('/manifest.webmanifest')).headers['content-type'], 'application/manifest+json');
    });
});
