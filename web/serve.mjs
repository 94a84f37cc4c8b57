#!/usr/bin/env node
// SPDX-License-Identifier: EUPL-1.2
// Serves the built page (build-web/site) on localhost and prints its address: static files only,
// compressed with brotli or gzip where the browser accepts it. Any other web server serves the
// folder as well; this one needs nothing but Node, and answers only on the loopback address.
//   node web/serve.mjs [--port N] [--root DIR]     (port 0: any free port)
// Files named by their content's hash (app.1a2b3c4d5e.js) may be kept for ever; the others are
// asked for again each time, and answered 304 while they have not changed.
import crypto from 'node:crypto';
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
    '.mjs': 'text/javascript; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.csv': 'text/csv; charset=utf-8',
    '.txt': 'text/plain; charset=utf-8',
};
const kCompressed = new Set(['.html', '.css', '.js', '.mjs', '.json', '.webmanifest', '.wasm', '.svg', '.csv', '.txt']);
const kHashedName = /\.[0-9a-f]{10}\.[^./]+$/;
// Names a page may be asked for by: anything else is another site's name for this address.
const kLoopbackHosts = new Set(['localhost', '127.0.0.1', '[::1]']);
// The page's own policy (its <meta>), and what only a header can say.
const kPolicyMeta = /<meta\s[^>]*http-equiv=["']?Content-Security-Policy["']?[^>]*>/i;
const kContent = /\scontent="([^"]*)"|\scontent='([^']*)'/i;
const kFallbackPolicy = "default-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'";

const kSafety = {
    'X-Content-Type-Options': 'nosniff',
    'X-Frame-Options': 'DENY',
    'Referrer-Policy': 'no-referrer',
};

function answer(response, status, text, headers = {}) {
    response.writeHead(status, { ...kSafety, 'Content-Type': 'text/plain; charset=utf-8', ...headers });
    response.end(`${text}\n`);
}

// The codings of an Accept-Encoding header that it accepts: those with a weight above 0.
function acceptedCodings(header) {
    const codings = new Set();
    for (const part of header.split(',')) {
        const [name, ...params] = part.split(';').map((text) => text.trim().toLowerCase());
        const weight = params.find((param) => /^q\s*=/.test(param));
        if (name && !(weight && Number(weight.replace(/^q\s*=\s*/, '')) === 0)) codings.add(name);
    }
    return codings;
}

// The host a request names, or null where it names none clearly: one Host header, and a target
// in absolute form ("http://host/path") only for that host.
function hostOf(request) {
    const hosts = request.rawHeaders.filter((_, i) => i % 2 === 0 && request.rawHeaders[i].toLowerCase() === 'host');
    if (hosts.length !== 1) return null;
    const host = /^(\[[^\]]*\]|[^:]*)(?::\d+)?$/.exec(request.headers.host)?.[1].toLowerCase();
    if (!request.url.startsWith('/')) {
        let target;
        try {
            target = new URL(request.url);
        } catch {
            return null;
        }
        if (target.protocol !== 'http:' || target.hostname.toLowerCase() !== host) return null;
    }
    return host ?? null;
}

// Starts the server; resolves with it and its address once it listens. A connection that sends
// nothing for `idleSeconds` is closed, and no more than `maxConnections` are open at once, so
// that idle connections cannot use up the process's files.
export function serve({ root = path.join(here, '..', 'build-web', 'site'), port = 8080, idleSeconds = 10, maxConnections = 200 } = {}) {
    const files = new Map();  // real path -> {key, plain, etag, lastModified, ready, gzip?, br?}
    const load = (file) => {
        const stat = fs.statSync(file);
        if (!stat.isFile()) return null;
        const key = `${stat.mtimeMs}:${stat.size}:${stat.ino}`;
        const known = files.get(file);
        if (known?.key === key) return known;
        const plain = fs.readFileSync(file);
        const entry = {
            key, plain,
            etag: `"${crypto.createHash('sha256').update(plain).digest('base64url').slice(0, 22)}"`,
            lastModified: stat.mtime.toUTCString(),
            ready: new Set(),  // the codings compressed so far
        };
        files.set(file, entry);
        return entry;
    };
    // Compressed once per version of a file, off the main thread (brotli's best takes a second
    // for the module): begun for the root's files as the server starts.
    const compressed = (entry, coding) => {
        entry[coding] ??= new Promise((resolve, reject) => {
            const done = (error, bytes) => {
                if (error) {
                    reject(error);
                    return;
                }
                entry.ready.add(coding);
                resolve(bytes);
            };
            if (coding === 'br') {
                zlib.brotliCompress(entry.plain, {
                    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: entry.plain.length },
                }, done);
            } else {
                zlib.gzip(entry.plain, { level: 9 }, done);
            }
        });
        return entry[coding];
    };
    // A file of the root, by its real path: a link that leads out of the root is not followed.
    let realRoot;
    try {
        realRoot = fs.realpathSync(root);
    } catch {
        return Promise.reject(new Error(`la cartella ${root} non esiste (scripts/web.sh costruisce la pagina)`));
    }
    const inRoot = (file) => {
        const relative = path.relative(realRoot, file);
        return relative === '' || (!relative.startsWith(`..${path.sep}`) && relative !== '..' && !path.isAbsolute(relative));
    };
    const find = (pathname) => {
        let file = path.join(realRoot, pathname);
        if (pathname.endsWith('/')) file = path.join(file, 'index.html');
        if (!inRoot(file)) return null;
        let real;
        try {
            real = fs.realpathSync(file);
        } catch {
            return null;
        }
        if (!inRoot(real)) return null;
        const entry = load(real);
        return entry && { file: real, entry };
    };
    const policy = () => {
        let page;
        try {
            page = load(path.join(realRoot, 'index.html'));
        } catch {
            page = null;
        }
        const meta = page && kContent.exec(kPolicyMeta.exec(page.plain.toString('utf8'))?.[0] ?? '');
        return `${meta ? meta[1] ?? meta[2] : kFallbackPolicy}; frame-ancestors 'none'`;
    };

    for (const name of fs.readdirSync(realRoot)) {
        const file = path.join(realRoot, name);
        if (!kCompressed.has(path.extname(name))) continue;
        try {
            const entry = load(file);
            if (entry && entry.plain.length < (16 << 20)) compressed(entry, 'br').catch(() => {});
        } catch {
            // found again, or not, when asked for
        }
    }

    const server = http.createServer(async (request, response) => {
        const host = hostOf(request);
        if (host === null) {
            answer(response, 400, 'Richiesta non valida');
            return;
        }
        if (!kLoopbackHosts.has(host)) {
            answer(response, 421, 'Solo localhost');
            return;
        }
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            answer(response, 405, 'Metodo non ammesso', { Allow: 'GET, HEAD' });
            return;
        }
        let pathname;
        try {
            pathname = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        } catch {
            pathname = null;
        }
        if (pathname === null || pathname.includes('\0')) {
            answer(response, 400, 'Indirizzo non valido');
            return;
        }
        let found;
        try {
            found = find(pathname);
        } catch {
            found = null;
        }
        if (!found) {
            answer(response, 404, 'Non trovato');
            return;
        }
        const { file, entry } = found;
        const ext = path.extname(file);
        const headers = {
            ...kSafety,
            'Content-Type': kTypes[ext] ?? 'application/octet-stream',
            'Content-Security-Policy': policy(),
            'Cache-Control': kHashedName.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
            'ETag': entry.etag,
            'Last-Modified': entry.lastModified,
        };
        if (kCompressed.has(ext)) headers.Vary = 'Accept-Encoding';
        // Brotli once it is made; until then gzip, made in a moment.
        const accepted = acceptedCodings(request.headers['accept-encoding'] ?? '');
        const br = accepted.has('br');
        const gzip = accepted.has('gzip');
        if (br && kCompressed.has(ext)) compressed(entry, 'br').catch(() => {});
        const coding = !kCompressed.has(ext) ? null
            : br && (entry.ready.has('br') || !gzip) ? 'br'
            : gzip ? 'gzip'
            : null;
        if (coding) headers.ETag = `"${entry.etag.slice(1, -1)}-${coding}"`;
        // One tag for the file's bytes, with the coding after it: any of them means these bytes.
        const match = request.headers['if-none-match'];
        const unchanged = match !== undefined
            ? match.split(',').some((tag) => tag.trim() === '*' ||
                tag.trim().replace(/^W\//, '').replace(/-(br|gzip)"$/, '"') === entry.etag)
            : request.headers['if-modified-since'] === entry.lastModified;
        if (unchanged) {
            response.writeHead(304, headers).end();
            return;
        }
        let body = entry.plain;
        try {
            if (coding) body = await compressed(entry, coding);
        } catch {
            answer(response, 500, 'Errore del server');
            return;
        }
        if (coding) headers['Content-Encoding'] = coding;
        headers['Content-Length'] = body.length;
        response.writeHead(200, headers);
        response.end(request.method === 'HEAD' ? undefined : body);
    });
    server.setTimeout(idleSeconds * 1000);
    server.headersTimeout = idleSeconds * 1000;
    server.keepAliveTimeout = Math.min(5, idleSeconds) * 1000;
    server.maxConnections = maxConnections;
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
    try {
        const { address } = await serve(options);
        console.log(`Tributello: ${address}`);
    } catch (error) {
        console.error(`serve.mjs: ${error.message}`);
        process.exit(1);
    }
}
