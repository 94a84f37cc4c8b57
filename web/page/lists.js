// SPDX-License-Identifier: EUPL-1.2
// The list section: a CSV file chosen or dropped is computed in a worker by the batch tool's own
// code; the page shows the progress, offers the result for download and lists the refused rows.
// Every text from the file or the tool is put in as text, never as markup.
import { localDate } from './core.js';
import { decimalSeparator } from './separator.js';

const $ = (id) => document.getElementById(id);

let worker = null;
let downloadUrl = null;

function today() {
    const { year, month, day } = localDate();
    const two = (n) => String(n).padStart(2, '0');
    return `${String(year).padStart(4, '0')}-${two(month)}-${two(day)}`;
}

function say(text) {
    $('list-status').textContent = text;
}

function fail(text) {
    const box = $('list-error');
    box.textContent = text;
    box.hidden = false;
}

function setRunning(running) {
    $('list-run').disabled = running;
    $('list-cancel').disabled = !running;
    $('list-file').disabled = running;
    $('list-progress-box').hidden = !running;
}

function resetResult() {
    $('list-error').hidden = true;
    $('list-download-box').hidden = true;
    $('list-refused-box').hidden = true;
    $('list-refused').replaceChildren();
    if (downloadUrl) {
        URL.revokeObjectURL(downloadUrl);
        downloadUrl = null;
    }
}

function resultName(file, report) {
    const base = file.name.replace(/\.[^.]*$/, '') || 'elenco';
    return report ? `${base}-prospetti.txt` : `${base}-tributello.csv`;
}

function showResult(file, report, answer) {
    const { status, encoding, result, refused, refusedCount, messages, seconds } = answer;
    if (status === 2) {
        // A broken file, a missing column, a bad option: the tool's own message names the line.
        fail(messages.map((m) => m.replace(/^tributello-batch: /, '')).join('\n') ||
             'Il file non si può leggere.');
        say('Elenco non calcolato.');
        return;
    }
    downloadUrl = URL.createObjectURL(result);
    const link = $('list-download');
    link.href = downloadUrl;
    link.download = resultName(file, report);
    link.textContent = `Scarica ${link.download}`;
    $('list-download-box').hidden = false;

    const read = encoding === 'windows-1252' ? ' Il file era in Windows-1252: il risultato è in UTF-8.' : '';
    say(refusedCount === 0
        ? `Elenco calcolato in ${seconds.toFixed(1)} s: tutte le righe accettate.${read}`
        : `Elenco calcolato in ${seconds.toFixed(1)} s: ${refusedCount} righe rifiutate.${read}`);
    if (refusedCount > 0) {
        const rows = refused.map(({ line, reason }) => {
            const row = document.createElement('tr');
            const at = document.createElement('td');
            const why = document.createElement('td');
            at.textContent = String(line);
            why.textContent = reason;
            row.append(at, why);
            return row;
        });
        $('list-refused').replaceChildren(...rows);
        const more = $('list-refused-more');
        more.hidden = refusedCount <= refused.length;
        more.textContent = `Sono elencate le prime ${refused.length} di ${refusedCount} righe rifiutate; ` +
            'il file scaricato ha il motivo di ognuna nella colonna esito.';
        $('list-refused-box').hidden = false;
    }
}

function compute(file) {
    resetResult();
    if (!file) {
        fail('Scegli prima un file CSV.');
        return;
    }
    const date = $('list-date').value;
    if (!/^\d{4}-\d{2}-\d{2}$/.test(date)) {
        fail('Scrivi la data dei prospetti (AAAA-MM-GG).');
        $('list-date').focus();
        return;
    }
    const report = document.querySelector('input[name="list-kind"]:checked').value === 'report';
    worker ??= new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
    setRunning(true);
    $('list-progress').value = 0;
    say(`Calcolo di ${file.name} in corso…`);
    worker.onmessage = ({ data }) => {
        if (data.type === 'progress') {
            $('list-progress').value = data.done;
            return;
        }
        setRunning(false);
        if (data.type === 'failed') {
            fail(`Il calcolo si è interrotto: ${data.message}`);
            say('Elenco non calcolato.');
            return;
        }
        showResult(file, report, data);
    };
    worker.onerror = () => {
        setRunning(false);
        fail('Il calcolo non si è potuto avviare in questo browser.');
        say('Elenco non calcolato.');
        worker = null;
    };
    worker.postMessage({ file, separator: decimalSeparator(), date, report, today: localDate() });
}

export function startLists() {
    $('list-date').value = today();
    $('list-form').addEventListener('submit', (event) => {
        event.preventDefault();
        compute($('list-file').files[0]);
    });
    $('list-cancel').addEventListener('click', () => {
        worker?.terminate();
        worker = null;
        setRunning(false);
        say('Calcolo annullato.');
    });
    const drop = $('drop');
    drop.addEventListener('dragover', (event) => {
        event.preventDefault();
        drop.classList.add('over');
    });
    drop.addEventListener('dragleave', () => drop.classList.remove('over'));
    drop.addEventListener('drop', (event) => {
        event.preventDefault();
        drop.classList.remove('over');
        const file = event.dataTransfer.files[0];
        if (file) {
            const files = new DataTransfer();
            files.items.add(file);
            $('list-file').files = files.files;
            compute(file);
        }
    });
}
