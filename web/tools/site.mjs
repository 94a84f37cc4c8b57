#!/usr/bin/env node
// SPDX-License-Identifier: EUPL-1.2
// Makes the site from the page's files: every file gets a name with its content's hash
// (app.js -> app.1a2b3c4d5e.js) and every reference to it is rewritten, so that a browser may keep
// such a file for ever; only the addresses a browser asks for by name keep theirs (kFixed). The
// service worker learns the version and the files it keeps for offline use.
//   node web/tools/site.mjs PAGE_DIR SITE_DIR
// A reference is a quoted text or a CSS url() that names a file of the page, relative to the file
// it is in: imports, workers, new URL(...), src and href all are. Files that name each other are
// hashed together.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const kFixed = new Set(['index.html', 'manifest.webmanifest', 'sw.js']);
// Node's marker that the page's scripts are modules: of no use to a browser.
const kLeftOut = new Set(['package.json']);
const kText = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.svg']);
const kSitePlaceholder = '__TRIBUTELLO_SITE__';
// A hashed name: base.<10 hex digits>.ext (serve.mjs knows them by this).
export const kHashedName = /\.[0-9a-f]{10}\.[^./]+$/;

const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

function listFiles(dir, prefix = '') {
    return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
        const name = prefix + entry.name;
        if (entry.isDirectory()) return listFiles(path.join(dir, entry.name), `${name}/`);
        return kLeftOut.has(name) ? [] : [name];
    });
}

// The references of a text file: where each stands in the text and which file it names.
function referencesOf(name, text, files) {
    const found = [];
    const pattern = /(["'`])([^"'`\s<>]+?)\1|url\(\s*([^)"'\s]+)\s*\)/g;
    for (const match of text.matchAll(pattern)) {
        const value = match[2] ?? match[3];
        const target = path.posix.normalize(path.posix.join(path.posix.dirname(name), value));
        if (!files.has(target) || target === name) continue;
        const start = match.index + match[0].indexOf(value);
        found.push({ start, end: start + value.length, value, target });
    }
    return found;
}

// `value` pointing at `renamed` instead: the same directories, the new last part.
const retarget = (value, renamed) => value.slice(0, value.lastIndexOf('/') + 1) + path.posix.basename(renamed);

const hashedName = (name, hash) => {
    const ext = path.posix.extname(name);
    return `${name.slice(0, name.length - ext.length)}.${hash.slice(0, 10)}${ext}`;
};

// Groups of files that reach each other (Tarjan), each group after every group it refers to.
function groupsInOrder(names, edges) {
    const index = new Map();
    const low = new Map();
    const stack = [];
    const onStack = new Set();
    const groups = [];
    let next = 0;
    const visit = (name) => {
        index.set(name, next);
        low.set(name, next++);
        stack.push(name);
        onStack.add(name);
        for (const target of edges.get(name)) {
            if (!index.has(target)) {
                visit(target);
                low.set(name, Math.min(low.get(name), low.get(target)));
            } else if (onStack.has(target)) {
                low.set(name, Math.min(low.get(name), index.get(target)));
            }
        }
        if (low.get(name) === index.get(name)) {
            const group = [];
            let member;
            do {
                member = stack.pop();
                onStack.delete(member);
                group.push(member);
            } while (member !== name);
            groups.push(group.sort());
        }
    };
    for (const name of names) if (!index.has(name)) visit(name);
    return groups;
}

export function buildSite(pageDir, siteDir) {
    const names = listFiles(pageDir).sort();
    const files = new Set(names);
    const contents = new Map(names.map((name) => [name, fs.readFileSync(path.join(pageDir, name))]));
    const references = new Map(names.map((name) => [name,
        kText.has(path.posix.extname(name)) ? referencesOf(name, contents.get(name).toString('utf8'), files) : []]));
    // Fixed names never change: a reference to one does not tie the two files' hashes.
    const edges = new Map(names.map((name) => [name,
        new Set(references.get(name).map((r) => r.target).filter((target) => !kFixed.has(target)))]));

    const renamed = new Map();
    const output = new Map();
    // The text with the references rewritten; those into the group itself by `inGroup`.
    const rewrite = (name, inGroup) => {
        if (!references.get(name).length) return contents.get(name);
        const text = contents.get(name).toString('utf8');
        let result = '';
        let at = 0;
        for (const { start, end, value, target } of references.get(name)) {
            const to = renamed.get(target) ?? inGroup.get(target);
            result += text.slice(at, start) + (to ? retarget(value, to) : value);
            at = end;
        }
        return Buffer.from(result + text.slice(at), 'utf8');
    };
    for (const group of groupsInOrder(names, edges)) {
        const fixed = group.filter((name) => kFixed.has(name));
        const hashed = group.filter((name) => !kFixed.has(name));
        // One hash for the whole group, from its members with their references outside it.
        const outside = new Map();
        const whole = crypto.createHash('sha256');
        for (const name of hashed) whole.update(name).update('\0').update(rewrite(name, outside)).update('\0');
        const groupHash = whole.digest('hex');
        const inGroup = new Map(hashed.map((name) => [name, hashedName(name, digest(groupHash + name))]));
        for (const name of hashed) {
            renamed.set(name, inGroup.get(name));
            output.set(inGroup.get(name), rewrite(name, inGroup));
        }
        for (const name of fixed) output.set(name, rewrite(name, inGroup));
    }

    // The service worker keeps what the page loads (all that index.html leads to), and checks the
    // digests of the files with fixed names, so that it never keeps a page of another version than
    // its own. The manifest's icons are the browser's to fetch when the page is installed.
    const reached = new Set();
    const reach = (name) => {
        if (reached.has(name) || name === 'manifest.webmanifest') return;
        reached.add(name);
        for (const { target } of references.get(name)) reach(target);
    };
    if (files.has('index.html')) reach('index.html');
    const kept = [...reached].filter((name) => !kFixed.has(name)).map((name) => renamed.get(name)).sort();
    const checked = ['index.html', 'manifest.webmanifest'].filter((name) => output.has(name));
    // Another service worker is another version too: its cache must never be the running one's.
    const version = digest([...kept, ...[...checked, 'sw.js'].filter((name) => output.has(name))
        .map((name) => digest(output.get(name)))].join('\n')).slice(0, 12);
    if (output.has('sw.js')) {
        const source = output.get('sw.js').toString('utf8');
        if (!source.includes(kSitePlaceholder)) throw new Error(`sw.js has no ${kSitePlaceholder}`);
        const site = { version, files: kept, digests: Object.fromEntries(checked.map((name) => [name, digest(output.get(name))])) };
        output.set('sw.js', Buffer.from(source.replace(kSitePlaceholder, JSON.stringify(site)), 'utf8'));
    }

    // Written beside the old site, then put in its place.
    const fresh = `${siteDir}.new`;
    fs.rmSync(fresh, { recursive: true, force: true });
    try {
        for (const [name, bytes] of output) {
            fs.mkdirSync(path.dirname(path.join(fresh, name)), { recursive: true });
            fs.writeFileSync(path.join(fresh, name), bytes);
        }
        fs.rmSync(siteDir, { recursive: true, force: true });
        fs.renameSync(fresh, siteDir);
    } finally {
        fs.rmSync(fresh, { recursive: true, force: true });
    }
    return { version, files: [...output.keys()].sort() };
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
    if (process.argv.length !== 4) {
        console.error('uso: node web/tools/site.mjs PAGE_DIR SITE_DIR');
        process.exit(2);
    }
    const { version, files } = buildSite(process.argv[2], process.argv[3]);
    console.log(`site ${version}: ${files.length} files in ${process.argv[3]}`);
}
