// SPDX-License-Identifier: EUPL-1.2
// web/serve.mjs on a copy of the built site: bad addresses are refused and the server goes on,
// nothing outside its root is served, the page's policy and the safety headers go with every
// answer, hashed files are kept for ever and the others revalidated.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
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

// The status line's code of the answer to `text` sent as it is over a connection of its own.
function raw(text, toPort = port) {
    return new Promise((resolve, reject) => {
        const socket = net.connect(toPort, '127.0.0.1', () => socket.write(text));
        let got = '';
        socket.on('data', (part) => {
            got += part;
            const status = /^HTTP\/1\.1 (\d{3})/.exec(got);
            if (status) {
                socket.destroy();
                resolve(Number(status[1]));
            }
        });
        socket.on('error', reject);
        socket.setTimeout(5000, () => socket.destroy(new Error(`no answer to ${text}`)));
    });
}

// Resolves with the milliseconds until the server closes `socket`.
const closed = (socket) => {
    const start = performance.now();
    return new Promise((resolve) => socket.on('close', () => resolve(performance.now() - start)));
};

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
        // The host is named once, and a target in absolute form names the same.
        const requests = [
            [`GET http://evil.example/index.html HTTP/1.1\r\nHost: localhost:${port}\r\n\r\n`, 400],
            [`GET http://localhost:${port}/index.html HTTP/1.1\r\nHost: localhost:${port}\r\n\r\n`, 200],
            [`GET / HTTP/1.1\r\nHost: localhost:${port}\r\nHost: evil.example\r\n\r\n`, 400],
            ['GET / HTTP/1.1\r\n\r\n', 400],
        ];
        const statuses = [];
        for (const [text] of requests) statuses.push([text, await raw(text)]);
        assert.deepEqual(statuses, requests);
    });

    test('an idle connection is closed; connections over the cap are refused, the others served', { timeout: 10000 }, async () => {
        const small = await serve({ root: siteRoot, port: 0, idleSeconds: 0.5, maxConnections: 3 });
        const smallPort = small.server.address().port;
        try {
            const open = async () => {
                const socket = net.connect(smallPort, '127.0.0.1');
                await new Promise((resolve) => socket.once('connect', resolve));
                return socket;
            };
            const idle = [await open(), await open(), await open()];
            const idleFor = idle.map(closed);
            const over = await open();
            assert.ok((await closed(over)) < 400, 'the fourth connection closed at once');
            for (const ms of await Promise.all(idleFor)) assert.ok(ms > 300 && ms < 3000, `idle connection closed after ${ms} ms`);
            assert.equal(await raw(`GET / HTTP/1.1\r\nHost: localhost:${smallPort}\r\n\r\n`, smallPort), 200);
        } finally {
            await new Promise((resolve) => small.server.close(resolve));
        }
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
        // A coding of weight 0 is refused: gzip it is.
        for (const accepted of ['br;q=0, gzip', 'gzip, br; q=0.0', 'BR;Q=0,gzip;q=0.5']) {
            assert.equal((await get(`/${wasm}`, { 'Accept-Encoding': accepted })).headers['content-encoding'], 'gzip', accepted);
        }
        assert.equal((await get(`/${wasm}`, { 'Accept-Encoding': 'gzip;q=0, br;q=0' })).headers['content-encoding'], undefined);
        const icon = await get(`/${hashedFile(/^icon-192\..*\.png$/)}`, { 'Accept-Encoding': 'br, gzip' });
        assert.equal(icon.headers['content-encoding'], undefined);
        assert.equal(icon.headers['content-type'], 'image/png');
        assert.equal((await get('/manifest.webmanifest')).headers['content-type'], 'application/manifest+json');
    });
});
