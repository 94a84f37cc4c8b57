#!/usr/bin/env node
// SPDX-License-Identifier: EUPL-1.2
// Serves the built page (build-web/site) on localhost and prints its address: static files only,
// compressed with gzip where the browser accepts it. Any other web server serves the folder as
// well; this one needs nothing but Node.
//   node web/serve.mjs [--port N] [--root DIR]     (port 0: any free port)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.json': 'application/json',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.csv': 'text/csv; charset=utf-8',
};

// Starts the server; resolves with it and its address once it listens.
export function serve({ root = path.join(here, '..', 'build-web', 'site'), port = 8080 } = {}) {
    const cache = new Map();  // path -> {plain, gzipped}
    const load = (file) => {
        const stat = fs.statSync(file);
        const known = cache.get(file);
        if (known && known.mtime === stat.mtimeMs) return known;
        const plain = fs.readFileSync(file);
        const entry = { mtime: stat.mtimeMs, plain, gzipped: zlib.gzipSync(plain, { level: 9 }) };
        cache.set(file, entry);
        return entry;
    };
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://localhost');
        let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
        if (!file.startsWith(path.normalize(root))) {
            response.writeHead(403).end();
            return;
        }
        if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
        let entry;
        try {
            entry = load(file);
        } catch {
            response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('Non trovato\n');
            return;
        }
        const headers = {
            'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream',
            'Cache-Control': 'no-cache',
            'X-Content-Type-Options': 'nosniff',
            'Content-Security-Policy':
                "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
                "img-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'",
            'Vary': 'Accept-Encoding',
        };
        const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
        const body = gzip ? entry.gzipped : entry.plain;
        if (gzip) headers['Content-Encoding'] = 'gzip';
        headers['Content-Length'] = body.length;
        response.writeHead(200, headers);
        response.end(request.method === 'HEAD' ? undefined : body);
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            resolve({ server, address: `http://localhost:${server.address().port}/` });
        });
    });
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const options = {};
    for (let i = 2; i < process.argv.length; i += 2) {
        const [name, value] = [process.argv[i], process.argv[i + 1]];
        if (name === '--port') options.port = Number(value);
        else if (name === '--root') options.root = path.resolve(value);
        else {
            console.error(`uso: node web/serve.mjs [--port N] [--root DIR]`);
            process.exit(2);
        }
    }
    const { address } = await serve(options);
    console.log(`Tributello: ${address}`);
}
