// SPDX-License-Identifier: EUPL-1.2
// The PDF of --pdf: the report of every accepted row on a page of its own, drawn by the printing
// code of the window (print/report_printer.h) through Qt's PDF writer, so that each page is the
// page the Print command prints. The fonts are embedded: the text can be searched and copied.
#pragma once

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

#include <memory>
#include <string>

#include "batch.h"

namespace tributello::batch {

class PdfPages : public PageSink {
public:
    // Writes the PDF to `file`, open for writing. Needs a QGuiApplication (the offscreen
    // platform will do: no display is needed).
    explicit PdfPages(std::FILE *file);
    ~PdfPages() override;

    void Page(const std::vector<std::string_view> &lines) override;
    enum class Ending { kWritten, kNoPage, kFailed };
    // Ends the document: kNoPage, with nothing written, when no row gave a page; kFailed when it
    // could not be written, with `error` saying why.
    Ending Finish(std::string &error);

private:
    QFile file_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter canvas_;
    long pages_ = 0;
};

// Makes the Qt application object that the PDF needs, on the offscreen platform; kept until the
// program ends.
void StartPdfApplication(int &argc, char **argv);

}  // namespace tributello::batch
