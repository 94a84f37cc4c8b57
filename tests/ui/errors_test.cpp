// SPDX-License-Identifier: EUPL-1.2
// AppException, Reset and Close on the real window.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "application.h"
#include "regional.h"
#include "window_support.h"

namespace tributello::testing {
namespace {

const QString kInputError = QString::fromUtf8(
    "ERRORE.........\n"
    " Nei campi di scrittura di questa colonna\n"
    "COLORE GIALLO.\n"
    " Sono ammessi solamente valori numerici e\n"
    " non possono essere lasciati vuoti !!!");

const QStringList kBuilding = {"1000,00", "7", "103,29", "100", "12", "5"};

class InputError : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(platform::DecimalSeparator(), ',') << "these cases need a comma separator";
    }
    // The input-error box, then the ding; the six numbers at their defaults.
    void ExpectInputError() {
        EXPECT_EQ(log, (std::vector<std::string>{"box Tributello", "ding"}));
        ASSERT_EQ(answerer->Boxes().size(), 1u);
        const BoxSeen &box = answerer->Boxes()[0];
        EXPECT_EQ(box.caption, "Tributello");
        EXPECT_EQ(box.text, kInputError);
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
        EXPECT_EQ(box.buttons, QStringList{"OK"});
        EXPECT_EQ(box.escapeButton, "OK");
        EXPECT_TRUE(box.modal);
        EXPECT_EQ(box.owner, form.get());
        EXPECT_EQ(Numbers(), DefaultNumbers());
    }
};

struct BadFieldCase {
    const char *title;
    int field;  // 0 Edit1 .. 5 Edit6, as Fill takes them
    const char *text;
};

void PrintTo(const BadFieldCase &c, std::ostream *out) {
    *out << c.title;
}

class BadField : public InputError, public ::testing::WithParamInterface<BadFieldCase> {};

// One wrong field puts all six back to their defaults; the names, an earlier report and the
// focus stay as they were, and no name warning is shown although a name is missing.
TEST_P(BadField, ShowsTheInputErrorAndResetsAllSixNumbers) {
    const BadFieldCase &c = GetParam();
    Fill("ALFA", "BETA", "CF", kBuilding);
    Compute();
    ASSERT_EQ(MemoLines().size(), 23);
    const QStringList report = MemoLines();
    QStringList numbers = kBuilding;
    numbers[c.field] = c.text;
    Fill("ALFA", "", "CF", numbers);
    form->LEdit3->setFocus();
    Compute();
    ExpectInputError();
    EXPECT_EQ(form->LEdit1->text(), "ALFA");
    EXPECT_EQ(form->LEdit2->text(), "");
    EXPECT_EQ(form->LEdit3->text(), "CF");
    EXPECT_EQ(MemoLines(), report);
    EXPECT_TRUE(FocusSettlesOn(form->Eseguibtn)) << "the focus the click gave stays";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BadField,
    ::testing::Values(BadFieldCase{"Edit1Word", 0, "mille"}, BadFieldCase{"Edit2Empty", 1, ""},
                      BadFieldCase{"Edit3Point", 2, "103.29"},
                      BadFieldCase{"Edit4Percent", 3, "100%"},
                      BadFieldCase{"Edit5Blanks", 4, "   "}, BadFieldCase{"Edit6Word", 5, "abc"},
                      // A number, but the tax on it is beyond a double: the computation overflows.
                      BadFieldCase{"Overflow", 0, "1E400"}),
    [](const auto &info) { return std::string(info.param.title); });

// Whatever fails in whichever handler, the same box: its own message is never shown.
TEST_F(InputError, TimerTickFailureTakesTheSameRoad) {
    Fill("ALFA", "BETA", "CF", kBuilding);
    form->LEdit2->setFocus();
    QTimer tick;
    tick.setSingleShot(true);
    struct Thrower : QObject {
        void Tick(QObject *) { throw std::runtime_error("tick failed"); }
    } thrower;
    platform::ConnectHandler(&tick, &QTimer::timeout, &thrower, &Thrower::Tick);
    tick.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() >= 2; }, 2000));
    ExpectInputError();
    EXPECT_EQ(form->LEdit1->text(), "ALFA");
    EXPECT_TRUE(FocusSettlesOn(form->LEdit2));
}

// A failure thrown from an event function rather than a connected handler reaches the hook
// through the application object.
TEST_F(InputError, EventDispatchFailureTakesTheSameRoad) {
    struct Failing : QObject {
        bool event(QEvent *e) override {
            if (e->type() == QEvent::User) {
                throw 42;  // not even a std::exception
            }
            return QObject::event(e);
        }
    } failing;
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() >= 2; }, 2000));
    ExpectInputError();
    EXPECT_TRUE(form->isVisible()) << "a failure never ends the program";
}

class Reset : public InputError {
protected:
    // The window is active again and the field really has the keyboard focus.
    bool ActiveWithFocusIn(QWidget *field) {
        return QTest::qWaitFor(
            [&] { return QApplication::activeWindow() == form.get() && field->hasFocus(); }, 1000);
    }
};

// Reset puts back every field but Edit6, empties the names and the report, blinks the window
// (disabled and enabled, hidden for the pause, shown again in place) and ends with the focus in
// LEdit1 of the active window. The non-number kept in Edit6 then fails the next Compute.
TEST_F(Reset, KeepsEdit6AndEndsActiveWithFocusInLEdit1) {
    Fill("ALFA", "BETA", "CF", kBuilding);
    Compute();
    ASSERT_EQ(MemoLines().size(), 23);
    Fill("ALFA", "BETA", "CF", {"1", "2", "3", "4", "5", "abc"});
    form->StatusBar1->SetPanelText(0, "hint");
    form->StatusBar2->SetSimpleText("clock");
    const QPoint where = form->pos();

    struct Recorder : QObject {
        std::vector<QEvent::Type> seen;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::EnabledChange || e->type() == QEvent::Hide ||
                e->type() == QEvent::Show) {
                seen.push_back(e->type());
            }
            return false;
        }
    } recorder;
    form->installEventFilter(&recorder);
    QTest::mouseClick(form->ResetBtn, Qt::LeftButton);
    form->removeEventFilter(&recorder);

    EXPECT_EQ(recorder.seen,
              (std::vector<QEvent::Type>{QEvent::EnabledChange, QEvent::EnabledChange, QEvent::Hide,
                                         QEvent::Show}));
    EXPECT_TRUE(log.empty()) << "no box, no ding";
    EXPECT_EQ(Numbers(), (QStringList{"00,00", "00,00", "00,00", "100", "12", "abc"}));
    EXPECT_EQ(form->LEdit1->text(), "");
    EXPECT_EQ(form->LEdit2->text(), "");
    EXPECT_EQ(form->LEdit3->text(), "");
    EXPECT_EQ(form->Memo1->toPlainText(), "");
    EXPECT_EQ(form->StatusBar1->PanelText(0), "hint");
    EXPECT_EQ(form->StatusBar2->SimpleText(), "clock");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->pos(), where) << "shown again in place, not centred again";
    EXPECT_TRUE(ActiveWithFocusIn(form->LEdit1));

    Fill("ALFA", "BETA", "CF", {});
    Compute();
    ExpectInputError();
}

// The pause of Reset handles no event: a key already waiting for Esegui runs only once Reset
// has ended and the window stands again, never inside Reset while the window is hidden.
TEST_F(Reset, NoCommandRunsInsideTheBlink) {
    bool visibleWhenWarned = false;
    answerer->OnOpen([&](const BoxSeen &) { visibleWhenWarned = form->isVisible(); });
    form->Eseguibtn->setFocus();
    QCoreApplication::postEvent(
        form->Eseguibtn, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(
        form->Eseguibtn, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
    form->ResetBtnClick(form->ResetBtn);
    EXPECT_TRUE(log.empty()) << "the waiting key ran inside Reset";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.empty(); }, 2000));
    EXPECT_EQ(log, std::vector<std::string>{"box Warning"});
    EXPECT_TRUE(visibleWhenWarned);
}

// With everything at its defaults Reset still ends with the focus in LEdit1.
TEST_F(Reset, FromDefaultsFocusesLEdit1) {
    form->ChiudiBtn->setFocus();
    QTest::mouseClick(form->ResetBtn, Qt::LeftButton);
    EXPECT_TRUE(ActiveWithFocusIn(form->LEdit1));
    EXPECT_EQ(Numbers(), DefaultNumbers());
    EXPECT_TRUE(log.empty());
}

// Chiudi closes the window at once, whatever the fields hold, asking nothing. (That closing the
// window ends the program is shown on the real program under X.)
TEST_F(InputError, ChiudiClosesAtOnceWithoutAQuestion) {
    Fill("ALFA", "BETA", "CF", {"x"});
    QApplication::setQuitOnLastWindowClosed(false);  // the test's application goes on
    QTest::mouseClick(form->ChiudiBtn, Qt::LeftButton);
    QApplication::setQuitOnLastWindowClosed(true);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(log.empty()) << "no box, no ding";
}

}  // namespace
}  // namespace tributello::testing
