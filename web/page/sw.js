// SPDX-License-Identifier: EUPL-1.2
// Keeps the page for use without a network: each version of the site in a cache of its own,
// filled whole before it serves anything, and every answer from the one cache of the worker's
// own version, so that a page never gets files of two versions. A new version waits until the
// page asks for it (update.js). The pages of an older version that are still open when a new one
// takes over keep theirs: its cache stays until the last of them has gone, and a file named by
// its hash that this version does not have comes from there.

// This version and its files, written in by the site build (web/tools/site.mjs).
const kSite = __TRIBUTELLO_SITE__;
const kPrefix = 'tributello-';
const kCache = kPrefix + kSite.version;
const kPage = new URL('./', self.registration.scope).href;
// The pages open when this version took over, kept in its cache, where a stopped worker finds
// them again.
const kOldPages = new URL('old-pages', self.registration.scope).href;
const kHashedName = /\.[0-9a-f]{10}\.[^./]+$/;

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

// A file with a fixed name, checked against this version's digest: a server that has already
// moved on to another version fails the install, which the browser tries again later.
async function fetchChecked(name) {
    const response = await fetch(new Request(name, { cache: 'no-cache' }));
    const bytes = await response.clone().arrayBuffer();
    if (!response.ok || hex(await crypto.subtle.digest('SHA-256', bytes)) !== kSite.digests[name]) {
        throw new Error(`${name} is not this version's`);
    }
    return response;
}

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const cache = await caches.open(kCache);
        const checked = await Promise.all(Object.keys(kSite.digests).map(fetchChecked));
        await cache.addAll(kSite.files);
        await Promise.all(Object.keys(kSite.digests).map((name, i) =>
            cache.put(name === 'index.html' ? kPage : name, checked[i])));
    })().catch(async (error) => {
        await caches.delete(kCache);
        throw error;
    }));
});

const openPages = async () =>
    (await self.clients.matchAll({ type: 'window', includeUncontrolled: true })).map((client) => client.id);

// The other versions' caches go once none of the pages open at the takeover is left.
async function dropOldVersions() {
    const kept = await (await caches.open(kCache)).match(kOldPages);
    const old = kept ? await kept.json() : [];
    const open = new Set(await openPages());
    if (old.some((id) => open.has(id))) return;
    for (const name of await caches.keys()) {
        if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
    }
}

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        await (await caches.open(kCache)).put(kOldPages, new Response(JSON.stringify(await openPages())));
        await self.clients.claim();
        await dropOldVersions();
    })());
});

// A page says when it has loaded, so that the page it replaced has gone.
self.addEventListener('message', (event) => {
    if (event.data === 'skip-waiting') self.skipWaiting();
    if (event.data === 'loaded') event.waitUntil(dropOldVersions());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET') return;
    const url = new URL(request.url);
    const bare = url.origin + url.pathname;
    const page = request.mode === 'navigate' && (bare === kPage || bare === `${kPage}index.html`);
    event.respondWith((async () => {
        const cache = await caches.open(kCache);
        let kept = await cache.match(page ? kPage : request, { ignoreSearch: page });
        // A page of an older version asking for one of its own files.
        if (!kept && !page && kHashedName.test(url.pathname)) kept = await caches.match(request);
        return kept ?? fetch(request);
    })());
});
