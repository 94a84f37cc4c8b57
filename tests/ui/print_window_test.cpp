// SPDX-License-Identifier: EUPL-1.2
// The Print command of the real window, on the private print server of cups_sandbox.sh.
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "cups_support.h"
#include "pdf_reading.h"
#include "window_support.h"

namespace tributello::testing {
namespace {

using cupstest::CupsJob;
using cupstest::CupsSandbox;

// In the order Fill takes them, Edit1 to Edit6. The decimal commas need a locale with a comma
// separator.
const QStringList kBuilding = {"1000,00", "7", "103,29", "100", "12", "5"};

// Without the private print server every case fails, none passes.
class PrintServer : public ::testing::Environment {
public:
    // Runs once, before the first case. Missing returns the reason as text, empty when the server
    // is ready, and the fatal assertion then keeps GoogleTest from starting the cases.
    void SetUp() override {
        const QString missing = CupsSandbox::Missing();
        ASSERT_TRUE(missing.isEmpty()) << "no print server: " << missing.toStdString();
    }
};
::testing::Environment *const kPrintServer = ::testing::AddGlobalTestEnvironment(new PrintServer);

class PrintFromWindow : public WindowTest {
protected:
    // One case clears the default printer. Setting it here, even after an assertion has ended a
    // case early, keeps the next one from starting without a printer.
    void TearDown() override {
        CupsSandbox::Command({"set-default", CupsSandbox::Queue()});
        WindowTest::TearDown();
    }
    // Clicks Stampa; returns the jobs the click added, once the server has finished them.
    QList<CupsJob> ClickStampa() {
        // The server keeps the jobs of earlier cases, so the new ones are found by difference:
        // with jobs 1 and 2 before and 1, 2 and 3 after, only 3 is returned. They are compared by
        // id alone, and the list is empty when the click printed nothing.
        const QList<CupsJob> before = CupsSandbox::Jobs();
        QTest::mouseClick(form->StampaBtn, Qt::LeftButton);
        CupsSandbox::WaitUntilIdle();
        QList<CupsJob> added = CupsSandbox::Jobs();
        added.erase(std::remove_if(added.begin(), added.end(),
                                   [&](const CupsJob &job) {
                                       return std::any_of(
                                           before.begin(), before.end(),
                                           [&](const CupsJob &old) { return old.id == job.id; });
                                   }),
                    added.end());
        return added;
    }
};

TEST_F(PrintFromWindow, StampaPrintsTheReportAreaOnOnePage) {
    Fill("ALFA", "BETA", "ABCDEF12G34H567I", kBuilding);
    Compute();
    const QStringList report = MemoLines();
    ASSERT_EQ(report.size(), 23);

    const QList<CupsJob> jobs = ClickStampa();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(jobs[0].completed);
    EXPECT_TRUE(log.empty());  // no box, no ding
    const QString document = CupsSandbox::SpoolDocument(jobs[0].id);
    EXPECT_EQ(cupstest::PageCount(document), 1);
    const QList<cupstest::PdfLine> lines = cupstest::ReadLines(document);
    // Equal counts show that no line was wrapped, dropped or added, and keep the index below in
    // range for both lists.
    ASSERT_EQ(lines.size(), report.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The page's text joins words by single blanks.
        EXPECT_EQ(lines[i].text, report[i].simplified()) << "line " << i + 1;
    }
    EXPECT_EQ(MemoLines(), report);
}

// Names outside Windows-1252 go on paper as typed.
TEST_F(PrintFromWindow, NamesOutsideWindows1252AsTyped) {
    // Ł and Ż are missing from Windows-1252, while Ó is in it, so the names mix both kinds.
    Fill(QString::fromUtf8("ŁUKASZ"), QString::fromUtf8("ŻÓŁW"), "CF", kBuilding);
    Compute();
    const QList<CupsJob> jobs = ClickStampa();
    ASSERT_EQ(jobs.size(), 1);
    const QList<cupstest::PdfLine> lines =
        cupstest::ReadLines(CupsSandbox::SpoolDocument(jobs[0].id));
    // The second line, which carries the names, is read next.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1].text, QString::fromUtf8("Signor ŁUKASZ ŻÓŁW"));
}

TEST_F(PrintFromWindow, WithoutADefaultPrinterTheInputErrorBoxResetsTheNumbers) {
    Fill("ALFA", "BETA", "ABCDEF12G34H567I", kBuilding);
    Compute();
    const QStringList report = MemoLines();
    // Typed after the computation and not computed: the numbers now differ both from the defaults
    // and from the report, so the checks below can tell a reset of the fields from a change of the
    // report.
    Fill("ALFA", "BETA", "ABCDEF12G34H567I", {"1", "2", "3", "4", "5", "6"});
    CupsSandbox::Command({"clear-default"});

    EXPECT_TRUE(ClickStampa().isEmpty());
    // The box comes before the ding here, the reverse of the Information command.
    EXPECT_EQ(log, (std::vector<std::string>{"box Tributello", "ding"}));
    ASSERT_EQ(answerer->Boxes().size(), 1u);
    EXPECT_TRUE(answerer->Boxes()[0].text.startsWith("ERRORE........."));
    EXPECT_EQ(Numbers(), DefaultNumbers());
    EXPECT_EQ(MemoLines(), report);
    EXPECT_EQ(form->LEdit1->text(), "ALFA");

    // The next Print tries again and finds the printer.
    CupsSandbox::Command({"set-default", CupsSandbox::Queue()});
    // The log still holds the box and the ding of the failed attempt.
    log.clear();
    // The same window prints the report kept from before the failure, although its fields are back
    // at their defaults.
    EXPECT_EQ(ClickStampa().size(), 1);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace tributello::testing
