// SPDX-License-Identifier: EUPL-1.2
// The site step (web/tools/site.mjs) on a small page of its own: every reference, in any file,
// leads to a file of the site; a change reaches the name of every file that leads to it, and no
// other; files that import each other are named together.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { buildSite } from '../tools/site.mjs';

let work;
before(() => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'tributello-site-'));
});
after(() => fs.rmSync(work, { recursive: true, force: true }));

const kPage = {
    'index.html': '<link rel="stylesheet" href="style.css"><link rel="manifest" href="manifest.webmanifest">' +
        '<script type="module" src="main.js"></script>',
    'manifest.webmanifest': '{"icons": [{"src": "icons/big.png"}]}',
    'sw.js': 'const kSite = __TRIBUTELLO_SITE__;',
    'style.css': '.a { background: url(icons/small.png) } .b { background: url("./icons/small.png") }',
    // A cycle: main and view import each other; view starts a worker by URL.
    'main.js': "import { view } from './view.js';\nexport const name = 'main.js';\nview();",
    'view.js': "import { name } from './main.js';\nexport function view() { new Worker(new URL('./work.js', import.meta.url)); }",
    'work.js': "import * as m from \"./lib/module.js\";\nfetch(`lib/data.bin`);",
    'lib/module.js': "export const file = new URL('data.bin', import.meta.url);",
    'lib/data.bin': 'data',
    'icons/small.png': 'small',
    'icons/big.png': 'big',
    'package.json': '{ "type": "module" }',
};

function build(name, changes = {}) {
    const page = path.join(work, `${name}-page`);
    for (const [file, text] of Object.entries({ ...kPage, ...changes })) {
        fs.mkdirSync(path.dirname(path.join(page, file)), { recursive: true });
        fs.writeFileSync(path.join(page, file), text);
    }
    const siteDir = path.join(work, name);
    const { version } = buildSite(page, siteDir);
    const files = {};
    const walk = (dir, prefix) => {
        for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
            if (entry.isDirectory()) walk(path.join(dir, entry.name), `${prefix}${entry.name}/`);
            else files[prefix + entry.name] = fs.readFileSync(path.join(dir, entry.name), 'utf8');
        }
    };
    walk(siteDir, '');
    // Each file's hashed name by its own name.
    const named = Object.fromEntries(Object.keys(files).map((file) => [file.replace(/\.[0-9a-f]{10}(\.[^.]+)$/, '$1'), file]));
    return { version, files, named };
}

test('names by content, references rewritten in HTML, CSS, manifests and modules', () => {
    const { files, named } = build('one');
    assert.deepEqual(Object.keys(named).sort(), Object.keys(kPage).filter((file) => file !== 'package.json').sort());
    for (const fixed of ['index.html', 'manifest.webmanifest', 'sw.js']) assert.equal(named[fixed], fixed);
    for (const [file, hashed] of Object.entries(named)) {
        if (!['index.html', 'manifest.webmanifest', 'sw.js'].includes(file)) assert.match(hashed, /\.[0-9a-f]{10}\.[^.]+$/, file);
    }
    const base = (file) => path.posix.basename(named[file]);
    assert.equal(files['index.html'], `<link rel="stylesheet" href="${named['style.css']}"><link rel="manifest" href="manifest.webmanifest">` +
        `<script type="module" src="${named['main.js']}"></script>`);
    assert.equal(files['manifest.webmanifest'], `{"icons": [{"src": "${named['icons/big.png']}"}]}`);
    assert.equal(files[named['style.css']], `.a { background: url(${named['icons/small.png']}) } .b { background: url("./${named['icons/small.png']}") }`);
    assert.match(files[named['main.js']], new RegExp(`from './${base('view.js')}'`));
    assert.match(files[named['main.js']], /name = 'main\.js'/, 'a text that names the file itself stays');
    assert.match(files[named['view.js']], new RegExp(`from './${base('main.js')}'.*new URL\\('./${base('work.js')}'`, 's'));
    assert.equal(files[named['work.js']], `import * as m from "./${named['lib/module.js']}";\nfetch(\`${named['lib/data.bin']}\`);`);
    assert.equal(files[named['lib/module.js']], `export const file = new URL('${base('lib/data.bin')}', import.meta.url);`);

    // The service worker keeps what the page leads to, not the manifest's icons.
    const site = JSON.parse(/const kSite = (.*);/.exec(files['sw.js'])[1]);
    assert.deepEqual(site.files, ['icons/small.png', 'lib/data.bin', 'lib/module.js', 'main.js', 'style.css', 'view.js', 'work.js']
        .map((file) => named[file]).sort());
    assert.deepEqual(Object.keys(site.digests), ['index.html', 'manifest.webmanifest']);
});

test('a change renames its file and those that lead to it, and no other', () => {
    const one = build('two-a');
    const again = build('two-b');
    assert.deepEqual(again.named, one.named, 'the same page gives the same names');
    assert.equal(again.version, one.version);
    const changed = build('two-c', { 'lib/data.bin': 'other data' });
    const renamed = Object.keys(one.named).filter((file) => one.named[file] !== changed.named[file]).sort();
    assert.deepEqual(renamed, ['lib/data.bin', 'lib/module.js', 'main.js', 'view.js', 'work.js']);
    assert.notEqual(changed.version, one.version);
    assert.notEqual(changed.files['sw.js'], one.files['sw.js']);
    assert.notEqual(changed.files['index.html'], one.files['index.html']);
    // A change of the service worker alone is a new version: its cache is never the old one's.
    assert.notEqual(build('two-d', { 'sw.js': `${kPage['sw.js']}\n// another\n` }).version, one.version);
});
