// SPDX-License-Identifier: EUPL-1.2
// The page's decimal separator: a choice of the person (virgola or punto), shown in both
// sections, starting from the page's language and remembered on the device. The desktop takes
// the system's separator; a browser's language says little about how its user writes numbers,
// so the page asks instead.
//
//   decimalSeparator()          the chosen separator, "," or "."
//   chooseSeparator(symbol)     makes "," or "." the choice, everywhere in the page
//   separatorEvents             dispatches "change" (event.detail.separator) after each change
//   separatorName(symbol)       "virgola" or "punto"
//   separatorWithArticle(symbol) "la virgola" or "il punto"

const kStorageKey = 'tributello.separatore';
const kNames = { ',': 'virgola', '.': 'punto' };

export const separatorEvents = new EventTarget();

function stored() {
    try {
        return localStorage.getItem(kStorageKey);
    } catch {
        return null; // storage refused (a private window, a policy): the page's language decides
    }
}

// The separator of the page's own language: the page is Italian.
function pageDefault() {
    const part = new Intl.NumberFormat(document.documentElement.lang || 'it')
        .formatToParts(1.5)
        .find((p) => p.type === 'decimal');
    return part?.value === '.' ? '.' : ',';
}

let current = kNames[stored()] ? stored() : pageDefault();

export function decimalSeparator() {
    return current;
}

export function separatorName(symbol) {
    return kNames[symbol];
}

export function separatorWithArticle(symbol) {
    return symbol === ',' ? 'la virgola' : 'il punto';
}

export function chooseSeparator(symbol) {
    if (!kNames[symbol] || symbol === current) return;
    const previous = current;
    current = symbol;
    try {
        localStorage.setItem(kStorageKey, symbol);
    } catch {
        // kept for this visit only
    }
    separatorEvents.dispatchEvent(new CustomEvent('change', { detail: { separator: symbol, previous } }));
}

// Ties each group of radio buttons named `name` (values "," and ".") to the choice.
export function startSeparatorChoice(...names) {
    const radios = names.flatMap((name) => [...document.querySelectorAll(`input[type="radio"][name="${name}"]`)]);
    const show = () => {
        for (const radio of radios) radio.checked = radio.value === current;
    };
    for (const radio of radios) {
        radio.addEventListener('change', () => radio.checked && chooseSeparator(radio.value));
    }
    separatorEvents.addEventListener('change', show);
    // Another tab of the page changed it.
    window.addEventListener('storage', (event) => {
        if (event.key === kStorageKey && kNames[event.newValue]) chooseSeparator(event.newValue);
    });
    show();
}
