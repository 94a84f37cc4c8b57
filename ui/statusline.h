// SPDX-License-Identifier: EUPL-1.2
// The status line's two texts: the hint of the control under the mouse, and the clock.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include "clock.h"

class QWidget;

namespace tributello::ui {

class StatusBar;

using model::ClockSettings;

// The settings of `locale` (model::ClockSettingsOf): the time separator is what its short time
// format puts after the hour, the date separator what its short date format puts after the first
// field; the long names of the weekdays and the months as the locale spells them.
ClockSettings ClockSettingsFor(const QLocale &locale);

// The clock text (model::ClockText) of a local date and time.
QString ClockText(const QDateTime &when, const ClockSettings &settings);

// The hint a control shows: its own status tip, or its container's where it has none, and so on
// up to the window; only what follows the first "|"; empty when none has one.
QString HintOf(const QWidget *control);

// Keeps a status bar's first panel showing the hint of the control under the mouse pointer,
// looked up again whenever the program has handled all of its pending events. Only controls of
// the program's windows count; elsewhere the hint is empty.
class HintTracker : public QObject {
    Q_OBJECT

public:
    HintTracker(StatusBar *bar, QObject *parent);

    // Looks up the control under the pointer now and shows its hint if it changed.
    void Update();

private:
    StatusBar *bar_;
    QString current_;
};

}  // namespace tributello::ui
