// SPDX-License-Identifier: EUPL-1.2
// The Print command on a real CUPS server: the page that reaches the print system and the PDF
// the queue makes of it, and the printer errors without a usable default printer.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cp1252.h"
#include "cups_support.h"
#include "ici.h"
#include "number.h"
#include "pdf_reading.h"
#include "printer_error.h"
#include "report.h"
#include "report_printer.h"

namespace tributello {
namespace {

using cupstest::CupsJob;
using cupstest::CupsSandbox;
using cupstest::PdfLine;

// Liberation Sans 2 (fonts-liberation2), metric-compatible with Arial: 2048 units per em,
// ascender 1854 and descender 434 (its hhea table), a blank advances 569 units.
constexpr double kEm = 2048;
constexpr double kAscender = 1854;
constexpr double kDescender = 434;
constexpr double kBlankAdvance = 569;

// The resolution the program chose for printers that state none.
constexpr int kChosenFallbackDpi = 600;

// The page the program should draw on a queue, from the queue's own driver: the resolution it
// states and the corner of its printable area on the default paper, in points from the top-left
// corner of the sheet.
struct DriverPage {
    int resolution = kChosenFallbackDpi;
    double left = 0;
    double top = 0;
};

DriverPage ReadDriver(const QString &ppd) {
    QFile file(ppd);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + ppd.toStdString());
    }
    const QString text = QString::fromLatin1(file.readAll());
    auto find = [&text](const QString &pattern) {
        return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text);
    };
    DriverPage page;
    if (const auto m = find(QStringLiteral(R"(^\*DefaultResolution:\s*(\d+)dpi)")); m.hasMatch()) {
        page.resolution = m.captured(1).toInt();
    }
    const QString paper = find(QStringLiteral(R"(^\*DefaultPageSize:\s*(\S+))")).captured(1);
    const auto area = find(
        QStringLiteral(R"re(^\*ImageableArea %1[/:][^"]*"([-\d.]+) [-\d.]+ [-\d.]+ ([-\d.]+)")re")
            .arg(QRegularExpression::escape(paper)));
    const auto size = find(QStringLiteral(R"re(^\*PaperDimension %1[/:][^"]*"[-\d.]+ ([-\d.]+)")re")
                               .arg(QRegularExpression::escape(paper)));
    if (paper.isEmpty() || !area.hasMatch() || !size.hasMatch()) {
        throw std::runtime_error("no default paper and printable area in " + ppd.toStdString());
    }
    page.left = area.captured(1).toDouble();
    page.top = size.captured(1).toDouble() - area.captured(2).toDouble();
    return page;
}

// A real report: the 23 lines the Compute command puts into the report area.
QStringList PaymentReportLines() {
    IciInput input;
    input.rendita = ReadNumber("1234,56", ',');
    input.aliquota = 7;
    input.detrazione = ReadNumber("103,29", ',');
    const IciAmounts amounts = ComputeAmounts(input);
    const ReportFields fields{"MARIO", "ROSSI", "RSSMRA70A01H501S", "7", "1234,56"};
    QStringList lines;
    for (const std::string &line : BuildPaymentReport(fields, amounts, {2007, 5, 14}, ',')) {
        lines.append(QString::fromStdString(Cp1252ToUtf8(line)));
    }
    return lines;
}

// Runs `print` and returns the jobs it added, once the server has finished them.
QList<CupsJob> JobsMadeBy(const std::function<void()> &print) {
    const QList<CupsJob> before = CupsSandbox::Jobs();
    print();
    CupsSandbox::WaitUntilIdle();
    QList<CupsJob> added = CupsSandbox::Jobs();
    added.erase(std::remove_if(added.begin(), added.end(),
                               [&before](const CupsJob &job) {
                                   return std::any_of(
                                       before.begin(), before.end(),
                                       [&job](const CupsJob &old) { return old.id == job.id; });
                               }),
                added.end());
    return added;
}

// The message of the printer error that `print` raises; empty when it raises none.
std::string PrinterErrorOf(const std::function<void()> &print) {
    try {
        print();
    } catch (const PrinterError &error) {
        return error.what();
    }
    return {};
}

class PrintTest : public ::testing::Test {
public:
    PrintTest() : tmpdir_(qgetenv("TMPDIR")) {}

    void TearDown() override {
        // Back to the sandbox's start: its PDF queue the default printer, nothing else.
        ReportPrinter::Instance().EndJob();
        qunsetenv("PRINTER");
        if (tmpdir_.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", tmpdir_);
        }
        cupsSetServer(nullptr);
        for (const QString &queue : added_) {
            CupsSandbox::Command({QStringLiteral("remove-queue"), queue});
        }
        added_.clear();
        if (removedDefault_) {
            CupsSandbox::Command({QStringLiteral("add-queue"), CupsSandbox::Queue()});
            removedDefault_ = false;
        }
        CupsSandbox::Command({QStringLiteral("set-default"), CupsSandbox::Queue()});
    }

    void AddQueue(const QString &name, QStringList options = {}) {
        CupsSandbox::Command(QStringList{QStringLiteral("add-queue"), name} + options);
        added_.append(name);
    }
    void RemoveDefaultQueue() {
        CupsSandbox::Command({QStringLiteral("remove-queue"), CupsSandbox::Queue()});
        removedDefault_ = true;
    }

private:
    const QByteArray tmpdir_;
    QStringList added_;
    bool removedDefault_ = false;
};

// Page `page` of the PDF `spooled`, holding one printed report, checked line by line against
// where the lines belong.
void ExpectPageOf(const QStringList &report, const DriverPage &driver, const QString &spooled,
                  int page) {
    const double unit = 72.0 / driver.resolution;  // points per device unit
    // 14 points as a character height in whole device units, and a line's height: the font's
    // ascent plus descent at that size, each in whole units.
    const long size = std::lround(14.0 * driver.resolution / 72.0);
    const double ascent = std::round(size * kAscender / kEm);
    const double lineHeight = ascent + std::round(size * kDescender / kEm);

    const QStringList fonts = cupstest::FontNames(spooled);
    ASSERT_EQ(fonts.size(), 1) << fonts.join(u' ').toStdString();
    // The face's name, after the prefix of an embedded subset ("ABCDEF+") if any.
    EXPECT_EQ(fonts[0].section(u'+', -1), QStringLiteral("LiberationSans"));

    QList<int> printed;  // the indices of the lines that show something
    for (int i = 0; i < report.size(); ++i) {
        if (!report[i].trimmed().isEmpty()) {
            printed.append(i);
        }
    }
    const QList<PdfLine> lines = cupstest::ReadLines(spooled, page);
    ASSERT_EQ(lines.size(), printed.size());
    const double left = driver.left + 200 * unit;
    const double top = driver.top + 200 * unit;
    for (qsizetype n = 0; n < printed.size(); ++n) {
        const int i = printed[n];
        const QString &expected = report[i];
        const PdfLine &line = lines[n];
        SCOPED_TRACE("line " + std::to_string(i) + ": " + expected.toStdString());
        EXPECT_EQ(line.text, expected.simplified());
        // Its first word starts after the line's leading blanks (no kerning: a blank before a
        // capital A takes its full advance).
        qsizetype blanks = 0;
        while (blanks < expected.size() && expected[blanks] == u' ') {
            ++blanks;
        }
        EXPECT_NEAR(line.xMin, left + blanks * size * kBlankAdvance / kEm * unit, 0.01 + unit);
        // The cell's top at 200 + i × H; the PDF places the word's top one exact (unrounded)
        // ascent above the baseline, which lies one whole-unit ascent below the cell's top.
        const double cellTop = top + i * lineHeight * unit;
        EXPECT_NEAR(line.yMin, cellTop + (ascent - size * kAscender / kEm) * unit, 0.01);
        // Letters of 14 points (as whole units): the word's height is ascent plus descent.
        EXPECT_NEAR(line.height, size * unit * (kAscender + kDescender) / kEm, 0.01);
    }
}

void ExpectPage(const QStringList &report, const DriverPage &driver, int job) {
    const QString spooled = CupsSandbox::SpoolDocument(job);
    EXPECT_EQ(cupstest::PageCount(spooled), 1);
    ExpectPageOf(report, driver, spooled, 1);
}

// What the queue made of a job: one page, named after an empty title, looking like the page
// the program handed over (no shift or scaling on the way through CUPS).
void ExpectPrinted(int job) {
    const QString output = CupsSandbox::OutputDocument(job);
    EXPECT_EQ(cupstest::PageCount(output), 1);
    const QRect paper = cupstest::InkBox(output, 100);
    const QRect page = cupstest::InkBox(CupsSandbox::SpoolDocument(job), 100);
    EXPECT_FALSE(page.isNull());
    EXPECT_LE(std::abs(paper.left() - page.left()), 1);
    EXPECT_LE(std::abs(paper.top() - page.top()), 1);
    EXPECT_LE(std::abs(paper.right() - page.right()), 1);
    EXPECT_LE(std::abs(paper.bottom() - page.bottom()), 1);
}

struct PageCase {
    const char *name;
    QStringList queueOptions;  // empty: the sandbox's own queue (300 dpi, the whole sheet)
    QStringList report;
};

TEST_F(PrintTest, PrintsTheLinesWhereTheyBelongOnOnePage) {
    const PageCase cases[] = {
        {"the payment report on the stock PDF driver", {}, PaymentReportLines()},
        // Empty and blank lines keep their place; a driver that states no resolution gets the
        // chosen one; the origin follows a printable area inside the sheet.
        {"gaps on a driver without a resolution, margins of 18 points",
         {QStringLiteral("--no-resolution"), QStringLiteral("--margin"), QStringLiteral("18")},
         {QStringLiteral("Prima riga"), QString(), QStringLiteral("   "),
          QStringLiteral("Quarta riga \u20ac:..12,34"), QString(), QStringLiteral("  Sesta")}},
    };
    for (const PageCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString queue = CupsSandbox::Queue();
        if (!c.queueOptions.isEmpty()) {
            queue = QStringLiteral("Inset");
            AddQueue(queue, c.queueOptions);
            CupsSandbox::Command({QStringLiteral("set-default"), queue});
        }
        const QList<CupsJob> jobs = JobsMadeBy([&c] { PrintReport(c.report); });
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].printer, queue);
        EXPECT_TRUE(jobs[0].completed);
        // The document name, as the queue shows it, is empty.
        EXPECT_EQ(jobs[0].title, QString());
        const DriverPage driver = ReadDriver(CupsSandbox::DriverFile(queue));
        if (!c.queueOptions.isEmpty()) {
            EXPECT_EQ(driver.resolution, kChosenFallbackDpi);
        }
        ExpectPage(c.report, driver, jobs[0].id);
        ExpectPrinted(jobs[0].id);
    }
}

TEST_F(PrintTest, TwoPrintsMakeTwoJobsOfOnePage) {
    const QStringList report = PaymentReportLines();
    const QList<CupsJob> jobs = JobsMadeBy([&report] {
        PrintReport(report);
        PrintReport(report);
    });
    ASSERT_EQ(jobs.size(), 2);
    for (const CupsJob &job : jobs) {
        EXPECT_TRUE(job.completed);
        ExpectPrinted(job.id);
    }
}

// Nothing wraps and no second page starts: a line wider than the sheet runs off its edge, and
// the lines below the sheet's bottom are lost.
TEST_F(PrintTest, AReportLongerAndWiderThanTheSheetStaysOnOnePage) {
    QStringList report{QStringLiteral("Lunga ") + QString(300, u'x') + QStringLiteral(" fine")};
    for (int i = 1; i < 80; ++i) {
        report.append(QStringLiteral("Riga %1").arg(i));
    }
    const QList<CupsJob> jobs = JobsMadeBy([&report] { PrintReport(report); });
    ASSERT_EQ(jobs.size(), 1);
    const QString spooled = CupsSandbox::SpoolDocument(jobs[0].id);
    EXPECT_EQ(cupstest::PageCount(spooled), 1);
    EXPECT_EQ(cupstest::PageCount(CupsSandbox::OutputDocument(jobs[0].id)), 1);
    const QList<PdfLine> lines = cupstest::ReadLines(spooled);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].text.startsWith(QLatin1String("Lunga xxx")));
    EXPECT_EQ(lines[1].text, QStringLiteral("Riga 1"));
    // A4 is 842 points high: with lines 15.6 points apart from 48 points down, about 50 fit.
    EXPECT_LT(lines.size(), 55);
    EXPECT_GT(lines.size(), 45);
}

// The report area before the first computation holds one empty line: still one blank page.
TEST_F(PrintTest, AnEmptyReportPrintsABlankPage) {
    const QList<CupsJob> jobs = JobsMadeBy([] { PrintReport({QString()}); });
    ASSERT_EQ(jobs.size(), 1);
    const QString output = CupsSandbox::OutputDocument(jobs[0].id);
    EXPECT_EQ(cupstest::PageCount(output), 1);
    EXPECT_TRUE(cupstest::InkBox(output, 100).isNull());
}

TEST_F(PrintTest, APrintWhileAJobIsOpenIsRefused) {
    ReportPrinter &printer = ReportPrinter::Instance();
    const QList<CupsJob> jobs = JobsMadeBy([&printer] {
        printer.BeginJob();
        EXPECT_TRUE(printer.Printing());
        EXPECT_EQ(PrinterErrorOf([] { PrintReport(PaymentReportLines()); }), kPrintingInProgress);
        printer.EndJob();
    });
    EXPECT_FALSE(printer.Printing());
    // Only the job that was open went out, with its page as empty as it was left.
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(cupstest::InkBox(CupsSandbox::OutputDocument(jobs[0].id), 100).isNull());
}

TEST_F(PrintTest, WithoutAUsableDefaultPrinterNothingIsPrinted) {
    struct FailureCase {
        const char *name;
        std::function<void(PrintTest &)> setUp;
        const char *message;
    };
    const FailureCase cases[] = {
        {"printers, but none of them the default",
         [](PrintTest &) { CupsSandbox::Command({QStringLiteral("clear-default")}); },
         kNoDefaultPrinter},
        {"the user's default names a printer the server does not list",
         [](PrintTest &) {
             CupsSandbox::Command({QStringLiteral("clear-default")});
             qputenv("PRINTER", "Ufficio");
         },
         kNoDefaultPrinter},
        {"no printer at all", [](PrintTest &t) { t.RemoveDefaultQueue(); }, kNoDefaultPrinter},
        // No drawing surface for the job: QPainter::begin fails.
        {"the job's document cannot be created",
         [](PrintTest &) { qputenv("TMPDIR", (CupsSandbox::Dir() + "/absent").toLocal8Bit()); },
         kPrinterNotValid},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(*this);
        const QList<CupsJob> jobs = JobsMadeBy([&c] {
            EXPECT_EQ(PrinterErrorOf([] { PrintReport(PaymentReportLines()); }), c.message);
        });
        EXPECT_TRUE(jobs.isEmpty());
        EXPECT_FALSE(ReportPrinter::Instance().Printing());
        TearDown();
    }
}

// The printer is looked up for each job: once there is a default again, the next Print uses it.
TEST_F(PrintTest, ThePrintAfterAFailureFindsTheNewDefault) {
    CupsSandbox::Command({QStringLiteral("clear-default")});
    EXPECT_EQ(PrinterErrorOf([] { PrintReport({QStringLiteral("Prova")}); }), kNoDefaultPrinter);
    AddQueue(QStringLiteral("Nuova"));
    CupsSandbox::Command({QStringLiteral("set-default"), QStringLiteral("Nuova")});
    const QList<CupsJob> jobs = JobsMadeBy([] { PrintReport({QStringLiteral("Prova")}); });
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].printer, QStringLiteral("Nuova"));
}

// A print system that cannot be asked: its own message, not one of the printer's fixed ones.
TEST_F(PrintTest, AnUnreachablePrintSystemGivesItsOwnMessage) {
    const QString absent = CupsSandbox::Dir() + QStringLiteral("/absent.sock");
    cupsSetServer(absent.toLocal8Bit().constData());
    const std::string message = PrinterErrorOf([] { PrintReport(PaymentReportLines()); });
    EXPECT_FALSE(message.empty());
    for (const char *fixed : {kPrintingInProgress, kNoDefaultPrinter, kPrinterNotValid}) {
        EXPECT_NE(message, fixed);
    }
    EXPECT_FALSE(ReportPrinter::Instance().Printing());
}

// Run alone, on a server started without any printer (see CMakeLists.txt): the program's first
// Print finds no printer; once one is installed, the next Print uses it.
TEST(FirstPrint, WithoutAnyPrinterFailsThenPrintsOnceOneIsInstalled) {
    ASSERT_TRUE(CupsSandbox::Jobs().isEmpty());
    EXPECT_EQ(PrinterErrorOf([] { PrintReport(PaymentReportLines()); }), kNoDefaultPrinter);
    CupsSandbox::Command({QStringLiteral("add-queue"), CupsSandbox::Queue()});
    CupsSandbox::Command({QStringLiteral("set-default"), CupsSandbox::Queue()});
    const QList<CupsJob> jobs = JobsMadeBy([] { PrintReport(PaymentReportLines()); });
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].printer, CupsSandbox::Queue());
    ExpectPrinted(jobs[0].id);
}

// The batch tool's --pdf: one page for each accepted row, each the page that the Print command
// prints for that row's report (the same checks as the printed pages above), at the resolution
// of a printer that reports none and with the origin at the page's corner.
TEST(BatchPdf, EveryAcceptedRowIsThePrintedPage) {
    const QString folder =
        QString::fromLocal8Bit(qgetenv("TMPDIR").isEmpty() ? "/tmp" : qgetenv("TMPDIR"));
    const QString pdf = folder + QStringLiteral("/tributello-batch-test.pdf");
    QProcess tool;
    QStringList arguments;  // the tool's command: after the emulator's words in a cross-build
    for (const char *word : {TRIBUTELLO_BATCH_COMMAND}) {
        arguments << QString::fromUtf8(word);
    }
    arguments << QStringLiteral("--decimal") << QStringLiteral(",") << QStringLiteral("--report")
              << QStringLiteral("--date") << QStringLiteral("2006-05-15") << QStringLiteral("--pdf")
              << pdf << QStringLiteral(TRIBUTELLO_SAMPLE_CSV);
    const QString program = arguments.takeFirst();
    tool.start(program, arguments);
    ASSERT_TRUE(tool.waitForFinished(60'000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QStringList reports = QString::fromUtf8(tool.readAllStandardOutput())
                                    .split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(reports.size(), 5);
    EXPECT_EQ(cupstest::PageCount(pdf), 5);
    for (qsizetype page = 0; page < reports.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const QStringList lines = reports[page].split(u'\n');
        ASSERT_EQ(lines.size(), kReportLines);
        ExpectPageOf(lines, DriverPage{kFallbackResolution, 0, 0}, pdf, static_cast<int>(page + 1));
    }
    QFile::remove(pdf);
}

}  // namespace
}  // namespace tributello
