// SPDX-License-Identifier: EUPL-1.2
// Registers the service worker that keeps the page for use without a network (sw.js), and says
// so in the page when a new version is ready: the page changes version only when asked, by
// reloading, so that it never runs with files of two versions.
const box = document.getElementById('update');

function announce(worker) {
    box.hidden = false;
    document.getElementById('update-reload').onclick = () => {
        if (worker) {
            navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
            worker.postMessage('skip-waiting');
        } else {
            location.reload();
        }
    };
}

async function register() {
    const controlled = navigator.serviceWorker.controller !== null;
    const registration = await navigator.serviceWorker.register('sw.js');
    if (controlled && registration.waiting) announce(registration.waiting);
    registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => {
            if (worker.state === 'installed' && controlled) announce(worker);
        });
    });
    // Another tab took the new version: this one runs the old until reloaded.
    navigator.serviceWorker.addEventListener('controllerchange', () => {
        if (controlled && box.hidden) announce(null);
    });
}

// Without it the page works as before, online only. After the page's own loading, which the
// worker's copying would slow down.
function start() {
    register().catch((error) => console.warn('Tributello: the page is not kept for offline use:', error));
}
if ('serviceWorker' in navigator && box) {
    if (document.readyState === 'complete') start();
    else window.addEventListener('load', start, { once: true });
}
