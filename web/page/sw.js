// SPDX-License-Identifier: EUPL-1.2
// Keeps the page for use without a network: each version of the site in a cache of its own,
// filled whole before it serves anything, and every answer from the one cache of the worker's
// own version, so that a page never gets files of two versions. A new version waits until the
// page asks for it (update.js).

// This version and its files, written in by the site build (web/tools/site.mjs).
const kSite = __TRIBUTELLO_SITE__;
const kPrefix = 'tributello-';
const kCache = kPrefix + kSite.version;
const kPage = new URL('./', self.registration.scope).href;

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

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys()) {
            if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
        }
        await self.clients.claim();
    })());
});

self.addEventListener('message', (event) => {
    if (event.data === 'skip-waiting') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET') return;
    const url = new URL(request.url);
    const bare = url.origin + url.pathname;
    const page = request.mode === 'navigate' && (bare === kPage || bare === `${kPage}index.html`);
    event.respondWith((async () => {
        const cache = await caches.open(kCache);
        const kept = await cache.match(page ? kPage : request, { ignoreSearch: page });
        return kept ?? fetch(request);
    })());
});
