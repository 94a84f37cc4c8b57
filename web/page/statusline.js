// SPDX-License-Identifier: EUPL-1.2
// The status line: the hint of the control under the pointer or with the focus on the left, the
// clock on the right, renewed every second. Texts are put in as text, never as markup.

import { loadCore } from './core.js';

// The weekdays (Monday first) and months of the clock in the page's language, whatever the
// browser's: an English or Arabic name inside an Italian sentence would be read, and laid out,
// as Italian.
const kWeekdays = ['lunedì', 'martedì', 'mercoledì', 'giovedì', 'venerdì', 'sabato', 'domenica'];
const kMonths = ['gennaio', 'febbraio', 'marzo', 'aprile', 'maggio', 'giugno', 'luglio', 'agosto',
    'settembre', 'ottobre', 'novembre', 'dicembre'];

// What the clock takes from the language of the browser, as the window from the regional
// settings: what its short time puts after the hour and what its short date puts after the
// first field. The window's model makes the clock text of them (core.clockText): a separator of
// more than one character becomes ":" or "/" there.
function clockSettings(locale) {
    const after = (parts, isField) => {
        const at = parts.findIndex((part) => isField(part.type));
        return at >= 0 && parts[at + 1]?.type === 'literal' ? parts[at + 1].value : '';
    };
    const sample = new Date(2005, 10, 15, 9, 5, 3);
    const time = new Intl.DateTimeFormat(locale, { timeStyle: 'short' }).formatToParts(sample);
    const date = new Intl.DateTimeFormat(locale, { dateStyle: 'short' }).formatToParts(sample);
    return {
        timeSeparator: after(time, (type) => type === 'hour'),
        dateSeparator: after(date, (type) => ['day', 'month', 'year'].includes(type)),
        weekdays: kWeekdays,
        months: kMonths,
    };
}

let timer = 0;

export function stopClock() {
    clearInterval(timer);
}

// `window` holds the controls, `hint` is the left bar's panel and `clock` the right bar.
export function startStatusLine(window, hint, clock) {
    let current = '';
    const show = (text) => {
        if (text !== current) {
            current = text;
            hint.textContent = text;
        }
    };
    // The control's own hint, or none: labels, the panel, the report area and the bars have none.
    const hintOf = (element) => element?.closest?.('[data-hint]')?.dataset.hint ?? '';
    window.addEventListener('pointerover', (event) => show(hintOf(event.target)));
    window.addEventListener('pointerleave', () => show(''));
    window.addEventListener('focusin', (event) => show(hintOf(event.target)));

    // The settings are read again at each tick, so a change of language shows at the next one.
    let locale = null;
    let settings = null;
    const coreReady = loadCore();
    const tick = async () => {
        if (locale !== navigator.language) {
            locale = navigator.language;
            settings = clockSettings(locale);
        }
        const core = await coreReady.catch(() => null);
        if (!core) return; // without the module the page has told the person already
        const text = core.clockText(new Date(), settings);
        if (clock.textContent !== text) {
            clock.textContent = text;
        }
    };
    timer = setInterval(tick, 1000);
}
