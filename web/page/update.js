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

// A worker installed while another controls the page is a new version; the first one, on a
// first visit, is not: the page is already of its version. Whether the page is controlled is
// asked each time, as the first visit's worker takes the page over once it is installed.
async function register() {
    const container = navigator.serviceWorker;
    let controller = container.controller;
    const registration = await container.register('sw.js');
    container.controller?.postMessage('loaded');
    if (container.controller && registration.waiting) announce(registration.waiting);
    registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => {
            if (worker.state === 'installed' && container.controller) announce(worker);
        });
    });
    // Another tab took the new version: this one runs the old until reloaded.
    container.addEventListener('controllerchange', () => {
        if (controller && box.hidden) announce(null);
        controller = container.controller;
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
