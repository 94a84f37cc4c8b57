// SPDX-License-Identifier: EUPL-1.2
// The window as a web page: its handlers, one per command, as on the desktop. Everything that
// computes or decides is in the WebAssembly module (core.js): the window's model says what
// Esegui, the input error and Reset do (the boxes, dings, writes, focus and report), and the page
// does it, as the desktop window's handlers do.
//
// Where the page departs from the window, as a web form does:
// - an input error keeps what was typed, where the window writes the model's defaults: the
//   fields the model names (a text that is no number, with its cause, or the amount out of
//   range) are named in the box, marked invalid with the reason beside them, and the first of
//   them takes the focus;
// - the decimal separator is the person's choice (separator.js), not the system's; the model's
//   defaults, written with a comma, are written with the separator chosen;
// - Chiudi cannot close a page the program did not open: it gives way to "Riapri";
// - accelerators need Alt: a letter alone presses nothing;
// - the report area and Inform. are reached by Tab, and a new report is announced.
import { loadCore, localDate } from './core.js';
import { boxIsOpen, informationBox, inputErrorBox, warningBox } from './dialogs.js';
import { chooseSeparator, decimalSeparator, separatorEvents, separatorName, separatorWithArticle, startSeparatorChoice } from './separator.js';
import { startStatusLine, stopClock } from './statusline.js';
import { startLists } from './lists.js';

const $ = (id) => document.getElementById(id);
const Memo1 = $('Memo1');
const Form1 = $('Form1');
const client = $('client');

// The edit fields, and the numeric ones, in the order they stand on the page (the tab order); each
// is named as the model names it.
const kFields = [...client.querySelectorAll('input.edit')];
const kNumberFields = kFields.filter((field) => field.classList.contains('number'));

// A text of the model as the page writes it into `field`: a number with the separator chosen.
function pageText(field, text, separator = decimalSeparator()) {
    return field.classList.contains('number') ? text.replaceAll(',', separator) : text;
}

// The fields' texts by name, as the model takes them.
function fieldTexts() {
    return Object.fromEntries(kFields.map((field) => [field.id, field.value]));
}

const coreReady = loadCore();
let messages = null;
coreReady.then((core) => {
    messages = core.messages();
    // Every control is usable from here on: the computation has loaded.
    document.documentElement.dataset.core = 'ready';
    performance.mark('tributello-ready');
});

// The chosen separator stands for the system's regional settings, read by each command.
function decimalSymbol() {
    return decimalSeparator();
}

// A new choice rewrites the fields that still hold their defaults (index.html holds the model's)
// as the old one wrote them, and says the marked fields' reasons anew.
separatorEvents.addEventListener('change', ({ detail }) => {
    for (const field of kNumberFields) {
        if (field.value === pageText(field, field.defaultValue, detail.previous)) {
            field.value = pageText(field, field.defaultValue, detail.separator);
        }
    }
    const marked = kNumberFields.filter((field) => field.getAttribute('aria-invalid') === 'true');
    if (marked.length > 0) {
        coreReady.then((core) => {
            const problems = core.inputProblems(fieldTexts(), decimalSymbol());
            for (const field of marked) showInvalid(field, problems.find((p) => p.field === field.id)?.reason);
        });
    }
});

// A short tone instead of the desktop's ding; the event lets a listener know it sounded.
let audio = null;
function Ding() {
    document.dispatchEvent(new CustomEvent('tributello-ding'));
    try {
        audio ??= new AudioContext();
        const tone = audio.createOscillator();
        const volume = audio.createGain();
        tone.frequency.value = 880;
        volume.gain.setValueAtTime(0.08, audio.currentTime);
        volume.gain.exponentialRampToValueAtTime(0.0001, audio.currentTime + 0.18);
        tone.connect(volume).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + 0.2);
    } catch {
        // No sound where the browser has none; the command goes on.
    }
}

// Moves the focus to a field as a command does: its whole text selected.
function SetFocus(field) {
    field.focus();
    field.select();
}

// The model's writes, in their order; a field written holds no mark.
function Write(writes) {
    for (const { field, text } of writes) {
        const control = $(field);
        control.value = pageText(control, text);
        if (control.classList.contains('number')) showInvalid(control, '');
    }
}

function ClearLines() {
    Memo1.value = '';
    $('report-status').textContent = '';
    FitReport();
}

// A numeric field marked invalid with the model's reason beside it, or unmarked (no reason).
function showInvalid(field, reason) {
    const error = $(`error-${field.id}`);
    error.hidden = !reason;
    error.textContent = reason || '';
    field.setAttribute('aria-describedby', reason ? `${error.id} hint-${field.id}` : `hint-${field.id}`);
    if (reason) {
        field.setAttribute('aria-invalid', 'true');
    } else {
        field.removeAttribute('aria-invalid');
    }
}

// Marks the fields the model names as the input error's causes, and only them; gives them in
// page order.
function markInvalid(problems) {
    for (const field of kNumberFields) showInvalid(field, problems.find((p) => p.field === field.id)?.reason);
    return problems.map((problem) => $(problem.field));
}

// The report area grows with its lines (a style of its own where the browser sizes it so).
const kSizedByStyle = CSS.supports('field-sizing', 'content');
function FitReport() {
    if (kSizedByStyle) return;
    Memo1.style.height = 'auto';
    Memo1.style.height = `${Memo1.scrollHeight + Memo1.offsetHeight - Memo1.clientHeight}px`;
}
window.addEventListener('resize', FitReport);

// Shows a new report: the area fits its lines and comes into view.
function ShowReport(lines) {
    Memo1.value = lines.join('\n');
    Memo1.scrollTop = 0;
    Memo1.scrollLeft = 0;
    FitReport();
    const report = $('report');
    const { top, bottom } = report.getBoundingClientRect();
    if (top < 0 || bottom > window.innerHeight) report.scrollIntoView({ block: 'start' });
}

// The status is emptied first and written a moment later, so that a report like the last one
// is announced again.
function AnnounceReport() {
    const status = $('report-status');
    status.textContent = '';
    if (Memo1.value !== '') {
        setTimeout(() => {
            if (Memo1.value !== '') status.textContent = 'Prospetto di pagamento aggiornato.';
        }, 100);
    }
}

// Runs a handler; whatever fails in it ends in AppException, as every failure does.
function handler(body) {
    return async () => {
        if (boxIsOpen()) return;
        try {
            await body();
        } catch {
            await AppException();
        }
    };
}

class InputError extends Error {}

async function EseguibtnClick() {
    const core = await coreReady;
    const outcome = core.esegui(fieldTexts(), decimalSymbol(), localDate());
    if (outcome.inputError) throw new InputError(outcome.stop);
    markInvalid([]);
    const report = outcome.lines.length > 0;
    if (report) ShowReport(outcome.lines);
    for (const warning of outcome.warnings) {
        if (report) await nextFrame();
        if (warning.ding) Ding();
        await warningBox(warning.message);
        Write(warning.writes);
        SetFocus($(warning.focus));
        if (warning.emptiesReport) ClearLines();
    }
    if (report) AnnounceReport();
}

// Lets the report be drawn behind the box that follows it.
function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

// The input-error box of the model, with the fields it names; what was typed stays where the
// window writes the model's defaults, and the focus goes to the first field named.
let reporting = false;
async function AppException() {
    if (reporting) return;
    reporting = true;
    try {
        const core = await coreReady.catch(() => null);
        const error = core?.windowModel().inputError;
        const text = error?.message ?? 'ERRORE.........\r Il programma non si è caricato.';
        const invalid = markInvalid(core ? core.inputProblems(fieldTexts(), decimalSymbol()) : []);
        await inputErrorBox(text, invalid.map((field) => field.labels[0].textContent));
        if (error?.dingAfterBox ?? true) Ding();
        if (invalid.length > 0) SetFocus(invalid[0]);
    } finally {
        reporting = false;
    }
}

async function ResetBtnClick() {
    const { reset } = (await coreReady).windowModel();
    Write(reset.writes);
    if (reset.emptiesReport) ClearLines();
    markInvalid([]); // the marks of an input error go with the rest
    // The window blinks out for 50 ms and takes no input meanwhile.
    client.inert = true;
    Form1.style.visibility = 'hidden';
    await new Promise((resolve) => setTimeout(resolve, 50));
    Form1.style.visibility = '';
    client.inert = false;
    SetFocus($(reset.focus));
}

function ChiudiBtnClick() {
    stopClock();
    window.close(); // only a window the program opened itself can be closed so
    Form1.hidden = true;
    $('closed').hidden = false;
    $('reopen').focus();
}

function StampaBtnClick() {
    // The report area's lines as they stand, as text; the browser prints them on one page.
    $('printout').textContent = Memo1.value;
    window.print();
}

async function InfoBtnClick() {
    const core = await coreReady;
    messages ??= core.messages();
    Ding();
    if ((await informationBox(messages.information)) === 'yes') {
        const link = $('feedback');
        link.href = messages.feedbackLink;
        link.click();
    }
}

// Upper-case entry, by the window's own rule (the model's, through the module): each letter
// becomes its upper case where Windows-1252 holds that as one character. Until the module is
// there, text stays as typed; what was typed by then is upper-cased when it comes.
function upperCaseEntry(field, core) {
    const upper = core.upperCase(field.value);
    if (upper !== field.value) {
        const { selectionStart, selectionEnd } = field;
        field.value = upper;
        field.setSelectionRange(selectionStart, selectionEnd);
    }
}
coreReady.then(
    (core) => {
        for (const field of kFields.filter((f) => f.classList.contains('name'))) {
            upperCaseEntry(field, core);
            field.addEventListener('input', () => upperCaseEntry(field, core));
        }
    },
    () => {},
);

// Accelerators: Alt with a button's letter presses it from anywhere in the window. A letter
// alone presses nothing, not even on a button, where the window would take it.
const buttons = [...document.querySelectorAll('#client .button[data-key]')];
document.addEventListener('keydown', (event) => {
    if (boxIsOpen() || Form1.hidden || $('calcolo').hidden || client.inert) return;
    if (!event.altKey || event.ctrlKey || event.metaKey || event.repeat) return;
    const letter = /^Key([A-Z])$/.exec(event.code)?.[1];
    if (!letter) return;
    const button = buttons.find((b) => b.dataset.key === letter);
    if (button) {
        event.preventDefault();
        button.click();
    }
});

$('client').addEventListener('submit', (event) => event.preventDefault());
$('Eseguibtn').addEventListener('click', handler(EseguibtnClick));
$('StampaBtn').addEventListener('click', handler(StampaBtnClick));
$('ResetBtn').addEventListener('click', handler(ResetBtnClick));
$('ChiudiBtn').addEventListener('click', handler(ChiudiBtnClick));
$('InfoBtn').addEventListener('click', handler(InfoBtnClick));
$('reopen').addEventListener('click', () => location.reload());

// Any other failure of the page ends in the input-error box too.
window.addEventListener('error', () => AppException());
window.addEventListener('unhandledrejection', () => AppException());

// The two sections: the window, and whole lists.
function showSection() {
    const lists = location.hash === '#elenchi';
    $('calcolo').hidden = lists;
    $('elenchi').hidden = !lists;
    if (lists) {
        $('tab-calcolo').removeAttribute('aria-current');
        $('tab-elenchi').setAttribute('aria-current', 'page');
    } else {
        $('tab-elenchi').removeAttribute('aria-current');
        $('tab-calcolo').setAttribute('aria-current', 'page');
    }
}
window.addEventListener('hashchange', showSection);
showSection();

// The list section's offer to read a list again with the other separator: the list code sends
// "separator-hint" to the section when most rows fail as no number and the other separator
// would read them.
function startSeparatorOffer() {
    const offer = $('list-switch');
    let other = null;
    $('elenchi').addEventListener('separator-hint', ({ detail }) => {
        other = detail.separator;
        if (other === decimalSeparator() || !separatorName(other)) return;
        $('list-switch-text').textContent =
            `Leggere l'elenco con ${separatorWithArticle(other)} come separatore decimale?`;
        $('list-switch-button').textContent = `Usa ${separatorWithArticle(other)} e ricalcola`;
        offer.hidden = false;
    });
    $('list-switch-button').addEventListener('click', () => {
        offer.hidden = true;
        chooseSeparator(other);
        $('list-form').requestSubmit();
    });
    $('list-form').addEventListener('submit', () => {
        offer.hidden = true;
    });
    separatorEvents.addEventListener('change', () => {
        offer.hidden = true;
    });
}

startSeparatorChoice('decimal', 'list-decimal');
startSeparatorOffer();
for (const field of kNumberFields) {
    if (field.value === field.defaultValue) field.value = pageText(field, field.defaultValue);
}
startStatusLine(Form1, $('hint'), $('StatusBar2'));
startLists();
if (!$('calcolo').hidden) {
    kFields[0].focus();
}
document.documentElement.dataset.ready = 'true';
