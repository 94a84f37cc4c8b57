// SPDX-License-Identifier: EUPL-1.2
// The status line: the hint of the control under the pointer or with the focus on the left, the
// clock on the right, renewed every second. Texts are put in as text, never as markup.

import { loadCore } from './core.js';

// What the clock takes from the language of the browser: what its short time puts after the
// hour, what its short date puts after the first field, and the long names of the weekdays
// (Monday first) and months. The window's model makes the clock text of them (core.clockText):
// a separator of more than one character becomes ":" or "/" there.
function clockSettings(locale) {
    const after = (parts, isField) => {
        const at = parts.findIndex((part) => isField(part.type));
        return at >= 0 && parts[at + 1]?.type === 'literal' ? parts[at + 1].value : '';
    };
    const sample = new Date(2005, 10, 15, 9, 5, 3);
    const time = new Intl.DateTimeFormat(locale, { timeStyle: 'short' }).formatToParts(sample);
    const date = new Intl.DateTimeFormat(locale, { dateStyle: 'short' }).formatToParts(sample);
    const weekday = new Intl.DateTimeFormat(locale, { weekday: 'long' });
    const month = new Intl.DateTimeFormat(locale, { month: 'long' });
    return {
        timeSeparator: after(time, (type) => type === 'hour'),
        dateSeparator: after(date, (type) => ['day', 'month', 'year'].includes(type)),
        // 14 November 2005 was a Monday.
        weekdays: Array.from({ length: 7 }, (_, i) => weekday.format(new Date(2005, 10, 14 + i))),
        months: Array.from({ length: 12 }, (_, i) => month.format(new Date(2005, i, 1))),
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
