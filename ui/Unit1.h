// SPDX-License-Identifier: EUPL-1.2
// The main window of the program: the one window, Form1, of class TForm1.
//
// Its controls, with every setting they start with (positions, texts, hints, colours, fonts, tab
// order, defaults), are data of the form description Unit1.ui; this class adds the handlers. The
// window's model (model/window.h) holds the fields' captions, hints, defaults and tab order too,
// and a test (tests/model/form_test.cpp) holds the two together.
// The yellow numeric fields carry their text colour too (black, dark grey when disabled): the
// theme's own, white under a dark theme, would be unreadable on yellow.
// The controls are public members, reached by their names from every handler.
//
// For whoever adds a command or a display to the window:
// - Handlers take the sender and return nothing, `void Name(QObject *Sender)`, and are connected
//   in the constructor with platform::ConnectHandler (platform/application.h). An exception that
//   leaves a handler is caught at the handler's edge and goes to the application's exception
//   hook, which FormCreate points at AppException: clicks, Timer1's ticks and any other signal
//   alike. An exception escaping an event function of the window's own widgets reaches the same
//   hook through Application::notify.
// - StatusBar1 has one panel: StatusBar1->SetPanelText(0, text), StatusBar1->PanelText(0).
//   StatusBar2 has none and shows one simple text across the bar: StatusBar2->SetSimpleText(text),
//   StatusBar2->SimpleText(). FormCreate has already given both their 10-point bold font.
// - The report area is a list of lines: Memo1->Lines(), Memo1->ClearLines(), Memo1->AddLine().
// - What the Compute command, AppException and Reset do to the fields, the report area and the
//   focus comes from the window's model (model/window.h), which takes and gives UTF-8 texts; the
//   messages are the program's Windows-1252 texts, which the boxes take as they are.
// - The hints are the controls' status tips (QWidget::statusTip), exactly as stored, leading
//   blanks included; no control has a tooltip. They are also the accessible descriptions.
#pragma once

#include <QKeyEvent>
#include <QShowEvent>
#include <QWidget>

#include <exception>
#include <vector>

#include "controls.h"
#include "statusline.h"
#include "ui_Unit1.h"
#include "window.h"

namespace tributello {

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    // Builds the window from its form description, runs FormCreate, then writes the clock.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The clock's timer: running from the window's creation, once a second.
    ui::Timer *Timer1;

    // Runs once every control exists: installs AppException as the application's exception
    // hook, sets the status bars' fonts to 10 points bold and fixes the numeric fields' tab order.
    void FormCreate(QObject *Sender);

    // The Compute command: reads the six numeric fields, computes, checks the names and the
    // results, and writes the payment report into Memo1.
    void EseguibtnClick(QObject *Sender);
    // Puts every field but Edit6 back to its default, empties the names and the report, makes
    // the window blink once and gives LEdit1 the focus.
    void ResetBtnClick(QObject *Sender);
    // Closes the window, which ends the program.
    void ChiudiBtnClick(QObject *Sender);
    // Every failure that leaves a handler: the input-error box, then the ding, then the six
    // numeric fields back to their defaults. Reads neither argument.
    void AppException(QObject *Sender, std::exception_ptr E);

    // Print command: the report area's lines on one page of the default printer, no dialog.
    void StampaBtnClick(QObject *Sender);
    // Information command: the ding, the information box, and on Yes a new mail to the
    // feedback address through the desktop's mail program.
    void InfoBtnClick(QObject *Sender);
    // Clock tick: the current local date and time into StatusBar2, when its text changed.
    void Timer1Timer(QObject *Sender);

protected:
    // Reads the clock's regional settings again when the system announces a change of them.
    void changeEvent(QEvent *event) override;
    // Alt with an accelerator's letter, Shift or not, presses its button from anywhere (Qt's own
    // mnemonics take only Alt+letter); Alt with any other letter does nothing.
    void keyPressEvent(QKeyEvent *event) override;
    // Centres the window on its screen the first time it is shown, whatever the window manager
    // would do: the window's left or top edge stays on the screen when it does not fit.
    void showEvent(QShowEvent *event) override;

private:
    // The edit field that the window's model names.
    ui::Edit *Control(model::Field field) const;
    // Sets each field to its text, in order.
    void Write(const std::vector<model::FieldWrite> &writes);

    bool placed_ = false;
    ui::ClockSettings clock_;
    ui::HintTracker *hints_ = nullptr;
};

// The one window: set as soon as it is being created, cleared when it is destroyed.
extern TForm1 *Form1;

}  // namespace tributello
