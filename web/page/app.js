// SPDX-License-Identifier: EUPL-1.2
// The window as a web page: its handlers, one per command, as on the desktop. Everything that
// computes is in the WebAssembly module (core.js); the page reads the fields, shows the boxes
// and writes the report area.
//
// Where the page departs from the window, as a web form does:
// - an input error keeps what was typed: the fields that are not numbers are named in the box,
//   marked invalid and the first of them takes the focus, where the window resets the six
//   numeric fields to their defaults;
// - the decimal separator is the person's choice (separator.js), not the system's;
// - accelerators need Alt: a letter alone presses nothing;
// - the report area and Inform. are reached by Tab, and a new report is announced.
import { loadCore, localDate } from './core.js';
import { boxIsOpen, informationBox, inputErrorBox, warningBox } from './dialogs.js';
import { chooseSeparator, decimalSeparator, separatorEvents, separatorName, separatorWithArticle, startSeparatorChoice } from './separator.js';
import { startStatusLine, stopClock } from './statusline.js';
import { startLists } from './lists.js';

const $ = (id) => document.getElementById(id);
const [LEdit1, LEdit2, LEdit3] = ['LEdit1', 'LEdit2', 'LEdit3'].map($);
const [Edit1, Edit2, Edit3, Edit4, Edit5, Edit6] = ['Edit1', 'Edit2', 'Edit3', 'Edit4', 'Edit5', 'Edit6'].map($);
const Memo1 = $('Memo1');
const Form1 = $('Form1');
const client = $('client');

// The numeric fields in the order they stand on the page (the tab order).
const kNumberFields = [Edit1, Edit6, Edit2, Edit3, Edit4, Edit5];

// The field defaults; "00,00" is written with the chosen separator.
const zeroAmount = (separator = decimalSeparator()) => `00${separator}00`;
const kFullShare = '100';
const kFullYear = '12';
const kNoRevaluation = '0';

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

// A new choice rewrites the amounts that still hold the old one's "00,00".
separatorEvents.addEventListener('change', ({ detail }) => {
    for (const field of [Edit1, Edit2, Edit3]) {
        if (field.value === zeroAmount(detail.previous)) field.value = zeroAmount(detail.separator);
    }
    for (const field of kNumberFields) {
        if (field.getAttribute('aria-invalid') === 'true') showInvalid(field, true);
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

function FiveNumbersToDefaults() {
    Edit1.value = zeroAmount();
    Edit2.value = zeroAmount();
    Edit3.value = zeroAmount();
    Edit4.value = kFullShare;
    Edit5.value = kFullYear;
}

function ClearLines() {
    Memo1.value = '';
    $('report-status').textContent = '';
    FitReport();
}

// A numeric field marked as holding no number, with the reason beside it, or unmarked.
function showInvalid(field, invalid) {
    const error = $(`error-${field.id}`);
    error.hidden = !invalid;
    error.textContent = invalid ? `Non è un numero (separatore decimale: ${separatorName(decimalSymbol())})` : '';
    field.setAttribute('aria-describedby', invalid ? `${error.id} hint-${field.id}` : `hint-${field.id}`);
    if (invalid) {
        field.setAttribute('aria-invalid', 'true');
    } else {
        field.removeAttribute('aria-invalid');
    }
}

// Marks the numeric fields that are not numbers by the number rule; gives them in page order.
function markInvalid(core) {
    const invalid = core ? kNumberFields.filter((field) => !core.readNumber(field.value, decimalSymbol())) : [];
    for (const field of kNumberFields) showInvalid(field, invalid.includes(field));
    return invalid;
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
    const outcome = core.esegui(
        {
            rendita: Edit1.value,
            aliquota: Edit2.value,
            detrazione: Edit3.value,
            percentuale: Edit4.value,
            mesi: Edit5.value,
            rivalutazione: Edit6.value,
            nome: LEdit1.value,
            cognome: LEdit2.value,
            codiceFiscale: LEdit3.value,
        },
        decimalSymbol(),
        localDate(),
    );
    if (markInvalid(core).length > 0 || outcome.stop === 'overflow') {
        throw new InputError(outcome.stop);
    }
    switch (outcome.stop) {
        case 'nome-empty':
            await warningBox(messages.nomeVuoto);
            SetFocus(LEdit1);
            return;
        case 'cognome-empty':
            await warningBox(messages.cognomeVuoto);
            SetFocus(LEdit2);
            return;
        case 'codice-fiscale-empty':
            await warningBox(messages.codiceVuoto);
            SetFocus(LEdit3);
            return;
        case 'nome-control':
        case 'cognome-control':
        case 'codice-fiscale-control': {
            // A name holding a control character: the model's silent warning and its focus.
            const [warning] = outcome.warnings;
            await warningBox(warning.message);
            SetFocus($(warning.focus));
            return;
        }
        case 'saldo-not-above-zero':
            Ding();
            await warningBox(messages.saldoNonPositivo);
            LEdit1.value = '';
            LEdit2.value = '';
            LEdit3.value = '';
            FiveNumbersToDefaults();
            Edit6.value = kNoRevaluation;
            SetFocus(LEdit1);
            ClearLines();
            return;
        case 'report':
            break;
        default:
            throw new InputError(outcome.stop);
    }
    ShowReport(outcome.lines);

    // The ranges were checked on the numbers as read; their warnings come once the report stands.
    if (outcome.percentualeTooHigh) {
        await nextFrame();
        Ding();
        await warningBox(messages.percentualeTroppoAlta);
        Edit4.value = kFullShare;
        SetFocus(Edit4);
        ClearLines();
    }
    if (outcome.mesiTooMany) {
        await nextFrame();
        Ding();
        await warningBox(messages.mesiTroppi);
        Edit5.value = kFullYear;
        SetFocus(Edit5);
        ClearLines();
    }
    AnnounceReport();
}

// Lets the report be drawn behind the box that follows it.
function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

// The input-error box with the fields that are not numbers; what was typed stays, and the focus
// goes to the first of them (the window instead resets the six numeric fields).
let reporting = false;
async function AppException() {
    if (reporting) return;
    reporting = true;
    try {
        const core = await coreReady.catch(() => null);
        const text = messages?.inputError ??
            (core ? core.messages().inputError : 'ERRORE.........\r Il programma non si è caricato.');
        const invalid = markInvalid(core);
        await inputErrorBox(text, invalid.map((field) => field.labels[0].textContent));
        Ding();
        if (invalid.length > 0) SetFocus(invalid[0]);
    } finally {
        reporting = false;
    }
}

async function ResetBtnClick() {
    FiveNumbersToDefaults(); // Reset leaves Edit6 as it is
    LEdit1.value = '';
    LEdit2.value = '';
    LEdit3.value = '';
    ClearLines();
    for (const field of kNumberFields) showInvalid(field, false);
    // The window blinks out for 50 ms and takes no input meanwhile.
    client.inert = true;
    Form1.style.visibility = 'hidden';
    await new Promise((resolve) => setTimeout(resolve, 50));
    Form1.style.visibility = '';
    client.inert = false;
    SetFocus(LEdit1);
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
        for (const field of [LEdit1, LEdit2, LEdit3]) {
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
for (const field of [Edit1, Edit2, Edit3]) {
    if (field.value === zeroAmount(',')) field.value = zeroAmount();
}
startStatusLine(Form1, $('hint'), $('StatusBar2'));
startLists();
if (!$('calcolo').hidden) {
    LEdit1.focus();
}
document.documentElement.dataset.ready = 'true';
