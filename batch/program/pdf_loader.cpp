// SPDX-License-Identifier: EUPL-1.2
// Loads the PDF writer (pdf_writer.cpp) from beside the program: where it is installed (the
// library folder given at build time, relative to the program's own), or in the build tree, in
// the program's own folder. Never from a path of the environment or the working folder.
#include <memory>
#include <string>

#include "on_demand.h"
#include "pdf_pages.h"

namespace tributello::batch {

namespace {

constexpr const char kWriterFile[] = "libtributello-batch-pdf.so";

}  // namespace

std::unique_ptr<PdfPages> OpenPdfPages(int &argc, char **argv, std::FILE *file,
                                       std::string &error) {
    const std::string folder = platform::ProgramFolder();
    if (folder.empty()) {
        error = "la cartella del programma non si trova, e con lei la parte che scrive il PDF";
        return nullptr;
    }
    // Kept loaded until the program ends: Qt does not go away in the middle of a process.
    static std::unique_ptr<platform::OnDemandLibrary> writer;
    writer = platform::OpenProgramModule(folder, TRIBUTELLO_PDF_WRITER_FOLDER, kWriterFile);
    if (!writer->Usable()) {
        error = "la parte che scrive il PDF non si carica: " + writer->Error();
        return nullptr;
    }
    auto *open =
        writer->Resolve<decltype(::tributello_batch_open_pdf)>("tributello_batch_open_pdf");
    if (open == nullptr) {
        error = "la parte che scrive il PDF non \u00E8 di questa versione";
        return nullptr;
    }
    return std::unique_ptr<PdfPages>(open(argc, argv, file));
}

}  // namespace tributello::batch
