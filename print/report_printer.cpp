// SPDX-License-Identifier: EUPL-1.2
#include "report_printer.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QPrinterInfo>

#include <cmath>

#include "default_printer.h"
#include "printer_error.h"

namespace tributello {
namespace {

ReportPrinter *instance = nullptr;

// Removes the printer object while the application object still exists: QPrinter's engines
// come from a plug-in that must not be unloaded first.
void DeleteInstance() {
    delete instance;
    instance = nullptr;
}

}  // namespace

ReportPrinter &ReportPrinter::Instance() {
    if (instance == nullptr) {
        instance = new ReportPrinter;
        qAddPostRoutine(DeleteInstance);
    }
    return *instance;
}

int ReportPrinter::ResolutionFor(int reported, const QList<int> &listed) {
    if (reported > 0 && !listed.isEmpty()) {
        return reported;
    }
    return kFallbackResolution;
}

void ReportPrinter::BeginJob() {
    if (printing_) {
        throw PrinterError(kPrintingInProgress);
    }
    const DefaultPrinter system = LookUpDefaultPrinter();
    const QPrinterInfo info = QPrinterInfo::printerInfo(system.name);
    if (info.isNull()) {
        // Listed by CUPS, yet Qt's printing cannot use it.
        if (QPrinterInfo::availablePrinterNames().contains(system.name)) {
            throw PrinterError(kPrinterNotValid);
        }
        throw PrinterError(kNoDefaultPrinter);
    }

    // Each job goes to the default printer of the moment, with that printer's own paper; its
    // copies, sides and other settings are the ones CUPS keeps for it. The document name is
    // never set, so it stays empty.
    if (printer_) {
        printer_->setPrinterName(system.name);
    } else {
        printer_ = std::make_unique<QPrinter>(info);
    }
    QPrinter &printer = *printer_;
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName() != system.name) {
        throw PrinterError(kPrinterNotValid);
    }
    if (const QPageSize paper = info.defaultPageSize(); paper.isValid()) {
        printer.setPageSize(paper);
    }
    // The origin goes to the corner of the area the printer can print on, as its driver states
    // it; Qt would otherwise keep margins of its own (10 points) inside that area.
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());
    printer.setResolution(ResolutionFor(system.resolution, info.supportedResolutions()));
    if (!canvas_.begin(&printer)) {
        throw PrinterError(kPrinterNotValid);
    }
    printing_ = true;

    SetReportFont(canvas_, Resolution());
}

void ReportPrinter::EndJob() {
    if (!printing_) {
        return;
    }
    printing_ = false;
    canvas_.end();
}

int ReportPrinter::TextHeight() const {
    const QFontMetrics metrics = canvas_.fontMetrics();
    return metrics.ascent() + metrics.descent();
}

void SetReportFont(QPainter &canvas, int resolution) {
    // 14 points at the job's resolution: a character height (internal leading excluded) of
    // 14 × R / 72 units rounded to the nearest unit, 58 at 300 dots per inch, 117 at 600.
    QFont font(QString::fromLatin1(kReportFace));
    font.setStyleHint(QFont::SansSerif);
    // Plain text output: each character takes its own advance, with no kerning between pairs.
    font.setKerning(false);
    font.setPixelSize(static_cast<int>(std::lround(kReportPointSize * resolution / 72.0)));
    canvas.setFont(font);
    canvas.setPen(QColor(Qt::black));
}

void DrawReportLines(QPainter &canvas, const QStringList &lines) {
    const QFontMetrics metrics = canvas.fontMetrics();
    const int height = metrics.ascent() + metrics.descent();
    const int ascent = metrics.ascent();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            continue;
        }
        // drawText takes the baseline; the cell's top lies one ascent above it. The text is
        // drawn as it stands: no wrapping, no clipping, no line breaks interpreted.
        const qreal top = kReportOffset + static_cast<qreal>(i) * height;
        canvas.drawText(QPointF(kReportOffset, top + ascent), lines[i]);
    }
}

void PrintReport(const QStringList &lines) {
    ReportPrinter &printer = ReportPrinter::Instance();
    printer.BeginJob();
    try {
        DrawReportLines(printer.Canvas(), lines);
    } catch (...) {
        // A job interrupted by a failure is ended at once, so the printer object is free again
        // for the next Print; the page goes out with what was drawn until then.
        printer.EndJob();
        throw;
    }
    printer.EndJob();
}

}  // namespace tributello
