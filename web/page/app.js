// SPDX-License-Identifier: EUPL-1.2
// The window as a web page: its handlers, one per command, as on the desktop. Everything that
// computes is in the WebAssembly module (core.js); the page reads the fields, shows the boxes
// and writes the report area.
import { decimalSymbolOf, loadCore, localDate } from './core.js';
import { boxIsOpen, informationBox, inputErrorBox, warningBox } from './dialogs.js';
import { startStatusLine, stopClock } from './statusline.js';
import { startLists } from './lists.js';

const $ = (id) => document.getElementById(id);
const [LEdit1, LEdit2, LEdit3] = ['LEdit1', 'LEdit2', 'LEdit3'].map($);
const [Edit1, Edit2, Edit3, Edit4, Edit5, Edit6] = ['Edit1', 'Edit2', 'Edit3', 'Edit4', 'Edit5', 'Edit6'].map($);
const Memo1 = $('Memo1');
const Form1 = $('Form1');
const client = $('client');

// The field defaults.
const kZeroAmount = '00,00';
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

// The language of the browser stands for the system's regional settings, read by each command.
function decimalSymbol() {
    return decimalSymbolOf(navigator.language);
}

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
    Edit1.value = kZeroAmount;
    Edit2.value = kZeroAmount;
    Edit3.value = kZeroAmount;
    Edit4.value = kFullShare;
    Edit5.value = kFullYear;
}

function ClearLines() {
    Memo1.value = '';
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
    switch (outcome.stop) {
        case 'not-a-number':
        case 'overflow':
            throw new InputError(outcome.stop);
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
    Memo1.value = outcome.lines.join('\n');
    Memo1.scrollTop = 0;
    Memo1.scrollLeft = 0;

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
}

// Lets the report be drawn behind the box that follows it.
function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

let reporting = false;
async function AppException() {
    if (reporting) return;
    reporting = true;
    try {
        const core = await coreReady.catch(() => null);
        const text = messages?.inputError ??
            (core ? core.messages().inputError : 'ERRORE.........\r Il programma non si è caricato.');
        await inputErrorBox(text);
        Ding();
        FiveNumbersToDefaults();
        Edit6.value = kNoRevaluation;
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

// Upper-case entry: each letter becomes its upper case where Windows-1252, the program's text
// encoding, holds it as one character ("ß" and "µ" stay as they are).
const kCp1252Upper = new Set('ŠŒŽŸ');
function upperCase(text) {
    let out = '';
    for (const c of text) {
        const upper = c.toUpperCase();
        const single = upper.length === 1 && (upper.charCodeAt(0) < 0x100 || kCp1252Upper.has(upper));
        out += upper !== c && single ? upper : c;
    }
    return out;
}
for (const field of [LEdit1, LEdit2, LEdit3]) {
    field.addEventListener('input', () => {
        const upper = upperCase(field.value);
        if (upper !== field.value) {
            const { selectionStart, selectionEnd } = field;
            field.value = upper;
            field.setSelectionRange(selectionStart, selectionEnd);
        }
    });
}

// Accelerators: Alt with a button's letter presses it from anywhere in the window; the letter
// alone presses it while a button has the focus. In a field a letter without Alt is text.
const buttons = [...document.querySelectorAll('#client .button[data-key]')];
document.addEventListener('keydown', (event) => {
    if (boxIsOpen() || Form1.hidden || $('calcolo').hidden || client.inert) return;
    if (event.ctrlKey || event.metaKey || event.repeat) return;
    const letter = /^Key([A-Z])$/.exec(event.code)?.[1];
    if (!letter) return;
    const onButton = document.activeElement?.matches?.('#client .button');
    if (!event.altKey && !onButton) return;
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

startStatusLine(Form1, $('hint'), $('StatusBar2'));
startLists();
if (!$('calcolo').hidden) {
    LEdit1.focus();
}
document.documentElement.dataset.ready = 'true';
