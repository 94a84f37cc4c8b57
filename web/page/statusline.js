// SPDX-License-Identifier: EUPL-1.2
// The status line: the hint of the control under the pointer or with the focus on the left, the
// clock on the right, renewed every second. Texts are put in as text, never as markup.

// What the clock takes from the language of the browser: the time separator is what its short
// time puts after the hour, the date separator what its short date puts after the first field,
// each where that is one character, else ":" and "/"; the long names of the weekdays and months.
function clockSettings(locale) {
    const single = (text, fallback) => (text !== undefined && [...text].length === 1 ? text : fallback);
    const after = (parts, isField) => {
        const at = parts.findIndex((part) => isField(part.type));
        return at >= 0 && parts[at + 1]?.type === 'literal' ? parts[at + 1].value : undefined;
    };
    const sample = new Date(2005, 10, 15, 9, 5, 3);
    const time = new Intl.DateTimeFormat(locale, { timeStyle: 'short' }).formatToParts(sample);
    const date = new Intl.DateTimeFormat(locale, { dateStyle: 'short' }).formatToParts(sample);
    const weekday = new Intl.DateTimeFormat(locale, { weekday: 'long' });
    const month = new Intl.DateTimeFormat(locale, { month: 'long' });
    return {
        timeSeparator: single(after(time, (type) => type === 'hour'), ':'),
        dateSeparator: single(after(date, (type) => ['day', 'month', 'year'].includes(type)), '/'),
        weekday: (when) => weekday.format(when),
        month: (when) => month.format(when),
    };
}

const two = (n) => String(n).padStart(2, '0');

// " Sono le  09:05:03   di  Tuesday 15/November/2005": the hour on the 24-hour clock.
export function clockText(when, s) {
    return ' Sono le ' + ' ' + two(when.getHours()) + s.timeSeparator + two(when.getMinutes()) +
        s.timeSeparator + two(when.getSeconds()) + '  ' + ' di ' + ' ' + s.weekday(when) + ' ' +
        two(when.getDate()) + s.dateSeparator + s.month(when) + s.dateSeparator +
        String(when.getFullYear()).padStart(4, '0');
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
    const tick = () => {
        if (locale !== navigator.language) {
            locale = navigator.language;
            settings = clockSettings(locale);
        }
        const text = clockText(new Date(), settings);
        if (clock.textContent !== text) {
            clock.textContent = text;
        }
    };
    timer = setInterval(tick, 1000);
}
