// SPDX-License-Identifier: EUPL-1.2
// The status line: the clock text and the hint of the control under the mouse.
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QEventLoop>
#include <QLocale>
#include <QTest>
#include <QTimer>

#include "statusline.h"
#include "window_support.h"

namespace tributello::testing {
namespace {

struct ClockCase {
    const char *locale;
    QDateTime when;
    const char *expected;
};

TEST(ClockText, TwentyFourHourClockWithTheLocalesNamesAndSeparators) {
    const QDate day(2005, 11, 15);
    const ClockCase cases[] = {
        // The names and separators of the system's settings; 24 hours even where the locale
        // writes a 12-hour clock.
        {"en_US", QDateTime(day, QTime(9, 5, 3)),
         " Sono le  09:05:03   di  Tuesday 15/November/2005"},
        {"en_US", QDateTime(day, QTime(15, 7, 9)),
         " Sono le  15:07:09   di  Tuesday 15/November/2005"},
        {"it_IT", QDateTime(QDate(2006, 1, 1), QTime(0, 0, 0)),
         " Sono le  00:00:00   di  domenica 01/gennaio/2006"},
        {"de_DE", QDateTime(QDate(2010, 3, 8), QTime(23, 59, 59)),
         " Sono le  23:59:59   di  Montag 08.M\u00e4rz.2010"},
        {"fi_FI", QDateTime(day, QTime(9, 5, 3)),
         " Sono le  09.05.03   di  tiistaina 15.marraskuuta.2005"},
        // The time format begins with the day-period marker ("AP h:mm"): the separator is the
        // one after the hour. The date's ". " is two characters: "/" stands in.
        {"ko_KR", QDateTime(day, QTime(9, 5, 3)),
         " Sono le  09:05:03   di  \ud654\uc694\uc77c 15/11\uc6d4/2005"},
        // Years below 1000 keep four digits.
        {"it_IT", QDateTime(QDate(999, 12, 31), QTime(12, 0, 0)),
         " Sono le  12:00:00   di  marted\u00ec 31/dicembre/0999"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(ui::ClockText(c.when, ui::ClockSettingsFor(QLocale(c.locale))),
                  QString::fromUtf8(c.expected));
    }
}

TEST(ClockText, SeparatorsLongerThanOneCharacterFallBack) {
    // Hungarian writes "2005. 11. 15.": the date separator is two characters long.
    const QLocale hungarian("hu_HU");
    ASSERT_TRUE(hungarian.dateFormat(QLocale::ShortFormat).contains(". "));
    const ui::ClockSettings settings = ui::ClockSettingsFor(hungarian);
    EXPECT_EQ(settings.dateSeparator, "/");
    EXPECT_EQ(settings.timeSeparator, ":");
}

class StatusLine : public WindowTest {
protected:
    // Puts the pointer on `widget` (or at a screen point) and lets the program go idle: a real
    // event loop, which waits for events once it has handled the pending ones (QTest::qWait
    // only polls, so it never waits).
    void PointAt(QWidget *widget) { PointAt(widget->mapToGlobal(widget->rect().center())); }
    void PointAt(const QPoint &global) {
        QCursor::setPos(global);
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QString Hint() const { return form->StatusBar1->PanelText(0); }
};

TEST_F(StatusLine, ShowsTheHintOfTheControlUnderThePointer) {
    EXPECT_EQ(Hint(), "");
    const std::pair<QWidget *, const char *> cases[] = {
        {form->Edit1, "  Inserire qui la rendita catastale"},
        {form->InfoBtn, " Licenza e informazioni sull'uso"},
        {form->Edit4, "Percentuale di possesso senza il segno %"},
        {form->LEdit1, "   Inserire qui il nome"},
        {form->Label1, ""},  // labels, the panel and the report area have none
        {form->Eseguibtn, "   Cliccare qui per eseguire il conteggio"},
        {form->Panel1, ""},
        {form->Memo1, ""},
        {form->Edit6, "Inserire qui la rivalutazione catastale"},
        {form->StatusBar2, ""},
        {form->StatusBar1, ""},
    };
    for (const auto &[widget, hint] : cases) {
        SCOPED_TRACE(widget->objectName().toStdString());
        PointAt(widget);
        EXPECT_EQ(Hint(), QString::fromUtf8(hint));
    }
    // The window's own background has no hint either.
    PointAt(form->Edit1);
    PointAt(form->mapToGlobal(QPoint(185, 250)));
    ASSERT_EQ(QApplication::widgetAt(form->mapToGlobal(QPoint(185, 250))), form.get());
    EXPECT_EQ(Hint(), "");
    // Off the program's windows the line empties.
    PointAt(form->Edit1);
    PointAt(form->mapToGlobal(QPoint(-200, -200)));
    EXPECT_EQ(Hint(), "");
}

TEST_F(StatusLine, OnlyThePartAfterTheFirstBarIsShown) {
    form->Edit2->setStatusTip(QStringLiteral(" breve| lungo | resto"));
    PointAt(form->Edit2);
    EXPECT_EQ(Hint(), QStringLiteral(" lungo | resto"));
}

TEST(ClockAtStart, TheRightBarShowsTheTimeBeforeAnyTick) {
    // No event is handled between creating the window and looking: no tick can have run.
    const ui::ClockSettings settings = ui::ClockSettingsFor(QLocale::system());
    const QString before = ui::ClockText(QDateTime::currentDateTime(), settings);
    TForm1 window;
    const QString after = ui::ClockText(QDateTime::currentDateTime(), settings);
    const QString shown = window.StatusBar2->SimpleText();
    EXPECT_TRUE(shown == before || shown == after) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(" Sono le  ")) << shown.toStdString();
}

TEST_F(StatusLine, ClockTicksIntoTheRightBar) {
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_TRUE(form->Timer1->isActive());
    const QString first = form->StatusBar2->SimpleText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusBar2->SimpleText() != first; }, 5000));
    const QString text = form->StatusBar2->SimpleText();
    EXPECT_TRUE(text.startsWith(" Sono le  ")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"   di  ")) << text.toStdString();
    const QString expectedDate = QString::number(QDate::currentDate().year());
    EXPECT_TRUE(text.endsWith(expectedDate)) << text.toStdString();
}

}  // namespace
}  // namespace tributello::testing
