// SPDX-License-Identifier: EUPL-1.2
// The Information command: the ding, the information box and the feedback link.
#include <QDesktopServices>
#include <QObject>
#include <QTest>
#include <QUrl>

#include "window_support.h"

namespace tributello::testing {
namespace {

// Stands in for the desktop's mail program: records every "mailto:" link it is asked to open.
class MailRecorder : public QObject {
    Q_OBJECT

public:
    // The slot is named as a string and found through the meta-object, so open must stay a slot
    // with exactly this name. While the handler stands, mailto links reach it instead of the
    // desktop's mail program.
    MailRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    // The handler is registered for the whole process, so it is taken away before the object it
    // points to is gone.
    ~MailRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    QStringList links;

public slots:
    // The link is kept in its percent-encoded form, so the cases compare it as an encoded string.
    void open(const QUrl &url) { links << url.toString(QUrl::FullyEncoded); }
};

// The last 19 of the box's 29 lines, compared character for character: a changed blank or line
// break fails the case.
const QString kLinesFrom11 = QString::fromUtf8(
    "Il programma esegue automaticamente il calcolo dell'ICI\n"
    "volendo stampa una scheda con i dati da riposrtare sui\n"
    "CCP.\n"
    "Scrivere i dati necessari nelle caselle apposite, come indi- \n"
    "cato, ricordo ancora che la RIVALUTAZIONE, PERCEN-\n"
    "TUALE DI POSSESSO E L'ALIQUOTA ICI VANNO SCRITTI\n"
    "..... SENZA IL SEGNO  % ......\n"
    "Per RIVALUTAZIONE inserire la Rivalutazione Catastale\n"
    "prevista dal Catasto del Comune dov'\u00e8 ubicato l'immobile.\n"
    "Per la DETRAZIONE ICI  inserire la DETRAZIONE TOTALE\n"
    "ANNUALE, il programma esegue automaticamente il calco-\n"
    "lo della detrazione spettante facendo riferimento ai mesi\n"
    "di possesso e alla percentale di possesso .\n"
    " Per spostarsi velocemente nelle caselle si pu\u00f2 usare il\n"
    "tasto TAB, lasciando 2 secondi il cursore del mouse sui\n"
    "pulsanti o sui campi appaiono delle piccole spiegazioni.\n"
    "Se questo programma lo avete ritenuto utile fatemelo\n"
    "sapere con una e-mail cliccando su YES, altrimenti clic-\n"
    "care su NO per chiudere questa finestra.");

class InfoBox : public WindowTest {
protected:
    // Clicks Inform. and waits until the command has ended.
    void ClickInfo() {
        QTest::mouseClick(form->InfoBtn, Qt::LeftButton);
        // The list of boxes shows that a box was opened. The short wait below lets the event loop
        // go on, so that what follows the answer can happen before the caller checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer->Boxes().empty(); }, 2000));
        QTest::qWait(20);
    }
    // As a member it is registered before SetUp and unregistered after TearDown, so it covers the
    // window's whole time in the test.
    MailRecorder mail;
};

TEST_F(InfoBox, ShowsTheNotesWithYesAndNoAfterTheDing) {
    answerer->SetAnswer(Answer::ClickNo);
    ClickInfo();
    EXPECT_EQ(log, (std::vector<std::string>{"ding", "box Information"}));
    const BoxSeen &box = answerer->Boxes().at(0);
    EXPECT_EQ(box.caption, "Information");
    EXPECT_EQ(box.icon, QMessageBox::Information);
    // The ampersand marks the letter of the keyboard shortcut and belongs to the compared text.
    EXPECT_EQ(box.buttons, (QStringList{"&Yes", "&No"}));
    EXPECT_EQ(box.defaultButton, "&Yes");
    EXPECT_EQ(box.escapeButton, "&No");
    EXPECT_TRUE(box.modal);
    EXPECT_TRUE(box.buttonsCentred);
    const QStringList lines = box.text.split(u'\n');
    ASSERT_EQ(lines.size(), 29);
    EXPECT_EQ(lines[0], "INFORMAZIONI  ");
    // Together with the next check this fixes the rule at exactly 15 hyphens: 15 match and 16 do
    // not.
    EXPECT_TRUE(lines[2].startsWith(QString(15, u'-'))) << lines[2].toStdString();
    EXPECT_FALSE(lines[2].startsWith(QString(16, u'-')));
    EXPECT_EQ(lines.mid(10).join(u'\n'), kLinesFrom11);
}

TEST_F(InfoBox, YesOpensANewMailToTheFeedbackAddress) {
    // Enter and Space count as Yes because it is the default button.
    for (const Answer answer : {Answer::ClickYes, Answer::Enter, Answer::Space, Answer::KeyY}) {
        // A link left from the round before would satisfy the wait below at once.
        mail.links.clear();
        answerer->SetAnswer(answer);
        ClickInfo();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mail.links.isEmpty(); }, 2000));
        EXPECT_EQ(mail.links, QStringList{"mailto:" TRIBUTELLO_FEEDBACK_ADDRESS});
    }
}

TEST_F(InfoBox, AnyOtherAnswerOpensNothingAndChangesNothing) {
    // A computed report and numbers away from their defaults, so that a change made by the command
    // would show.
    Fill("ALFA", "BETA", "X", {"1000,00", "7", "103,29", "100", "12", "5"});
    Compute();
    const QStringList report = MemoLines();
    const QStringList numbers = Numbers();
    for (const Answer answer : {Answer::ClickNo, Answer::KeyN, Answer::Escape, Answer::CloseBox}) {
        // The log grows from round to round, and the comparison below expects the two entries of
        // one click.
        log.clear();
        answerer->SetAnswer(answer);
        ClickInfo();
        // A link that must not come cannot be waited for, so a fixed pause gives it time to
        // arrive.
        QTest::qWait(100);
        EXPECT_TRUE(mail.links.isEmpty());
        EXPECT_EQ(log, (std::vector<std::string>{"ding", "box Information"}));
        EXPECT_EQ(MemoLines(), report);
        EXPECT_EQ(Numbers(), numbers);
        EXPECT_EQ(form->LEdit1->text(), "ALFA");
        EXPECT_TRUE(FocusSettlesOn(form->InfoBtn));
    }
}

}  // namespace
}  // namespace tributello::testing

#include "info_test.moc"
