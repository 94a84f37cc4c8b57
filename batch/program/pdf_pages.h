// SPDX-License-Identifier: EUPL-1.2
// The PDF of --pdf: the report of every accepted row on a page of its own, drawn by the printing
// code of the window (print/report_printer.h) through Qt's PDF writer, so that each page is the
// page the Print command prints. The fonts are embedded: the text can be searched and copied.
//
// The writer is a part of its own (pdf_writer.cpp, a shared object beside the program), loaded
// only when a run asks for a PDF: without --pdf the tool starts without Qt and its libraries.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "batch.h"

namespace tributello::batch {

class PdfPages : public PageSink {
public:
    enum class Ending { kWritten, kNoPage, kFailed };
    // Ends the document: kNoPage, with nothing written, when no row gave a page; kFailed when it
    // could not be written, with `error` saying why.
    virtual Ending Finish(std::string &error) = 0;
};

// Loads the writer, starts the Qt application it needs (on the offscreen platform: no display
// is needed) and begins a PDF on `file`, open for writing. Null, with `error` saying why, when the
// writer cannot be loaded.
std::unique_ptr<PdfPages> OpenPdfPages(int &argc, char **argv, std::FILE *file, std::string &error);

}  // namespace tributello::batch

// The writer's one entry point, which OpenPdfPages looks up in it.
extern "C" tributello::batch::PdfPages *tributello_batch_open_pdf(int &argc, char **argv,
                                                                  std::FILE *file);
