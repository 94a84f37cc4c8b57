// SPDX-License-Identifier: EUPL-1.2
#include "controls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QValidator>

#include "window.h"

namespace tributello::ui {

namespace {

// Accepts every text, turned to upper case: typing, pasting and setText all pass through it.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int & /*pos*/) const override {
        // Each UTF-16 unit is converted on its own and replaced by exactly one unit, so the text
        // keeps its length and the cursor position, left untouched, still fits.
        for (QChar &c : input) {
            // Half of a surrogate pair has no valid UTF-8 form of its own, so both halves pass
            // through unchanged.
            if (!c.isSurrogate()) {
                c = QString::fromStdString(model::UpperCaseName(QString(c).toStdString())).front();
            }
        }
        return Acceptable;
    }
};

// The width of every panel but the last, which spans what the others leave.
constexpr int kPanelWidth = 50;
// The margins of the simple text, QStatusBar's own for a message.
constexpr int kSimpleLeft = 6;
constexpr int kSimpleRight = 12;

}  // namespace

Edit::Edit(QWidget *parent) : QLineEdit(parent) {}

void Edit::setUpperCase(bool on) {
    if (on == upperCase_) {
        return;
    }
    upperCase_ = on;
    setValidator(on ? new UpperCaseValidator(this) : nullptr);
    // Installing a validator does not touch the text already there; setting that text again sends
    // it through the conversion.
    if (on) {
        setText(text());
    }
}

void Edit::SetFocus() {
    setFocus(Qt::OtherFocusReason);
    // A field that already has the focus gets no focus event from setFocus, so the selection has
    // to be made here as well.
    selectAll();
}

void Edit::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            selectAll();
            break;
        default:  // a mouse click, or the window becoming active again: the caret stays
            break;
    }
}

void Edit::keyPressEvent(QKeyEvent *event) {
    if (AltAcceleratorKey(event) != 0) {
        // Key events arrive accepted; ignoring this one lets Qt pass it up the parents to
        // TForm1::keyPressEvent, which presses the matching button.
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

Button *AcceleratorButton(QWidget *window, int key) {
    // QKeySequence::mnemonic turns a caption such as "&Reset" into Alt+R, so the key is given the
    // same form before comparing. If two captions share a letter, the first button found wins.
    const QKeySequence wanted(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
    for (Button *button : window->findChildren<Button *>()) {
        if (button->isVisible() && button->isEnabled() &&
            QKeySequence::mnemonic(button->text()) == wanted) {
            return button;
        }
    }
    return nullptr;
}

int AltAcceleratorKey(const QKeyEvent *event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl together with Alt is refused because Windows reports AltGr that way, and AltGr types
    // characters.
    if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) {
        return 0;
    }
    const int key = event->key();
    const bool letterOrDigit =
        (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    return letterOrDigit ? key : 0;
}

void Button::keyPressEvent(QKeyEvent *event) {
    // The keypad's Enter carries KeypadModifier; unless it is masked out, the test for no modifier
    // below would fail for that key.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
            if (mods == Qt::NoModifier) {
                click();
                return;
            }
            break;
        default:
            break;
    }
    // A letter alone works as its accelerator here: a button takes no typed characters.
    const QString typed = event->text();
    // Alt+letter fails this test and falls through to QPushButton, which leaves it unaccepted for
    // the window to handle.
    if ((mods & ~Qt::ShiftModifier) == Qt::NoModifier && typed.size() == 1 &&
        typed.front().isLetterOrNumber()) {
        // For Latin letters and digits the upper-case character code equals the Qt::Key value: 'r'
        // becomes 'R', 82, which is Qt::Key_R.
        if (Button *button = AcceleratorButton(window(), typed.front().toUpper().unicode())) {
            button->animateClick();
            return;
        }
    }
    QPushButton::keyPressEvent(event);
}

QStringList Memo::Lines() const {
    // Empty parts are kept: "a\n" gives "a" and an empty line.
    return toPlainText().split(QLatin1Char('\n'));
}

void Memo::ClearLines() {
    clear();
}

void Memo::AddLine(const QString &line) {
    // appendPlainText on an empty document fills its first line instead of adding a second.
    appendPlainText(line);
}

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent) {}

void StatusBar::setPanelCount(int count) {
    while (panelCount() > count) {
        delete panels_.takeLast();
    }
    while (panelCount() < count) {
        auto *panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setTextFormat(Qt::PlainText);
        panels_.append(panel);
        addWidget(panel);
    }
    // All panels are set again, since a change of count changes which one is last: going from one
    // to two, panel 0 shrinks from stretching to a fixed 50 pixels.
    for (int i = 0; i < panelCount(); ++i) {
        const bool last = i == panelCount() - 1;
        panels_[i]->setMinimumWidth(last ? 0 : kPanelWidth);
        panels_[i]->setMaximumWidth(last ? QWIDGETSIZE_MAX : kPanelWidth);
        // The stretch factor is given only on adding, so each panel is taken out and appended
        // again in index order. removeWidget also hides it, hence the show() below.
        removeWidget(panels_[i]);
        addWidget(panels_[i], last ? 1 : 0);
        panels_[i]->show();
    }
}

QString StatusBar::PanelText(int index) const {
    return index >= 0 && index < panelCount() ? panels_[index]->text() : QString();
}

void StatusBar::SetPanelText(int index, const QString &text) {
    if (index >= 0 && index < panelCount()) {
        panels_[index]->setText(text);
    }
}

QString StatusBar::SimpleText() const {
    return simple_ != nullptr ? simple_->text() : QString();
}

void StatusBar::SetSimpleText(const QString &text) {
    // The label is made on the first call and placed by hand, outside the bar's layout. In a bar
    // 400 pixels wide it starts at 6 and is 382 wide.
    if (simple_ == nullptr) {
        simple_ = new QLabel(this);
        simple_->setTextFormat(Qt::PlainText);
        simple_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        simple_->setGeometry(kSimpleLeft, 0, width() - kSimpleLeft - kSimpleRight, height());
        simple_->show();
    }
    simple_->setText(text);
}

void StatusBar::LayOutNow() {
    // The first round's request posts the second one; a round delivers only what was posted
    // before it.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    }
}

void StatusBar::resizeEvent(QResizeEvent *event) {
    QStatusBar::resizeEvent(event);
    // A resize can come before any simple text is set, when there is no label yet.
    if (simple_ != nullptr) {
        simple_->setGeometry(kSimpleLeft, 0, width() - kSimpleLeft - kSimpleRight, height());
    }
}

Timer::Timer(QObject *parent) : QTimer(parent) {
    setInterval(1000);
    // Ticks are delivered by the event loop, so a handler connected right after construction
    // misses none.
    start();
}

}  // namespace tributello::ui
