// SPDX-License-Identifier: EUPL-1.2
#include "statusline.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QThread>
#include <QWidget>

#include <array>
#include <string>

#include "controls.h"

namespace tributello::ui {
namespace {

// The characters that follow the first field written with one of `fields` in a date or time
// format, up to the next field: "HH:mm" gives ":" after the hour, "AP h:mm" too, "dd/MM/yyyy"
// gives "/", "yyyy. MM. dd." gives ". ". Quoted literals count without their quotes.
QString SeparatorAfter(const QString &format, const QString &fields) {
    qsizetype i = 0;
    while (i < format.size() && !fields.contains(format[i])) {
        ++i;
    }
    const QChar field = i < format.size() ? format[i] : QChar();
    while (i < format.size() && format[i] == field) {
        ++i;
    }
    QString separator;
    while (i < format.size() && !format[i].isLetter()) {
        if (format[i] != u'\'') {
            separator += format[i];
        }
        ++i;
    }
    return separator;
}

}  // namespace

ClockSettings ClockSettingsFor(const QLocale &locale) {
    std::array<std::string, 7> weekdays;
    for (int day = 1; day <= 7; ++day) {
        weekdays[day - 1] = locale.dayName(day, QLocale::LongFormat).toStdString();
    }
    std::array<std::string, 12> months;
    for (int month = 1; month <= 12; ++month) {
        months[month - 1] = locale.monthName(month, QLocale::LongFormat).toStdString();
    }
    return model::ClockSettingsOf(
        SeparatorAfter(locale.timeFormat(QLocale::ShortFormat), QStringLiteral("hH")).toStdString(),
        SeparatorAfter(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("dMy"))
            .toStdString(),
        weekdays, months);
}

QString ClockText(const QDateTime &when, const ClockSettings &settings) {
    const QDate date = when.date();
    const QTime time = when.time();
    return QString::fromStdString(model::ClockText(
        {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()},
        settings));
}

QString HintOf(const QWidget *control) {
    QString hint;
    for (const QWidget *w = control; w != nullptr && hint.isEmpty(); w = w->parentWidget()) {
        hint = w->statusTip();
        if (w->isWindow()) {
            break;
        }
    }
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

HintTracker::HintTracker(StatusBar *bar, QObject *parent) : QObject(parent), bar_(bar) {
    // The dispatcher is about to wait for new events: everything pending has been handled.
    connect(QAbstractEventDispatcher::instance(QThread::currentThread()),
            &QAbstractEventDispatcher::aboutToBlock, this, &HintTracker::Update);
}

void HintTracker::Update() {
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    const QString hint = under != nullptr ? HintOf(under) : QString();
    if (hint != current_) {
        current_ = hint;
        bar_->SetPanelText(0, hint);
    }
}

}  // namespace tributello::ui
