// SPDX-License-Identifier: EUPL-1.2
// The printout of the report area: the program's one printer object, which stands for the
// system's default printer, and the page of the Print command.
//
// Device units. On Linux QPrinter draws through CUPS: it makes a PDF page and hands it to the
// print system, which turns it into the printer's dots later. A device unit of the page is
// 1/R inch, R being QPrinter::resolution(), which is only a scale that the program sets (a PDF
// point is 1/72 inch; Qt's own default would be the screen's 96 or, in high-resolution mode,
// 1200, neither of them the printer's). The origin is the top-left corner of the printable
// area. The program takes for R the default printer's own resolution where the printer reports
// one, so the offsets below are its dots; elsewhere kFallbackResolution. See
// ReportPrinter::ResolutionFor.
#pragma once

#include <QList>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

#include <memory>

namespace tributello {

// The face that stands in for the original's "MS Sans Serif" (package fonts-liberation2).
inline constexpr char kReportFace[] = "Liberation Sans";
inline constexpr int kReportPointSize = 14;
// Left edge of every line and top of the first, in device units inside the printable area.
inline constexpr int kReportOffset = 200;
// The resolution the device units refer to where the default printer reports none: 600 dots
// per inch, a common laser printer's, at which the offsets come to 1/3 inch and the letters to
// 117 units.
inline constexpr int kFallbackResolution = 600;

class ReportPrinter {
public:
    // The program's one printer object, created on first use and kept until the application
    // object goes. Needs a QGuiApplication (or QApplication) and its user-interface thread.
    static ReportPrinter &Instance();

    ReportPrinter(const ReportPrinter &) = delete;
    ReportPrinter &operator=(const ReportPrinter &) = delete;

    // True from the start of a job to its end.
    bool Printing() const { return printing_; }

    // Starts a job on the system's default printer, looked up anew for each job, and begins
    // its only page, with the canvas font set to 14-point black "Liberation Sans" at the job's
    // resolution. Throws PrinterError, before anything is drawn: kPrintingInProgress while a
    // job is open; kNoDefaultPrinter when the system names no default printer or one Qt does
    // not list; kPrinterNotValid when the printer cannot be opened for drawing (Qt cannot
    // select it, or QPainter::begin fails, for instance with no place for the job's document);
    // the print system's own message when it cannot be asked.
    void BeginJob();
    // Ends the page and hands the document to the print system's spooler. What the spooler
    // does with it is not looked at. Does nothing without an open job.
    void EndJob();

    // The open job's drawing surface: device units, origin at the printable area's corner.
    QPainter &Canvas() { return canvas_; }
    // Device units per inch of the open (or last) job; 0 before the first.
    int Resolution() const { return printer_ ? printer_->resolution() : 0; }
    // The height of a line of text in the canvas font, during a job: ascent plus descent, with
    // no extra leading.
    int TextHeight() const;

    // The resolution for a printer that CUPS reports at `reported` dots per inch (0: none) and
    // whose driver lists the resolutions `listed`: the reported one when it is a real value and
    // the driver lists resolutions of its own; else kFallbackResolution. (For a driver that
    // states none, CUPS reports 300 dots per inch of its own accord.)
    static int ResolutionFor(int reported, const QList<int> &listed);

private:
    ReportPrinter() = default;

    // Made by the first job that finds a default printer, then switched to the default printer
    // of each job.
    std::unique_ptr<QPrinter> printer_;
    QPainter canvas_;
    bool printing_ = false;
};

// The canvas font of the report at `resolution` device units per inch: 14-point black
// "Liberation Sans" (a character height of 14 × R / 72 units, rounded), without kerning.
void SetReportFont(QPainter &canvas, int resolution);
// Draws the report's lines on the page begun on `canvas`, whose font SetReportFont has set: line
// i (from 0) has the top-left corner of its text at (kReportOffset, kReportOffset + i × H), H
// being the font's ascent plus descent; an empty line draws nothing but keeps its place. The
// same page for the printer and for the batch tool's PDF.
void DrawReportLines(QPainter &canvas, const QStringList &lines);

// The Print command: prints `lines`, the report area's lines as they stand, as one page of the
// system's default printer, without a dialog. Line i (from 0) has the top-left corner of its
// text at (kReportOffset, kReportOffset + i × H), H being ReportPrinter::TextHeight(); an empty
// line draws nothing but keeps its place. Lines are neither wrapped nor clipped by the program
// (the printer cuts what falls outside the printable area) and no second page is started. The
// job's document name is empty. Throws PrinterError as ReportPrinter::BeginJob does.
void PrintReport(const QStringList &lines);

}  // namespace tributello
