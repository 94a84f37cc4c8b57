// SPDX-License-Identifier: EUPL-1.2
// The three message boxes as modal dialogs of the page: the warning box ("Attenzione", OK), the
// input-error box ("Tributello", OK, no icon) and the information box ("Informazioni", Sì and
// No). The page is Italian throughout: where the desktop's boxes take the system's English
// captions and buttons, the page's are Italian. Texts are put in as text, never as markup; their
// lines are separated by carriage returns. While a box is open the rest of the page takes no
// input (showModal makes it inert).

const box = document.getElementById('box');
const caption = document.getElementById('box-caption');
const icon = document.getElementById('box-icon');
const text = document.getElementById('box-text');
const buttons = document.getElementById('box-buttons');
const closeBox = document.getElementById('box-close');
const fields = document.getElementById('box-fields');
const fieldList = document.getElementById('box-field-list');

// Shows a box and resolves, once it has closed, with the value of the button that closed it:
// `cancel` for Esc, null for the close box. `choices` are {label, value}; the first has the
// focus. Alt with a choice's underlined letter presses it. `named` lists texts shown under the
// message (the fields to correct).
function show({ title, kind, message, choices, cancel, named = [] }) {
    return new Promise((resolve) => {
        caption.textContent = title;
        icon.className = `icon ${kind ?? ''}`;
        icon.textContent = kind === 'warning' ? '!' : kind === 'information' ? 'i' : '';
        text.textContent = message.split('\r').join('\n');
        fieldList.replaceChildren(...named.map((name) => {
            const item = document.createElement('li');
            item.textContent = name;
            return item;
        }));
        fields.hidden = named.length === 0;
        box.setAttribute('aria-describedby', named.length ? 'box-text box-fields' : 'box-text');
        buttons.replaceChildren();
        const pressed = (value) => () => finish(value);
        for (const [i, choice] of choices.entries()) {
            const button = document.createElement('button');
            button.type = 'button';
            button.className = i === 0 ? 'button primary' : 'button';
            button.dataset.value = choice.value;
            // "&Sì": the accelerator underlined, the name read without the ampersand.
            const at = choice.label.indexOf('&');
            if (at >= 0) {
                const key = document.createElement('u');
                key.textContent = choice.label[at + 1];
                button.append(choice.label.slice(0, at), key, choice.label.slice(at + 2));
                button.setAttribute('aria-keyshortcuts', `Alt+${choice.label[at + 1].toUpperCase()}`);
            } else {
                button.textContent = choice.label;
            }
            button.addEventListener('click', pressed(choice.value));
            buttons.append(button);
        }
        // No letter alone: a single-key shortcut would fire on a stray key or a speech command.
        const keys = (event) => {
            if (!event.altKey || event.ctrlKey || event.metaKey) return;
            const letter = /^Key([A-Z])$/.exec(event.code)?.[1];
            const choice = letter && choices.find((c) => {
                const at = c.label.indexOf('&');
                return at >= 0 && c.label[at + 1].toUpperCase() === letter;
            });
            if (choice) {
                event.preventDefault();
                finish(choice.value);
            }
        };
        const onCancel = (event) => {
            event.preventDefault();
            finish(cancel);
        };
        const onClose = () => finish(null);
        function finish(value) {
            box.removeEventListener('keydown', keys);
            box.removeEventListener('cancel', onCancel);
            closeBox.removeEventListener('click', onClose);
            box.close();
            resolve(value);
        }
        box.addEventListener('keydown', keys);
        box.addEventListener('cancel', onCancel);
        closeBox.addEventListener('click', onClose);
        box.showModal();
        // A text taller than the box scrolls, and so must be reachable by the keyboard.
        if (text.scrollHeight > text.clientHeight) {
            text.tabIndex = 0;
        } else {
            text.removeAttribute('tabindex');
        }
        buttons.firstElementChild.focus();
    });
}

// The warning box of the Compute command; OK, Enter, Esc and the close box all close it.
export async function warningBox(message) {
    await show({ title: 'Attenzione', kind: 'warning', message, choices: [{ label: 'OK', value: 'ok' }], cancel: 'ok' });
}

// The input-error box; `named` are the labels of the fields to correct, listed under the text.
export async function inputErrorBox(message, named = []) {
    await show({ title: 'Tributello', kind: null, message, choices: [{ label: 'OK', value: 'ok' }], cancel: 'ok', named });
}

// The information box: "yes" (Sì), "no" (No or Esc), or null for the close box.
export function informationBox(message) {
    return show({
        title: 'Informazioni',
        kind: 'information',
        message,
        choices: [
            { label: '&Sì', value: 'yes' },
            { label: '&No', value: 'no' },
        ],
        cancel: 'no',
    });
}

export function boxIsOpen() {
    return box.open;
}
