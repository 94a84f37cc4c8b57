// SPDX-License-Identifier: EUPL-1.2
// The kinds of control the main window is built from, where Qt's own widgets behave otherwise
// than the window needs. Each is named in the form description (Unit1.ui) as a custom widget.
#pragma once

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

class QLabel;

namespace tributello::ui {

// A single-line edit field. Its whole text is selected when it receives the focus by the keyboard
// or by a command (SetFocus), never by a mouse click. With upperCase on, letters entered or set
// are kept in upper case.
class Edit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool upperCase READ upperCase WRITE setUpperCase)

public:
    explicit Edit(QWidget *parent = nullptr);

    bool upperCase() const { return upperCase_; }
    void setUpperCase(bool on);

    // Moves the focus here and selects the whole text, as a command does. The selection stands
    // even when the window is not active yet and the focus arrives only when it becomes active.
    void SetFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
    // A letter typed with Alt is never text: it goes on to the window as a possible accelerator.
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool upperCase_ = false;
};

// A push button that behaves as the window's buttons must: Enter, Return and Space press the
// button that has the focus (there is no default button, and Esc presses none), and a letter
// typed alone while a button has the focus works as that letter's accelerator (Alt+letter works
// from anywhere through Qt's mnemonics). An accelerator presses its button without moving the
// focus.
class Button : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The enabled, visible button of `window` whose caption underlines the letter or digit of `key`
// (a Qt::Key value: letters match without regard to case), or null.
Button *AcceleratorButton(QWidget *window, int key);

// The letter or digit key of an accelerator typed with Alt (Shift and Caps Lock aside, Ctrl and
// Meta not held), or 0.
int AltAcceleratorKey(const QKeyEvent *event);

// The multi-line report area, used as a list of lines.
class Memo : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

    // The lines of the text, as many as it has line breaks plus one: an empty area holds one
    // empty line.
    QStringList Lines() const;
    // Removes every line.
    void ClearLines();
    // Adds one line at the end.
    void AddLine(const QString &line);
};

// A status line: either a row of panels (panelCount of them, each sunken, text left-aligned; the
// last spans what the others leave) or, with none, one simple text across the whole bar. Either
// way the text stands in a label of its own, which assistive technology reads as the bar's
// child.
class StatusBar : public QStatusBar {
    Q_OBJECT
    Q_PROPERTY(int panelCount READ panelCount WRITE setPanelCount)

public:
    explicit StatusBar(QWidget *parent = nullptr);

    int panelCount() const { return int(panels_.size()); }
    void setPanelCount(int count);

    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);

    QString SimpleText() const;
    void SetSimpleText(const QString &text);

    // Lays the bar out now, while its window is still hidden. QStatusBar answers its first layout
    // request by building a new layout, whose own request then repaints the whole bar: left to the
    // event loop, that repaint comes right after the window's first frame, a second frame.
    void LayOutNow();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QVector<QLabel *> panels_;
    // The simple text, where QStatusBar would draw a message: from 6 pixels in to 12 before the
    // right edge, across the bar's height.
    QLabel *simple_ = nullptr;
};

// A timer that, like the window's clock, is running from its creation, once every 1000 ms.
class Timer : public QTimer {
    Q_OBJECT

public:
    explicit Timer(QObject *parent = nullptr);
};

}  // namespace tributello::ui
