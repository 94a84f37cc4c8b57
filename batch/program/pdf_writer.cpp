// SPDX-License-Identifier: EUPL-1.2
// The PDF writer of --pdf, the shared object that OpenPdfPages loads (pdf_pages.h).
#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include <cstdio>
#include <memory>

#include "pdf_pages.h"
#include "report_printer.h"

namespace tributello::batch {

namespace {

class QtPdfPages final : public PdfPages {
public:
    explicit QtPdfPages(std::FILE *file);
    ~QtPdfPages() override;
    void Page(const std::vector<std::string_view> &lines) override;
    Ending Finish(std::string &error) override;

private:
    QFile file_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter canvas_;
    long pages_ = 0;
};

// Makes the Qt application object that the PDF needs; kept until the program ends.
void StartPdfApplication(int &argc, char **argv) {
    // No display: the PDF needs fonts, not a screen. Qt's own notes about the session (no
    // runtime folder, and the like) are not the tool's to print; its errors still are.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "tributello-batch: %s\n", text.toLocal8Bit().constData());
        }
    });
    static QGuiApplication application(argc, argv);
}

QtPdfPages::QtPdfPages(std::FILE *file) {
    file_.open(file, QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(&file_);
    // The page of a printer that reports no resolution of its own (kFallbackResolution), on A4
    // with the origin at its corner: the lines start 200 units, 1/3 inch, from the edges.
    writer_->setResolution(kFallbackResolution);
    writer_->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer_->setCreator(QStringLiteral("tributello-batch"));
}

QtPdfPages::~QtPdfPages() {
    if (canvas_.isActive()) {
        canvas_.end();
    }
}

void QtPdfPages::Page(const std::vector<std::string_view> &lines) {
    if (pages_ == 0) {
        canvas_.begin(writer_.get());
        SetReportFont(canvas_, kFallbackResolution);
    } else {
        writer_->newPage();
    }
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string_view line : lines) {
        texts.push_back(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    DrawReportLines(canvas_, texts);
    ++pages_;
}

PdfPages::Ending QtPdfPages::Finish(std::string &error) {
    if (pages_ == 0) {
        return Ending::kNoPage;
    }
    const bool ended = canvas_.end();
    file_.flush();
    if (!ended || file_.error() != QFileDevice::NoError) {
        error = file_.errorString().toStdString();
        return Ending::kFailed;
    }
    return Ending::kWritten;
}

}  // namespace

}  // namespace tributello::batch

extern "C" tributello::batch::PdfPages *tributello_batch_open_pdf(int &argc, char **argv,
                                                                  std::FILE *file) {
    tributello::batch::StartPdfApplication(argc, argv);
    return new tributello::batch::QtPdfPages(file);
}
