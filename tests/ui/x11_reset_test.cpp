// SPDX-License-Identifier: EUPL-1.2
// Reset under a real window manager (openbox on Xvfb, through with_x11.sh) with the accessibility
// bus of the desktop (through with_atspi.sh): the window that comes back must be the active window
// again, with the keyboard focus in LEdit1, a blinking caret and the focus announced to assistive
// technology, and it must really have left the screen.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include "Unit1.h"
#include "application.h"
#include "sound.h"

namespace tributello {
namespace {

std::vector<QObject *> focusAnnounced;

void RecordFocus(QAccessibleEvent *event) {
    if (event->type() == QAccessible::Focus) {
        focusAnnounced.push_back(event->object());
    }
}

// Presses the mouse on `widget` through the X server, as a user does.
void RealClick(QWidget *widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    QProcess::startDetached(
        "xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

QString ActiveWindowOfTheDisplay() {
    QProcess xdotool;
    xdotool.start("xdotool", {"getactivewindow"});
    xdotool.waitForFinished(5000);
    return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
}

// How many different pictures the field shows over 1.5 seconds of doing nothing: a blinking
// caret makes two.
int PicturesOf(QWidget *field) {
    QSet<QByteArray> seen;
    for (int i = 0; i < 15; ++i) {
        const QPoint at = field->mapToGlobal(QPoint(0, 0));
        const QImage image = field->screen()
                                 ->grabWindow(0, at.x(), at.y(), field->width(), field->height())
                                 .toImage();
        seen.insert(
            QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
        QTest::qWait(100);
    }
    return int(seen.size());
}

TEST(ResetUnderAWindowManager, ComesBackActiveWithTheCaretInLEdit1) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000))
        << "Qt's AT-SPI bridge did not start";
    auto *app = platform::Application::Instance();
    app->CreateForm(Form1);
    TForm1 *form = Form1;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LEdit1->hasFocus(); }, 2000));

    QProcess xev;  // what the X server does with the window
    xev.start("xev", {"-id", QString::number(form->winId()), "-event", "structure"});
    ASSERT_TRUE(xev.waitForStarted(5000));
    auto stopXev = qScopeGuard([&] {
        xev.terminate();
        xev.waitForFinished(3000);
    });
    QTest::qWait(300);

    form->LEdit1->setText("ALFA");
    form->Edit1->setText("1000,00");
    form->Memo1->AddLine("report");
    ASSERT_TRUE(QAccessible::isActive()) << "Qt's AT-SPI bridge is off";
    QAccessible::installUpdateHandler(RecordFocus);  // sees each event before the bridge
    RealClick(form->ResetBtn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Edit1->text() == "00,00"; }, 5000));

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return QApplication::activeWindow() == form && form->LEdit1->hasFocus() &&
                   QGuiApplication::focusWindow() == form->windowHandle();
        },
        3000))
        << "active: " << (QApplication::activeWindow() == form)
        << ", focus in LEdit1: " << form->LEdit1->hasFocus();
    EXPECT_EQ(ActiveWindowOfTheDisplay(), QString::number(form->winId()))
        << "the window manager's active window";
    EXPECT_NE(std::find(focusAnnounced.begin(), focusAnnounced.end(), form->LEdit1),
              focusAnnounced.end())
        << "the focus in LEdit1 was announced";
    QAccessible::installUpdateHandler(nullptr);
    EXPECT_EQ(form->LEdit1->text(), "");
    EXPECT_EQ(form->Memo1->toPlainText(), "");
    EXPECT_GE(PicturesOf(form->LEdit1), 2) << "the caret blinks";

    // Keys typed now go into LEdit1, upper-cased.
    QProcess::execute("xdotool", {"type", "--delay", "20", "abc"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->LEdit1->text() == "ABC"; }, 3000))
        << "LEdit1 holds " << form->LEdit1->text().toStdString();

    stopXev.dismiss();
    xev.terminate();
    xev.waitForFinished(3000);
    const QString events = QString::fromLatin1(xev.readAllStandardOutput());
    const qsizetype unmapped = events.indexOf("UnmapNotify");
    EXPECT_GE(unmapped, 0) << "the window left the screen";
    EXPECT_GT(events.indexOf("MapNotify", unmapped + 1), unmapped) << "and came back";
}

}  // namespace
}  // namespace tributello

int main(int argc, char **argv) {
    tributello::platform::Application application(argc, argv);
    application.SetTitle(QStringLiteral("Tributello_v5"));
    tributello::platform::SetPlaySoundHook([](std::string_view, unsigned) {});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
