// SPDX-License-Identifier: EUPL-1.2
// The list section: a CSV file chosen or dropped is computed on several workers by the batch
// tool's own code (list-job.js), its result written as it is made into a file the person chooses
// or gathered for a download (list-sinks.js); the page shows the progress and lists the refused
// rows. One list at a time: a second file while one runs is refused.
// Every text from the file or the tool is put in as text, never as markup.
import { localDate } from './core.js';
import { runList, SinkError } from './list-job.js';
import { DownloadSink, FileSink, kDownloadLimit, sizeText, TooBigError } from './list-sinks.js';
import { decimalSeparator, separatorWithArticle } from './separator.js';

const $ = (id) => document.getElementById(id);
const kProgram = 'tributello-batch: ';

// The run in progress: {file, controller, refusal}; null between runs.
let job = null;
// The file of the last run whose numbers did not tell its decimal separator: the person is asked.
let untold = null;
let downloadUrl = null;

// What a page may set before it loads, as the tests do: {workers, downloadLimit}.
const settings = () => globalThis.tributelloLists ?? {};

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

// A disabled button loses the focus to the page's body: it goes from Calcola to Annulla as the
// run starts, and back as it ends.
function setRunning(running) {
    const [run, cancel] = [$('list-run'), $('list-cancel')];
    const from = running ? [run, $('list-file')] : [cancel];
    const moves = from.includes(document.activeElement);
    run.disabled = running;
    cancel.disabled = !running;
    $('list-file').disabled = running;
    $('list-progress-box').hidden = !running;
    if (moves) (running ? cancel : run).focus();
}

function revokeDownload() {
    if (downloadUrl) {
        URL.revokeObjectURL(downloadUrl);
        downloadUrl = null;
    }
}

function resetResult() {
    $('list-error').hidden = true;
    $('list-choose').hidden = true;
    $('list-download-box').hidden = true;
    $('list-refused-box').hidden = true;
    $('list-refused').replaceChildren();
    revokeDownload();
}

function resultName(file, report) {
    const base = file.name.replace(/\.[^.]*$/, '') || 'elenco';
    return report ? `${base}-prospetti.txt` : `${base}-tributello.csv`;
}

// How the page asks for the decimal separator that a list's numbers do not tell.
const kGiveTheSeparator = 'sceglierlo qui sotto';
const asked = ({ separatorUnknown }, text) => (separatorUnknown ? `${text}: ${kGiveTheSeparator}` : text);

// The tool's messages as the page shows them: without the program's name, asking for the decimal
// separator as the page does.
const shown = (messages) => messages.map((message) => {
    const { whole } = message;
    return asked(message, whole.startsWith(kProgram) ? whole.slice(kProgram.length) : whole);
});

function offerDownload(blob, name) {
    downloadUrl = URL.createObjectURL(blob);
    const link = $('list-download');
    link.href = downloadUrl;
    link.download = name;
    link.textContent = `Scarica ${name}`;
    $('list-download-box').hidden = false;
}

function showRefused(refused, refusedCount) {
    const rows = refused.map((message) => {
        const { line, text } = message;
        const row = document.createElement('tr');
        const at = document.createElement('td');
        const why = document.createElement('td');
        at.textContent = String(line);
        why.textContent = asked(message, text);
        row.append(at, why);
        return row;
    });
    $('list-refused').replaceChildren(...rows);
    const more = $('list-refused-more');
    more.hidden = refusedCount <= refused.length;
    more.textContent = `Sono elencate le prime ${refused.length} di ${refusedCount} righe rifiutate; ` +
        'il file del risultato ha il motivo di ognuna nella colonna esito.';
    $('list-refused-box').hidden = false;
}

// Which separator read the list, where that is not simply the page's choice; where it was the
// person's, a number of the list that says otherwise (`stats.disagreeing`, from the tool).
function separatorNote(separator, stats) {
    if (separator?.source === 'list' && separator.symbol !== decimalSeparator()) {
        return ` I numeri dell'elenco sono scritti con ${separatorWithArticle(separator.symbol)} come separatore decimale: letti così.`;
    }
    if (separator?.source === 'option') {
        const told = stats?.disagreeing ? String.fromCharCode(stats.disagreeing) : '';
        const against = told
            ? `, come scelto, ma alla riga ${stats.disagreeingLine} un numero è scritto con ${separatorWithArticle(told)}`
            : '';
        return ` Letto con ${separatorWithArticle(separator.symbol)} come separatore decimale${against}.`;
    }
    return '';
}

function showResult(file, sink, result, seconds) {
    const { status, encoding, refused, stats, messages, hint, separator } = result;
    if (status === 2) {
        // A broken file, a missing column, a bad option: the tool's own message names the line.
        fail(shown(messages).join('\n') || 'Il file non si può leggere.');
        say('Elenco non calcolato.');
        if (messages.some((message) => message.separatorUnknown)) {
            // Its numbers read two ways ("4,750"): the person says which, for this list.
            untold = file;
            $('list-choose').hidden = false;
        }
        return;
    }
    const saved = sink instanceof FileSink ? ` e salvato in ${sink.name}` : '';
    if (sink instanceof DownloadSink) offerDownload(sink.blob, sink.name);
    const read = encoding === 'windows-1252' ? ' Il file era in Windows-1252: il risultato è in UTF-8.' : '';
    const note = `${separatorNote(separator, stats)}${read}`;
    say(stats.rows === 0
        ? `Elenco calcolato in ${seconds.toFixed(1)} s${saved}: il file non ha righe dopo l'intestazione.${note}`
        : stats.refused === 0
        ? `Elenco calcolato in ${seconds.toFixed(1)} s${saved}: tutte le righe accettate.${note}`
        : `Elenco calcolato in ${seconds.toFixed(1)} s${saved}: ${stats.refused} ${stats.refused === 1 ? 'riga rifiutata' : 'righe rifiutate'}.${note}`);
    // Most rows are no number with this separator and the other would read them: the section
    // offers to switch.
    if (hint) $('elenchi').dispatchEvent(new CustomEvent('separator-hint', { detail: { separator: hint } }));
    if (stats.refused > 0) showRefused(refused, stats.refused);
    if (stats.ambiguous > 0) {
        // Rows whose numbers read two ways, past what told the list nothing: the person says
        // which separator, for this list.
        untold = file;
        $('list-choose').hidden = false;
    }
}

function showFailure(error, sink) {
    const cause = error instanceof SinkError ? error.cause : error;
    if (error.name === 'AbortError') {
        say('Calcolo annullato.');
    } else if (cause instanceof TooBigError) {
        fail(`Il risultato supera ${sizeText(cause.limit)}, il massimo che questo browser può offrire da ` +
             'scaricare: il calcolo è stato fermato e nessun file è stato scritto. Dividi l\'elenco in ' +
             'parti più piccole, o usa un browser che salva il risultato direttamente su file.');
        say('Elenco non calcolato.');
    } else if (error instanceof SinkError) {
        fail(`Il risultato non si è potuto scrivere in ${sink.name}: ${error.message}`);
        say('Elenco non calcolato.');
    } else {
        fail(`Il calcolo si è interrotto: ${error.message}`);
        say('Elenco non calcolato.');
    }
}

// Where the result goes: the file the person chooses, where the browser can write one as it is
// made; else a download. Null when the person closes the save box: that is their "no".
async function chooseSink(name, report) {
    const type = report ? 'text/plain' : 'text/csv';
    if (typeof window.showSaveFilePicker === 'function') {
        try {
            const handle = await window.showSaveFilePicker({
                suggestedName: name,
                types: [{ description: report ? 'Prospetti di pagamento' : 'Elenco CSV', accept: { [type]: [report ? '.txt' : '.csv'] } }],
            });
            return new FileSink(handle);
        } catch (e) {
            if (e?.name === 'AbortError') return null;
            // A browser that may not use the box here: a download.
        }
    }
    const sink = new DownloadSink(`${type};charset=utf-8`, settings().downloadLimit ?? kDownloadLimit);
    sink.name = name;
    return sink;
}

// A second file while a list runs: refused, and the run goes on as it was.
function refuse(file) {
    job.refusal = `È in corso il calcolo di ${job.file.name}: attendi che finisca, o annullalo, ` +
        `prima di calcolare ${file.name}.`;
    fail(job.refusal);
}

// Computes `file`. The list's own numbers tell its decimal separator, the page's choice serving
// where they tell nothing, as the desktop's regional settings serve the tool; `decimal`, where
// given, is the person's word for this list (asked when its numbers read two ways).
async function compute(file, decimal = null) {
    if (job) {
        refuse(file);
        return;
    }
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
    const separator = decimalSeparator();
    const current = { file, controller: new AbortController(), refusal: null };
    job = current;
    setRunning(true);
    $('list-progress').value = 0;
    const sink = await chooseSink(resultName(file, report), report);
    if (!sink) {
        say('Nessun file scelto: elenco non calcolato.');
        job = null;
        setRunning(false);
        return;
    }
    say(`Calcolo di ${file.name} in corso…`);
    const [year, month, day] = date.split('-').map(Number);
    const options = {
        name: file.name, date: { year, month, day }, decimal, systemDecimal: separator, report,
    };
    const started = performance.now();
    try {
        const result = await runList({
            file, options, sink,
            workers: settings().workers, signal: current.controller.signal,
            onProgress: (done) => { $('list-progress').value = done; },
        });
        if (result.status === 2) await sink.abort();
        showResult(file, sink, result, (performance.now() - started) / 1000);
    } catch (e) {
        try {
            await sink.abort();
        } catch {
            // the failure that stopped the run is the one to show
        }
        showFailure(e, sink);
    } finally {
        if (current.refusal && $('list-error').textContent === current.refusal) $('list-error').hidden = true;
        job = null;
        setRunning(false);
    }
}

export function startLists() {
    $('list-date').value = today();
    $('list-form').addEventListener('submit', (event) => {
        event.preventDefault();
        compute($('list-file').files[0]);
    });
    $('list-cancel').addEventListener('click', () => job?.controller.abort());
    for (const [id, symbol] of [['list-choose-comma', ','], ['list-choose-point', '.']]) {
        $(id).addEventListener('click', () => untold && compute(untold, symbol));
    }
    addEventListener('pagehide', revokeDownload);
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
        if (file && job) {
            refuse(file);
        } else if (file) {
            const files = new DataTransfer();
            files.items.add(file);
            $('list-file').files = files.files;
            compute(file);
        }
    });
}
