// SPDX-License-Identifier: EUPL-1.2
// The three message boxes as modal dialogs of the page: the warning box ("Warning", OK), the
// input-error box ("Tributello", OK, no icon) and the information box ("Information", Yes and
// No). Texts are put in as text, never as markup; their lines are separated by carriage returns.
// While a box is open the rest of the page takes no input (showModal makes it inert).

const box = document.getElementById('box');
const caption = document.getElementById('box-caption');
const icon = document.getElementById('box-icon');
const text = document.getElementById('box-text');
const buttons = document.getElementById('box-buttons');
const closeBox = document.getElementById('box-close');

// Shows a box and resolves, once it has closed, with the value of the button that closed it:
// `cancel` for Esc, null for the close box. `choices` are {label, key, value}; the first has
// the focus. Keys of the choices' letters, alone or with Alt, press them.
function show({ title, kind, message, choices, cancel }) {
    return new Promise((resolve) => {
        caption.textContent = title;
        icon.className = `icon ${kind ?? ''}`;
        icon.textContent = kind === 'warning' ? '!' : kind === 'information' ? 'i' : '';
        text.textContent = message.split('\r').join('\n');
        buttons.replaceChildren();
        const pressed = (value) => () => finish(value);
        for (const choice of choices) {
            const button = document.createElement('button');
            button.type = 'button';
            button.className = 'button';
            button.dataset.value = choice.value;
            // "&Yes": the accelerator underlined, the name read without the ampersand.
            const at = choice.label.indexOf('&');
            if (at >= 0) {
                const key = document.createElement('u');
                key.textContent = choice.label[at + 1];
                button.append(choice.label.slice(0, at), key, choice.label.slice(at + 2));
                button.setAttribute('aria-keyshortcuts', choice.label[at + 1].toUpperCase());
            } else {
                button.textContent = choice.label;
            }
            button.addEventListener('click', pressed(choice.value));
            buttons.append(button);
        }
        const keys = (event) => {
            if (event.ctrlKey || event.metaKey || event.key.length !== 1) return;
            const choice = choices.find((c) => {
                const at = c.label.indexOf('&');
                return at >= 0 && c.label[at + 1].toUpperCase() === event.key.toUpperCase();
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
        buttons.firstElementChild.focus();
    });
}

// The warning box of the Compute command; OK, Enter, Esc and the close box all close it.
export async function warningBox(message) {
    await show({ title: 'Warning', kind: 'warning', message, choices: [{ label: 'OK', value: 'ok' }], cancel: 'ok' });
}

// The input-error box.
export async function inputErrorBox(message) {
    await show({ title: 'Tributello', kind: null, message, choices: [{ label: 'OK', value: 'ok' }], cancel: 'ok' });
}

// The information box: "yes", "no" (No or Esc), or null for the close box.
export function informationBox(message) {
    return show({
        title: 'Information',
        kind: 'information',
        message,
        choices: [
            { label: '&Yes', value: 'yes' },
            { label: '&No', value: 'no' },
        ],
        cancel: 'no',
    });
}

export function boxIsOpen() {
    return box.open;
}
