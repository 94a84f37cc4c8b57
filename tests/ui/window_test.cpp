// SPDX-License-Identifier: EUPL-1.2
// The window as it stands at start, and how it takes the keyboard and the mouse.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "cp1252.h"
#include "window.h"
#include "window_icon.h"
#include "window_support.h"

namespace tributello::testing {
namespace {

// Checks a freshly built main window against fixed tables of geometry, text, colour and
// accessibility, then drives it with synthetic keys and mouse clicks. The tables find widgets by
// object name, so a renamed widget fails at the lookup, before its properties are compared. The
// input tests share the form, the log of boxes and dings, and the box answerer of the base
// fixture; since a command may still be running when the key press returns, they wait on the log
// or on a field before they check. Two plain tests need no window: the upper-casing of names and
// the icon picture.
const QString kCaption = QString(14, ' ') + "Tributello" + QString(16, ' ') + "Programma Freeware" +
                         QString(17, ' ') + "MZ_38";

// Captions and labels. Position and height as in the original; the labels were auto-sized
// there, so the width may have grown to fit the substitute face, never shrunk.
struct LabelCase {
    // The object name, used both for the lookup and as the tag in failure messages.
    const char *name;
    // Measured from the window's corner even for the labels that lie on Panel1, so that one table
    // serves both kinds of parent.
    QPoint inWindow;
    QSize size;
    const char *caption;
};
// The seven labels with x = 208 are children of Panel1, whose corner is at (192, 56). Label4 at
// (208, 72) is therefore at (16, 16) in its parent; moving the panel moves all seven.
const LabelCase kLabels[] = {
    {"Label10",
     {40, 8},
     {555, 24},
     "Tributello  dei  fabbricati  di  cat.  A,  B,  C  (NO A10 e C1)"},
    {"Label1", {4, 48}, {28, 13}, "Nome"},
    {"Label2", {4, 96}, {45, 13}, "Cognome"},
    {"Label3", {4, 144}, {69, 13}, "Codice Fiscale"},
    {"Label4", {208, 72}, {83, 13}, "Rendita catastale"},
    {"Label13", {208, 120}, {64, 13}, "Rivalutazione"},
    {"Label5", {208, 168}, {54, 13}, "Aliquota ICI"},
    {"Label6", {208, 216}, {51, 13}, "Detrazione"},
    {"Label7", {208, 260}, {57, 13}, "Percentuale"},
    {"Label12", {208, 272}, {55, 13}, "di possesso"},
    {"Label9", {208, 320}, {80, 13}, "Mesi di possesso"},
};

// The height is not in the table because every field is 21 pixels high. The hint must match to the
// last leading space, both as the status tip and as the accessible description.
struct EditCase {
    const char *name;
    QPoint pos;
    int width;
    const char *text;
    // True where the field has its own yellow background; false where it keeps the base colour of
    // the application's palette.
    bool yellow;
    const char *hint;
    const char *accessibleName;
    // True for the pointing hand, false for the usual I-beam; Edit6 is the one row with the
    // I-beam.
    bool hand;
};
// Rows run down each column of the window, so Edit6 (y = 136) stands between Edit1 (y = 88) and
// Edit2 (y = 184), which is also its place in the tab order.
const EditCase kEdits[] = {
    {"LEdit1", {4, 64}, 173, "", false, "   Inserire qui il nome", "Nome", true},
    {"LEdit2", {4, 112}, 173, "", false, "   Inserire qui il cognome", "Cognome", true},
    {"LEdit3",
     {4, 160},
     173,
     "",
     false,
     "   Inserire qui il codice fiscale",
     "Codice Fiscale",
     true},
    {"Edit1",
     {208, 88},
     73,
     "00,00",
     true,
     "  Inserire qui la rendita catastale",
     "Rendita catastale",
     true},
    {"Edit6",
     {208, 136},
     73,
     "0",
     true,
     "Inserire qui la rivalutazione catastale",
     "Rivalutazione",
     false},
    {"Edit2",
     {208, 184},
     73,
     "00,00",
     true,
     "   Inserire qui l'aliquota ICI",
     "Aliquota ICI",
     true},
    {"Edit3",
     {208, 232},
     73,
     "00,00",
     true,
     "   Inserire qui la detrazione ICI totale",
     "Detrazione",
     true},
    {"Edit4",
     {208, 288},
     73,
     "100",
     true,
     "Percentuale di possesso senza il segno %",
     "Percentuale di possesso",
     true},
    {"Edit5",
     {208, 336},
     73,
     "12",
     true,
     "   inserire qui il numero dei mesi di possesso",
     "Mesi di possesso",
     true},
};

struct ButtonCase {
    const char *name;
    QRect geometry;
    // With the '&' that marks the accelerator letter; the tests strip it where the drawn or spoken
    // text is meant.
    const char *caption;
    const char *hint;
    // Whether Tab reaches the button. A mouse click gives the focus to all five, InfoBtn included.
    bool tabStop;
};
const ButtonCase kButtons[] = {
    {"Eseguibtn", {4, 208, 161, 25}, "&Esegui", "   Cliccare qui per eseguire il conteggio", true},
    {"StampaBtn", {4, 248, 161, 25}, "&Stampa", "   Invia la scheda alla stampante", true},
    {"ResetBtn", {4, 288, 161, 25}, "&Reset", "   Azzera l'applicazione", true},
    {"ChiudiBtn", {4, 328, 161, 25}, "&Chiudi", "   Chiude e termina il programma", true},
    {"InfoBtn", {88, 368, 75, 25}, "&Inform.", " Licenza e informazioni sull'uso", false},
};

// A widget without an accessible interface yields a marker text, so the comparison in the caller
// fails with a readable message instead of dereferencing null.
QString Accessible(QWidget *widget, QAccessible::Text what) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(what) : QString("<no interface>");
}

// QFontInfo reports the font that was really found, whereas QFont would only repeat the family
// asked for. A machine without the substitute face thus fails here, and the pixel sizes checked
// elsewhere can be read in that light.
void ExpectFace(const QFont &font, int points, bool bold, const char *who) {
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans") << who << ": the face is missing";
    EXPECT_EQ(font.pointSize(), points) << who;
    EXPECT_EQ(font.bold(), bold) << who;
}

class Window : public WindowTest {
protected:
    // Finds a descendant at any depth by object name and type. A value-returning function cannot
    // use ASSERT_TRUE, so a miss is recorded here and null is returned; callers that go on to use
    // the pointer have to stop the test themselves.
    template <typename W = QWidget>
    W *Child(const char *name) {
        W *w = form->findChild<W *>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
};

TEST_F(Window, WindowSettings) {
    EXPECT_EQ(form->windowTitle(), kCaption);
    EXPECT_EQ(form->size(), QSize(635, 422));
    EXPECT_EQ(form->minimumSize(), QSize(635, 422)) << "not resizable";
    EXPECT_EQ(form->maximumSize(), QSize(635, 422)) << "not resizable";
    ExpectFace(form->font(), 8, false, "window");
    EXPECT_EQ(form->logicalDpiX(), 96) << "sizes are 96 dpi pixels";
    const QRect area = form->screen()->availableGeometry();
    // A tolerance of one pixel, because halving odd and even widths rounds differently. The frame
    // is measured, not just the client area, and the screen area leaves out reserved parts such as
    // task bars.
    EXPECT_LE(std::abs(form->frameGeometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(form->frameGeometry().center().y() - area.center().y()), 1);
    // Takes in every nested widget, also those that Qt creates inside others. The hints belong in
    // the status tips, so setting one as a tooltip fails here.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString() << " has a tooltip";
    }
    EXPECT_TRUE(form->toolTip().isEmpty());
}

TEST_F(Window, LabelsAndCaptions) {
    for (const LabelCase &c : kLabels) {
        auto *label = Child<QLabel>(c.name);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.caption)) << c.name;
        // mapTo() adds up the offsets of all parents: for Label4, (16, 16) on the panel plus (192,
        // 56) gives (208, 72). pos() alone would be right only for labels placed directly on the
        // window.
        EXPECT_EQ(label->mapTo(form.get(), QPoint(0, 0)), c.inWindow) << c.name;
        EXPECT_EQ(label->height(), c.size.height()) << c.name;
        EXPECT_GE(label->width(), c.size.width()) << c.name;
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus) << c.name;
        EXPECT_TRUE(label->statusTip().isEmpty()) << c.name << " has no hint";
        // Label10 is the only heading: 14 points and bold, where the other labels are 8 points and
        // regular.
        const bool heading = std::string(c.name) == "Label10";
        ExpectFace(label->font(), heading ? 14 : 8, heading, c.name);
    }
    // The field captions lie on Panel1, each 16 pixels above its field.
    for (const char *name :
         {"Label4", "Label13", "Label5", "Label6", "Label7", "Label12", "Label9"}) {
        EXPECT_EQ(Child(name)->parentWidget(), form->Panel1) << name;
    }
    EXPECT_EQ(form->Panel1->geometry(), QRect(192, 56, 113, 329));
    EXPECT_EQ(form->Panel1->frameShape(), QFrame::Panel);
    EXPECT_EQ(form->Panel1->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(form->Panel1->lineWidth(), 6) << "two lowered bevels of 3 pixels";
    EXPECT_EQ(form->Panel1->focusPolicy(), Qt::NoFocus);
}

TEST_F(Window, EditFields) {
    // The base colour of the palette, against which the three name fields are compared.
    const QColor window = QApplication::palette().color(QPalette::Base);
    for (const EditCase &c : kEdits) {
        auto *edit = Child<QLineEdit>(c.name);
        ASSERT_TRUE(edit);
        // The fields are children of the window, not of Panel1, so geometry() is already in window
        // coordinates and needs no mapping. Making one a child of the panel would shift it by the
        // panel's corner.
        EXPECT_EQ(edit->geometry(), QRect(c.pos, QSize(c.width, 21))) << c.name;
        EXPECT_EQ(edit->text(), c.text) << c.name;
        EXPECT_EQ(edit->palette().color(QPalette::Base), c.yellow ? QColor(Qt::yellow) : window)
            << c.name;
        EXPECT_EQ(edit->statusTip(), c.hint) << c.name;
        EXPECT_EQ(edit->cursor().shape(), c.hand ? Qt::PointingHandCursor : Qt::IBeamCursor)
            << c.name;
        // 32767 is QLineEdit's own default, so any call to setMaxLength() with a smaller number
        // shows up here.
        EXPECT_EQ(edit->maxLength(), 32767) << c.name << ": no length limit of its own";
        EXPECT_EQ(edit->parentWidget(), form.get()) << c.name << " lies over the panel";
        EXPECT_EQ(Accessible(edit, QAccessible::Name), c.accessibleName) << c.name;
        EXPECT_EQ(Accessible(edit, QAccessible::Description), c.hint) << c.name;
        ExpectFace(edit->font(), 8, true, c.name);
    }
}

TEST_F(Window, ButtonsReportAreaStatusBarsAndTimer) {
    for (const ButtonCase &c : kButtons) {
        auto *button = Child<QPushButton>(c.name);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->geometry(), c.geometry) << c.name;
        EXPECT_EQ(button->text(), c.caption) << c.name;
        EXPECT_EQ(button->statusTip(), c.hint) << c.name;
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << c.name << ": no default";
        // Focus policies are bit flags: a button that takes both Tab and click has both bits set.
        // InfoBtn must lack the Tab bit but still have the click bit tested next.
        EXPECT_EQ(bool(button->focusPolicy() & Qt::TabFocus), c.tabStop) << c.name;
        EXPECT_TRUE(button->focusPolicy() & Qt::ClickFocus) << c.name;
        // The button's text keeps the '&', while a screen reader is given the bare word: "&Esegui"
        // is announced as "Esegui".
        EXPECT_EQ(Accessible(button, QAccessible::Name), QString(c.caption).remove('&')) << c.name;
        EXPECT_EQ(Accessible(button, QAccessible::Description), c.hint) << c.name;
        ExpectFace(button->font(), 8, true, c.name);
    }

    EXPECT_EQ(form->Memo1->geometry(), QRect(320, 56, 305, 337));
    EXPECT_TRUE(form->Memo1->isReadOnly());
    EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form->Memo1->focusPolicy(), Qt::ClickFocus) << "no tab stop";
    // A list holding one empty string, which differs from an empty list. The first AddLine() then
    // fills this line instead of adding a second one.
    EXPECT_EQ(form->Memo1->Lines(), QStringList{""}) << "one empty line";
    EXPECT_TRUE(form->Memo1->statusTip().isEmpty());
    ExpectFace(form->Memo1->font(), 8, true, "Memo1");

    EXPECT_EQ(form->StatusBar1->geometry(), QRect(0, 397, 289, 21));
    EXPECT_EQ(form->StatusBar2->geometry(), QRect(296, 397, 340, 21));
    EXPECT_EQ(form->StatusBar1->panelCount(), 1);
    EXPECT_EQ(form->StatusBar2->panelCount(), 0);
    for (ui::StatusBar *bar : {form->StatusBar1, form->StatusBar2}) {
        EXPECT_FALSE(bar->isSizeGripEnabled());
        EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
        ExpectFace(bar->font(), 10, true, "status bar");
        EXPECT_FALSE(bar->font().italic() || bar->font().underline() || bar->font().strikeOut());
        // Of the bar's 21 pixels, 4 are kept for its edges, so a line of the 10-point bold face
        // may be at most 17 pixels high.
        EXPECT_LE(QFontMetrics(bar->font()).height(), 21 - 4) << "the text fits the bar";
    }
    EXPECT_EQ(form->StatusBar1->PanelText(0), "");
    // The clock from the start, before its first tick (ClockAtStart in statusline_test.cpp).
    EXPECT_TRUE(form->StatusBar2->SimpleText().startsWith(" Sono le  "));

    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
}

// At 96 dpi in the substitute face, no caption, field text or button text is cut off.
TEST_F(Window, NoTextIsClipped) {
    for (QLabel *label : form->findChildren<QLabel *>()) {
        // Labels inside the status bars are left out. inherits() also matches classes derived from
        // QStatusBar, so a subclass needs no change here.
        if (label->parentWidget()->inherits("QStatusBar")) {
            continue;
        }
        const QFontMetrics fm(label->font());
        EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width())
            << label->objectName().toStdString();
        EXPECT_LE(fm.height(), label->contentsRect().height()) << label->objectName().toStdString();
    }
    for (const ButtonCase &c : kButtons) {
        auto *button = Child<QPushButton>(c.name);
        const QFontMetrics fm(button->font());
        // The '&' is not drawn, so it is removed before measuring. The 12 pixels allow for the
        // border and padding: a button 161 wide leaves 149 for its text, InfoBtn with 75 leaves
        // 63.
        EXPECT_LE(fm.horizontalAdvance(QString(c.caption).remove('&')) + 12, button->width())
            << c.name;
        EXPECT_LE(fm.height() + 6, button->height()) << c.name;
    }
    for (const EditCase &c : kEdits) {
        auto *edit = Child<QLineEdit>(c.name);
        const QFontMetrics fm(edit->font());
        // The longest default, "00,00", with the frame and margins of the field.
        EXPECT_LE(fm.horizontalAdvance("00,00") + 8, edit->width()) << c.name;
        EXPECT_LE(fm.height() + 6, edit->height()) << c.name;
    }
}

TEST_F(Window, TabOrderSkipsMemoAndInfoAndWraps) {
    EXPECT_TRUE(FocusSettlesOn(form->LEdit1)) << "the focus starts in LEdit1";
    // Starts with the second stop, since LEdit1 already has the focus, and ends with LEdit1 to
    // prove that Tab wraps from ChiudiBtn.
    const std::vector<QWidget *> order = {
        form->LEdit2,   form->LEdit3,    form->Edit1, form->Edit6,     form->Edit2,
        form->Edit3,    form->Edit4,     form->Edit5, form->Eseguibtn, form->StampaBtn,
        form->ResetBtn, form->ChiudiBtn, form->LEdit1};
    for (QWidget *next : order) {
        // Each key goes to whichever widget has the focus at that moment, so one wrong stop also
        // throws off the steps after it; the first failure is the one to read.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // The last entry, LEdit1, has the focus when the way back begins, hence the + 1. The first
    // step tests the wrap from LEdit1 to ChiudiBtn, and the walk ends on LEdit2.
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), *it) << (*it)->objectName().toStdString();
    }
}

// Entering a field by the keyboard selects its text; a mouse click places the caret.
TEST_F(Window, TabbingSelectsClickingDoesNot) {
    form->Edit3->setFocus();
    // Puts Edit3 into a known state, whatever setFocus() did to its selection, before Tab leaves
    // it.
    form->Edit3->deselect();
    QTest::keyClick(form->Edit3, Qt::Key_Tab);
    ASSERT_TRUE(form->Edit4->hasFocus());
    EXPECT_EQ(form->Edit4->selectedText(), "100");
    // The key replaces the selection, so "100" becomes "5". With a mere caret in the field, the
    // digit would have been added to the old text.
    QTest::keyClick(form->Edit4, Qt::Key_5);
    EXPECT_EQ(form->Edit4->text(), "5");

    QTest::mouseClick(form->Edit1, Qt::LeftButton, {}, QPoint(4, 10));
    ASSERT_TRUE(form->Edit1->hasFocus());
    EXPECT_FALSE(form->Edit1->hasSelectedText());
}

TEST_F(Window, NameFieldsKeepUpperCase) {
    for (QLineEdit *name : {form->LEdit1, form->LEdit2, form->LEdit3}) {
        name->setFocus();
        QTest::keyClicks(name, "rossi d'io ");
        // keyClicks() makes its events from plain characters; for "è" the text is handed over in
        // the event itself, with no key code behind it.
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString::fromUtf8("è"),
                            Qt::NoModifier);
        EXPECT_EQ(name->text(), QString::fromUtf8("ROSSI D'IO È"));
    }
    QTest::keyClicks(form->Edit1, "1e3");
    // Only the end is compared, since the default text may still stand before the typed
    // characters. Upper-casing would have made it "1E3".
    EXPECT_TRUE(form->Edit1->text().endsWith("1e3")) << "numeric fields are not upper-cased";

    // Only upper cases that the program's single-byte texts can hold: "ß" and the micro
    // sign have none there (Qt would make "SS" and a Greek capital), "ÿ" has one.
    form->LEdit2->clear();
    // insert() brings in the whole string at once and without key events, so the rule must hold
    // for text that is not typed as well.
    form->LEdit2->insert(QString::fromUtf8("weiß µ ÿ"));
    EXPECT_EQ(form->LEdit2->text(), QString::fromUtf8("WEIß µ Ÿ"));
}

// The model's rule against Qt's case tables, for every character of the basic plane: a character
// becomes its upper case exactly where that is another single character of Windows-1252.
TEST(UpperCaseName, AgreesWithQtOnEveryCharacter) {
    QString all, expected;
    for (char32_t c = 1; c < 0x10000; ++c) {
        const QChar ch(static_cast<char16_t>(c));
        // Half of a surrogate pair is no character by itself and would not survive the conversion
        // to UTF-8 and back.
        if (ch.isSurrogate()) {
            continue;
        }
        const QString upper = QString(ch).toUpper();
        const auto single = Utf8ToCp1252(upper.toStdString());
        all += ch;
        // The conditional binds last, so all four tests together choose what is added. "a" gives
        // "A"; "ß" stays because "SS" has two characters; "µ" stays because its Greek capital is
        // not in Windows-1252. No letter has "?" as its upper case, so refusing that result loses
        // no real mapping.
        expected += upper != QString(ch) && upper.size() == 1 && single && *single != "?"
                        ? upper
                        : QString(ch);
    }
    // All characters go through in one call. Each adds exactly one unit to both strings, so equal
    // sizes are needed before index i means the same character in all three.
    const QString actual = QString::fromStdString(model::UpperCaseName(all.toStdString()));
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "U+" << std::hex << int(all[i].unicode());
    }
}

// Typing into the report area changes nothing; its text can be selected and copied.
TEST_F(Window, ReportAreaIsReadOnlyButCopies) {
    form->Memo1->AddLine("uno");
    form->Memo1->AddLine("due");
    ASSERT_EQ(form->Memo1->Lines(), (QStringList{"uno", "due"}));
    // The mouse events of a scroll area go to its viewport, while the focus goes to Memo1 itself.
    QTest::mouseClick(form->Memo1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(form->Memo1->hasFocus());
    QTest::keyClicks(form->Memo1, "xyz");
    QTest::keyClick(form->Memo1, Qt::Key_Delete);
    QTest::keyClick(form->Memo1, Qt::Key_Backspace);
    EXPECT_EQ(form->Memo1->Lines(), (QStringList{"uno", "due"}));
    QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
    // The lines are joined by a single newline, with none after the last.
    EXPECT_EQ(QApplication::clipboard()->text(), "uno\ndue");
}

// Alt+letter presses a button from anywhere without moving the focus; on a button the letter
// alone does, in either case; in a field the letter is typed.
TEST_F(Window, Accelerators) {
    QSignalSpy info(form->InfoBtn, &QPushButton::clicked);
    QSignalSpy stampa(form->StampaBtn, &QPushButton::clicked);
    // Every box of this test is closed by Esc: OK in the one-button boxes, No in the
    // information box.
    answerer->SetAnswer(Answer::Escape);
    // Offscreen there is no window manager to hand the activation back once a box is gone.
    const auto reactivate = [&] {
        // Needed after each box, before the next key: without an active window the focus checks
        // and key presses that follow would not be dependable.
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    };
    form->LEdit3->setFocus();
    QTest::keyClick(form->LEdit3, Qt::Key_I, Qt::AltModifier);
    // wait() sees only signals that arrive after it starts, so a click already emitted during
    // keyClick() makes it return false; the count covers that case.
    EXPECT_TRUE(info.wait(1000) || info.size() == 1);
    // Two entries mean that both the ding and the box are recorded. The log is cleared before the
    // next command so that this count starts from zero again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }, 5000));
    EXPECT_EQ(log, (std::vector<std::string>{"ding", "box Information"}));
    log.clear();
    ASSERT_TRUE(reactivate());
    // Stampa, on a print server that is not there (see CMakeLists.txt): the input-error box.
    QTest::keyClick(form->LEdit3, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(stampa.wait(1000) || stampa.size() == 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }, 5000));
    // The order is the reverse of the information box: here the box is logged first and the ding
    // follows it.
    EXPECT_EQ(log, (std::vector<std::string>{"box Tributello", "ding"}));
    EXPECT_EQ(form->LEdit3->text(), "") << "Alt+letter types nothing";
    EXPECT_TRUE(FocusSettlesOn(form->LEdit3)) << "an accelerator leaves the focus";
    log.clear();
    ASSERT_TRUE(reactivate());

    // Alt+E with the names empty: the Compute command's NOME warning.
    QTest::keyClick(form->LEdit3, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.empty(); }, 1000));
    // back() is the box just opened. The 14 characters run up to and including the space after
    // NOME, so the rest of the wording is left open.
    EXPECT_EQ(answerer->Boxes().back().text.left(14), "Il campo NOME ");

    form->LEdit1->setFocus();
    QTest::keyClick(form->LEdit1, 'r');
    // Gives a wrongly started Reset time to run; it would empty LEdit1 and the next check would
    // fail.
    QTest::qWait(200);
    EXPECT_EQ(form->LEdit1->text(), "R") << "a letter in a field is typed, not an accelerator";

    // A marker that differs from the default: without it the wait for "00,00" would be met at
    // once, whether Reset ran or not.
    form->Edit1->setText("5");
    form->ChiudiBtn->setFocus();
    QTest::keyClick(form->ChiudiBtn, 'R');  // upper or lower case alike
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Edit1->text() == "00,00"; }, 1000))
        << "R alone on a button runs Reset";
    EXPECT_EQ(form->LEdit1->text(), "");
    // Counted over the whole test: neither button was pressed again by any later key.
    EXPECT_EQ(info.size(), 1);
    EXPECT_EQ(stampa.size(), 1);
}

// Enter and Space press the button that has the focus and only that one; Esc presses none,
// nor does Enter in a field.
// Accelerator letters match without regard to case, so Alt with Shift works as Alt alone; Alt
// with a letter that is no accelerator types nothing and presses nothing.
TEST_F(Window, ShiftedAcceleratorsAndOtherAltLetters) {
    QSignalSpy esegui(form->Eseguibtn, &QPushButton::clicked);
    form->LEdit1->setText("ALFA");
    form->LEdit1->setFocus();
    QTest::keyClick(form->LEdit1, Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(form->LEdit1, Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->LEdit1->text(), "ALFA");
    // An empty log shows that neither Alt+X nor Alt+Shift+X opened a box or made a sound.
    EXPECT_TRUE(log.empty());

    // Alt+Shift+R in a field runs Reset instead of typing "R" over the selected default.
    form->Edit1->SetFocus();
    // The marker for Reset is put in Edit2, because Edit1 already holds its default and has to
    // keep it.
    form->Edit2->setText("5");
    QTest::keyClick(form->Edit1, Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Edit2->text() == "00,00"; }, 1000));
    EXPECT_EQ(form->Edit1->text(), "00,00");
    EXPECT_EQ(form->LEdit1->text(), "");

    // Alt+Shift+E from a button: the Compute command (its NOME warning).
    answerer->SetAnswer(Answer::Escape);
    form->ChiudiBtn->setFocus();
    QTest::keyClick(form->ChiudiBtn, Qt::Key_E, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.empty(); }, 1000));
    // The spy has watched since the start of the test, so the one click is that of Alt+Shift+E and
    // the earlier keys pressed nothing here.
    EXPECT_EQ(esegui.size(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"box Warning"});
}

TEST_F(Window, EnterAndSpacePressOnlyTheFocusedButton) {
    // A QSignalSpy can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton *b :
         {form->Eseguibtn, form->StampaBtn, form->ResetBtn, form->ChiudiBtn, form->InfoBtn}) {
        spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
    }
    // Returns the click counts in the order of the button list above: index 1 is StampaBtn.
    auto clicks = [&] {
        std::vector<int> n;
        for (auto &spy : spies) {
            n.push_back(int(spy->size()));
        }
        return n;
    };
    form->Edit1->setFocus();
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    QTest::keyClick(form->Edit1, Qt::Key_Escape);
    form->StampaBtn->setFocus();
    QTest::keyClick(form->StampaBtn, Qt::Key_Escape);
    // Lets any press that is carried out late still be counted before the zeros are checked.
    QTest::qWait(150);
    EXPECT_EQ(clicks(), (std::vector<int>{0, 0, 0, 0, 0}));
    // Return on the main keys, Enter on the keypad and Space are three separate key codes, and
    // each must give one click: the counts go from 0 to 3 for StampaBtn alone.
    QTest::keyClick(form->StampaBtn, Qt::Key_Return);
    QTest::keyClick(form->StampaBtn, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(form->StampaBtn, Qt::Key_Space);
    EXPECT_EQ(clicks(), (std::vector<int>{0, 3, 0, 0, 0}));
}

// The icon the window shows is the icon file's picture, pixel for pixel, transparency included.
TEST(WindowIcon, IsTheIconFilesPicture) {
    const QImage file(QStringLiteral(TRIBUTELLO_WINDOW_ICON));
    // QImage reports a file that is absent or unreadable only by being null, so this has to come
    // before any use of it.
    ASSERT_FALSE(file.isNull()) << TRIBUTELLO_WINDOW_ICON;
    // Brings the file to 32 bits with separate alpha, whatever its stored format, so that the
    // comparison covers colour and transparency together.
    const QImage expected = file.convertToFormat(QImage::Format_ARGB32);
    const QImage shown = ui::WindowIconImage();
    // Must hold before the loop: pixel() is valid only inside the image, and the loop runs over
    // the expected size.
    ASSERT_EQ(shown.size(), expected.size());
    int different = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // The comparison counts as 0 or 1, so a wrong picture gives one failure with the
            // number of differing pixels instead of one for each.
            different += shown.pixel(x, y) != expected.pixel(x, y);
        }
    }
    EXPECT_EQ(different, 0) << "pixels differ: make ui/window_icon.inc anew";
}

}  // namespace
}  // namespace tributello::testing
