// SPDX-License-Identifier: EUPL-1.2
// The Compute command, outcome by outcome, on the real window.
#include <QApplication>
#include <QDate>
#include <QTest>

#include "messages.h"
#include "regional.h"
#include "window.h"
#include "window_support.h"

namespace tributello::testing {
namespace {

const QString kNomeVuoto = QString::fromUtf8("Il campo NOME \nnon può lasciato vuoto!!");
const QString kCognomeVuoto = QString::fromUtf8("Il campo COGNOME \nnon può lasciato vuoto!!");
const QString kCodiceVuoto =
    QString::fromUtf8("Il campo CODICE FISCALE\nnon può essere lasciato vuoto!!");
const QString kNomeControllo =
    QString::fromUtf8("Il campo NOME \ncontiene un a capo o un carattere di controllo!!");
const QString kCognomeControllo =
    QString::fromUtf8("Il campo COGNOME \ncontiene un a capo o un carattere di controllo!!");
const QString kCodiceControllo =
    QString::fromUtf8("Il campo CODICE FISCALE\ncontiene un a capo o un carattere di controllo!!");
const QString kZero =
    QString::fromUtf8("L'importo dell'ICI da pagare\nè risultato ZERO o NEGATIVO!!");
const QString kPercentuale = QString::fromUtf8(
    "Nel campo PERCENTUALE DI POSSESSO\nnon si può scrivere numeri superiori a 100!!");
const QString kMesi =
    QString::fromUtf8("Nel campo MESI DI POSSESSO si\npossono scrivere numeri da  1 a  12!!");

// A building whose saldo is 631,71: rendita 1000,00, aliquota 7, detrazione 103,29, the whole
// share for the whole year, revaluation 5.
const QStringList kBuilding = {"1000,00", "7", "103,29", "100", "12", "5"};

class Compute : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(platform::DecimalSeparator(), ',') << "these cases need a comma separator";
    }
    // A report from an earlier run, to see whether a later run keeps it.
    void EarlierReport() {
        Fill("alfa", "beta", "abcdef12g34h567i", kBuilding);
        WindowTest::Compute();
        ASSERT_EQ(MemoLines().size(), 23);
        ASSERT_TRUE(log.empty());
    }
};

TEST_F(Compute, WritesThePaymentReportAndLeavesFieldsAndFocus) {
    form->LEdit1->setFocus();
    QTest::keyClicks(form->LEdit1, "alfa");
    Fill(form->LEdit1->text(), "beta", "abcdef12g34h567i", kBuilding);
    WindowTest::Compute();
    const QString year = QString::number(QDate::currentDate().year());
    const QString yy = year.right(2);
    const QStringList expected = {
        "--  Tributello   per l'anno  " + year + "  --",
        " Signor ALFA  BETA",
        " Codice Fiscale  ABCDEF12G34H567I",
        QString::fromUtf8(" Aliquota ICI...7   Rendita Catastale €:..1000,00"),
        "================================",
        "=== Dati da riportare sul CCP ====",
        " Per pagamento in unica soluzione",
        " effettuare dal 1 al 30 giugno",
        " Anno d'imposta..." + yy,
        QString::fromUtf8(" ICI saldo     €:...631,71"),
        QString::fromUtf8(" Detrazione  €:...103,29"),
        "================================",
        "     Dati per pagamento in 2 rate",
        "----------------",
        " Prima rata scadenza 30 giugno",
        " Anno d'imposta..." + yy,
        QString::fromUtf8(" ICI acconto €:...315,86"),
        QString::fromUtf8(" Detrazione  €:...51,65"),
        "-----------------",
        " Seconda rata scadenza 20 dicembre",
        " Anno d'imposta..." + yy,
        QString::fromUtf8(" ICI saldo    €:...315,86"),
        QString::fromUtf8(" Detrazione €:...51,65"),
    };
    EXPECT_EQ(MemoLines(), expected);
    EXPECT_EQ(form->Memo1->document()->blockCount(), 23);
    EXPECT_EQ(Numbers(), kBuilding);
    EXPECT_EQ(form->LEdit1->text(), "ALFA");
    EXPECT_TRUE(log.empty()) << "no box, no ding";
    EXPECT_TRUE(FocusSettlesOn(form->Eseguibtn));
}

// A name made of blanks is a name; only zero characters are empty.
TEST_F(Compute, BlanksAreAName) {
    Fill(" ", "  ", "   ", kBuilding);
    WindowTest::Compute();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(MemoLines().size(), 23);
}

struct EmptyNameCase {
    const char *title;
    const char *nome, *cognome, *codice;
    int focusField;  // 0 LEdit1, 1 LEdit2, 2 LEdit3
    const QString *message;
};

void PrintTo(const EmptyNameCase &c, std::ostream *out) {
    *out << c.title;
}

class EmptyName : public Compute, public ::testing::WithParamInterface<EmptyNameCase> {};

// The first empty name gets a silent warning and the focus; nothing else changes, an earlier
// report included.
TEST_P(EmptyName, WarnsSilentlyAndKeepsEverything) {
    const EmptyNameCase &c = GetParam();
    EarlierReport();
    const QStringList report = MemoLines();
    Fill(c.nome, c.cognome, c.codice, kBuilding);
    form->Edit3->setFocus();
    WindowTest::Compute();
    ASSERT_EQ(answerer->Boxes().size(), 1u);
    EXPECT_EQ(answerer->Boxes()[0].text, *c.message);
    EXPECT_EQ(log, (std::vector<std::string>{"box Warning"})) << "no ding";
    EXPECT_EQ(MemoLines(), report);
    EXPECT_EQ(Numbers(), kBuilding);
    EXPECT_EQ(form->LEdit1->text(), c.nome);
    EXPECT_EQ(form->LEdit2->text(), c.cognome);
    EXPECT_EQ(form->LEdit3->text(), c.codice);
    QWidget *names[] = {form->LEdit1, form->LEdit2, form->LEdit3};
    EXPECT_TRUE(FocusSettlesOn(names[c.focusField]));
}

INSTANTIATE_TEST_SUITE_P(
    Names, EmptyName,
    ::testing::Values(EmptyNameCase{"Nome", "", "BETA", "CF", 0, &kNomeVuoto},
                      EmptyNameCase{"Cognome", "ALFA", "", "CF", 1, &kCognomeVuoto},
                      EmptyNameCase{"Codice", "ALFA", "BETA", "", 2, &kCodiceVuoto},
                      EmptyNameCase{"NomeAndCognome", "", "", "CF", 0, &kNomeVuoto},
                      EmptyNameCase{"AllThree", "", "", "", 0, &kNomeVuoto}),
    [](const auto &info) { return std::string(info.param.title); });

// A name holding a tab or another control character is refused as the batch tool refuses it,
// where the report would stand (once no name is empty and the saldo is above zero), with the same
// silent warning and focus.
INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, EmptyName,
    ::testing::Values(EmptyNameCase{"TabInNome", "AL\tFA", "BETA", "CF", 0, &kNomeControllo},
                      EmptyNameCase{"EscapeInCognome", "ALFA", "BE\x1bTA", "CF", 1,
                                    &kCognomeControllo},
                      EmptyNameCase{"C1InCodice", "ALFA", "BETA", "CF\u0085", 2, &kCodiceControllo},
                      EmptyNameCase{"EmptyBeforeControl", "AL\tFA", "", "CF", 1, &kCognomeVuoto}),
    [](const auto &info) { return std::string(info.param.title); });

// Names that Windows-1252 cannot hold stay as typed in the report.
TEST_F(Compute, NamesOutsideWindows1252StayAsTyped) {
    Fill(QString::fromUtf8("ŁUKASZ"), QString::fromUtf8("中文"), QString::fromUtf8("ŻÓŁW"),
         kBuilding);
    WindowTest::Compute();
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(MemoLines().size(), 23);
    EXPECT_EQ(MemoLines()[1], QString::fromUtf8(" Signor ŁUKASZ  中文"));
    EXPECT_EQ(MemoLines()[2], QString::fromUtf8(" Codice Fiscale  ŻÓŁW"));
}

// The warning box itself, answered each way a user can close it: every answer lets the command
// go on.
class WarningBox : public Compute, public ::testing::WithParamInterface<Answer> {};

TEST_P(WarningBox, IsTheWarningDialogAndAnyAnswerClosesIt) {
    answerer->SetAnswer(GetParam());
    Fill("", "BETA", "CF", kBuilding);
    WindowTest::Compute();
    ASSERT_EQ(answerer->Boxes().size(), 1u);
    const BoxSeen &box = answerer->Boxes()[0];
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QStringList{"OK"});
    EXPECT_EQ(box.defaultButton, "OK");
    EXPECT_EQ(box.escapeButton, "OK");
    EXPECT_TRUE(box.modal);
    EXPECT_EQ(box.owner, form.get());
    EXPECT_TRUE(FocusSettlesOn(form->LEdit1));
}

INSTANTIATE_TEST_SUITE_P(Answers, WarningBox,
                         ::testing::Values(Answer::ClickOk, Answer::Enter, Answer::Escape,
                                           Answer::CloseBox));

// With every number at its default the saldo is zero: the ding, then the warning, then every
// field back to its default, the names and the report emptied, the focus in LEdit1. A share out
// of range is not looked at.
TEST_F(Compute, SaldoNotAboveZeroResetsEverything) {
    for (const QString &share : {QString("100"), QString("150")}) {
        log.clear();
        EarlierReport();
        Fill("ALFA", "BETA", "CF", {"00,00", "00,00", "00,00", share, "12", "0"});
        form->Edit2->setFocus();
        std::optional<int> linesBehindBox;
        answerer->OnOpen([&](const BoxSeen &) { linesBehindBox = MemoLines().size(); });
        WindowTest::Compute();
        answerer->OnOpen({});
        EXPECT_EQ(log, (std::vector<std::string>{"ding", "box Warning"}))
            << "share " << share.toStdString();
        EXPECT_EQ(answerer->Boxes().back().text, kZero);
        EXPECT_EQ(linesBehindBox, 23) << "the earlier report stands while the box is open";
        EXPECT_EQ(Numbers(), DefaultNumbers());
        EXPECT_EQ(form->LEdit1->text(), "");
        EXPECT_EQ(form->LEdit2->text(), "");
        EXPECT_EQ(form->LEdit3->text(), "");
        EXPECT_EQ(form->Memo1->toPlainText(), "");
        EXPECT_TRUE(FocusSettlesOn(form->LEdit1));
    }
}

// Negative months with a large detraction give a positive saldo: no range check refuses them.
TEST_F(Compute, NegativeMonthsAreNotRefused) {
    Fill("ALFA", "BETA", "CF", {"100", "7", "1000", "100", "-12", "0"});
    WindowTest::Compute();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(MemoLines().size(), 23);
    EXPECT_EQ(MemoLines()[9], QString::fromUtf8(" ICI saldo     €:...930"));
}

// Nor a negative share: only the sign of the saldo that results decides.
TEST_F(Compute, NegativeShareIsNotRefused) {
    Fill("ALFA", "BETA", "CF", {"100", "7", "1000", "-50", "12", "0"});
    WindowTest::Compute();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(MemoLines().size(), 23);
    EXPECT_EQ(MemoLines()[9], QString::fromUtf8(" ICI saldo     €:...465"));
}

struct RangeCase {
    const char *title;
    const char *percentuale, *mesi;
    std::vector<const QString *> messages;  // in order, each after its ding
    const char *edit4, *edit5;
    int focus;  // 4 Edit4, 5 Edit5, 0 Eseguibtn
};

void PrintTo(const RangeCase &c, std::ostream *out) {
    *out << c.title;
}

class Range : public Compute, public ::testing::WithParamInterface<RangeCase> {};

// The report is written first and stands behind each box; a value out of range gets the ding,
// the warning, its default (selected) and an empty report. Refusal starts at 101 and 13.
TEST_P(Range, RefusesFrom101PercentAnd13Months) {
    const RangeCase &c = GetParam();
    Fill("ALFA", "BETA", "CF", {"1000,00", "7", "103,29", c.percentuale, c.mesi, "5"});
    std::vector<int> linesBehindBoxes;
    answerer->OnOpen([&](const BoxSeen &) { linesBehindBoxes.push_back(MemoLines().size()); });
    WindowTest::Compute();
    std::vector<std::string> expectedLog;
    for (size_t i = 0; i < c.messages.size(); ++i) {
        expectedLog.insert(expectedLog.end(), {"ding", "box Warning"});
    }
    EXPECT_EQ(log, expectedLog);
    ASSERT_EQ(answerer->Boxes().size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_EQ(answerer->Boxes()[i].text, *c.messages[i]);
    }
    EXPECT_EQ(form->Edit4->text(), c.edit4);
    EXPECT_EQ(form->Edit5->text(), c.edit5);
    if (c.messages.empty()) {
        EXPECT_EQ(MemoLines().size(), 23);
        EXPECT_TRUE(FocusSettlesOn(form->Eseguibtn));
        return;
    }
    EXPECT_EQ(linesBehindBoxes.front(), 23) << "the report stands behind the first box";
    EXPECT_EQ(form->Memo1->toPlainText(), "");
    QLineEdit *focused = c.focus == 4 ? form->Edit4 : form->Edit5;
    EXPECT_TRUE(FocusSettlesOn(focused));
    EXPECT_EQ(focused->selectedText(), focused->text()) << "the default is selected";
    QTest::keyClick(focused, Qt::Key_7);
    EXPECT_EQ(focused->text(), "7") << "the first key typed replaces the default";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, Range,
    ::testing::Values(RangeCase{"JustBelow", "100,5", "12,5", {}, "100,5", "12,5", 0},
                      RangeCase{"Percent101", "101", "12", {&kPercentuale}, "100", "12", 4},
                      RangeCase{"Months13", "100", "13", {&kMesi}, "100", "12", 5},
                      RangeCase{"Both", "250", "1E3", {&kPercentuale, &kMesi}, "100", "12", 5}),
    [](const auto &info) { return std::string(info.param.title); });

// The window does what the model answers, whatever that is: for inputs of every outcome, the
// model's answer applied to the fields by this test (boxes and dings in order, writes, focus,
// report) is what the window shows after Esegui.
TEST_F(Compute, AppliesTheModelsAnswers) {
    using model::Field;
    const std::vector<std::vector<std::string>> inputs = {
        // nome, cognome, codice, Edit1 .. Edit6
        {"ALFA", "BETA", "CF", "1000,00", "7", "103,29", "100", "12", "5"},
        {"", "", "CF", "1000,00", "7", "103,29", "100", "12", "5"},
        {"ALFA", "BETA", "CF", "0", "7", "103,29", "101", "12", "5"},
        {"ALFA", "BETA", "CF", "1000,00", "7", "103,29", "101", "13", "5"},
        {"AL\tFA", "BETA", "CF", "1000,00", "7", "103,29", "101", "12", "5"},
        {"ALFA", "BETA", "CF", "1000,00", "x", "103,29", "100", "12", "5"},
        {"ALFA", "BETA", "CF", "1E500", "7", "103,29", "100", "12", "0"},
    };
    const QDate today = QDate::currentDate();
    for (const std::vector<std::string> &input : inputs) {
        SCOPED_TRACE(input[0] + ";" + input[3] + ";" + input[4] + ";" + input[6]);
        log.clear();
        EarlierReport();
        Fill(QString::fromStdString(input[0]), QString::fromStdString(input[1]),
             QString::fromStdString(input[2]),
             {QString::fromStdString(input[3]), QString::fromStdString(input[4]),
              QString::fromStdString(input[5]), QString::fromStdString(input[6]),
              QString::fromStdString(input[7]), QString::fromStdString(input[8])});
        // The fields by Field, and what the model says becomes of them.
        std::array<std::string, model::kFieldCount> texts;
        for (int i = 0; i < model::kFieldCount; ++i) {
            texts[i] = input[i];
        }
        model::FieldTexts view;
        std::copy(texts.begin(), texts.end(), view.begin());
        const model::ComputeOutcome outcome =
            model::Compute(view, ',', {today.year(), today.month(), today.day()});
        QStringList report = MemoLines();
        std::vector<std::string> expectedLog;
        QWidget *focus = form->Eseguibtn;
        auto apply = [&texts](const std::vector<model::FieldWrite> &writes) {
            for (const model::FieldWrite &write : writes) {
                texts[static_cast<int>(write.field)] = write.text;
            }
        };
        if (outcome.inputError) {
            const model::InputErrorOutcome error = model::InputError();
            expectedLog = {"box " + std::string(error.caption)};
            if (error.dingAfterBox) {
                expectedLog.push_back("ding");
            }
            apply(error.writes);
        } else {
            if (!outcome.report.empty()) {
                report.clear();
                for (const std::string &line : outcome.report) {
                    report.push_back(QString::fromStdString(line));
                }
            }
            for (const model::Warning &warning : outcome.warnings) {
                if (warning.ding) {
                    expectedLog.push_back("ding");
                }
                expectedLog.push_back("box Warning");
                apply(warning.writes);
                focus =
                    form->findChild<QWidget *>(QString(model::InfoOf(warning.focus).name.data()));
                if (warning.emptiesReport) {
                    report = QStringList{""};
                }
            }
        }
        form->Eseguibtn->setFocus();
        WindowTest::Compute();
        EXPECT_EQ(log, expectedLog);
        for (int i = 0; i < model::kFieldCount; ++i) {
            const char *name = model::InfoOf(Field(i)).name.data();
            EXPECT_EQ(form->findChild<QLineEdit *>(name)->text().toStdString(), texts[i]) << name;
        }
        EXPECT_EQ(MemoLines(), report);
        EXPECT_TRUE(FocusSettlesOn(focus));
    }
}

}  // namespace
}  // namespace tributello::testing
