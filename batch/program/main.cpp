// SPDX-License-Identifier: EUPL-1.2
// tributello-batch: the window's ICI computation for a whole CSV list of buildings.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "arguments.h"
#include "batch.h"
#include "host.h"
#include "regional.h"
#include "stream.h"
#include "target.h"
#if TRIBUTELLO_BATCH_PDF
#include "pdf_pages.h"
#endif

using namespace tributello;

namespace {

#if TRIBUTELLO_BATCH_PDF
constexpr bool kWithPdf = true;
#else
constexpr bool kWithPdf = false;
#endif

// Writes `text` to standard output: kFailed, with a message, when it cannot (a full disk).
int Print(const std::string &text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tributello-batch: errore di scrittura: %s\n", std::strerror(errno));
        return batch::kFailed;
    }
    return batch::kAllAccepted;
}

// The list: standard input for "-". Null, after a message, when the file cannot be opened.
std::FILE *OpenInput(const std::string &file) {
    if (file == "-") {
        return stdin;
    }
    std::FILE *input = batch::OpenForReading(file);
    if (input == nullptr) {
        std::fprintf(stderr, "tributello-batch: %s: %s\n", file.c_str(), std::strerror(errno));
    }
    return input;
}

// Looks at the files of -o and --pdf before anything is read: each must be writable, and they
// must be two files, the PDF not the standard output where the CSV goes.
bool ExamineTargets(const batch::CommandLine &command, batch::OutputTarget &output,
                    batch::OutputTarget &pdf) {
    if ((!command.output.empty() && !output.Examine(command.output, stderr)) ||
        (!command.pdf.empty() && !pdf.Examine(command.pdf, stderr))) {
        return false;
    }
    if (command.pdf.empty()) {
        return true;
    }
    if (!command.output.empty() && output.SameFileAs(pdf)) {
        batch::ReportUsageError(stderr, "--output e --pdf sono lo stesso file: \"" +
                                            command.output + "\" e \"" + command.pdf + "\"");
        return false;
    }
    if (command.output.empty() && pdf.IsStandardOutput()) {
        batch::ReportUsageError(stderr, "--pdf: \"" + command.pdf +
                                            "\" \u00E8 lo standard output, dove va gi\u00E0 "
                                            "l'uscita: indicare un file per l'uscita con --output");
        return false;
    }
    return true;
}

// Refuses a list that is also a file the run writes into as it reads: standard output where the
// CSV goes, standard error, a FIFO or device of -o, or the file of --pdf (which would replace the
// list with a PDF). Reading one's own output would never end. `identity` is the list's, as
// FileIdentity gives it; a regular file of -o is no such file, as it is replaced only after the
// whole list has been read.
bool ListIsNoOutput(const std::string &identity, const std::string &inputName,
                    const batch::CommandLine &command, const batch::OutputTarget &output,
                    const batch::OutputTarget &pdf) {
    if (identity.empty()) {
        return true;
    }
    const bool toStandardOutput = command.output.empty() || output.IsStandardOutput();
    const char *clash =
        !command.pdf.empty() && pdf.Identity() == identity ? "--pdf"
        : !command.output.empty() && output.IsWrittenDirectly() && output.Identity() == identity
            ? "--output"
        : toStandardOutput && batch::FileIdentity(stdout) == identity ? "lo standard output"
        : batch::FileIdentity(stderr) == identity                     ? "lo standard error"
                                                                      : nullptr;
    if (clash == nullptr) {
        return true;
    }
    std::fprintf(stderr,
                 "tributello-batch: %s: l'elenco \u00E8 anche il file d'uscita (%s): non viene "
                 "letto\n",
                 inputName.c_str(), clash);
    return false;
}

#if TRIBUTELLO_BATCH_PDF
// Ends the PDF after a run that ended with `status`; returns the run's status from there. A run
// that accepted no row writes no PDF: what stood under its name stays.
int EndPdf(std::unique_ptr<batch::PdfPages> pages, batch::OutputTarget &pdf, int status) {
    std::string error;
    const auto ending = pages->Finish(error);
    pages.reset();
    if (ending == batch::PdfPages::Ending::kNoPage) {
        pdf.Discard();
        if (status != batch::kFailed) {
            std::fprintf(stderr,
                         "tributello-batch: %s: nessuna riga accettata, il PDF non \u00E8 stato "
                         "scritto\n",
                         pdf.Name().c_str());
        }
    } else if (ending == batch::PdfPages::Ending::kFailed && status != batch::kFailed) {
        std::fprintf(stderr, "tributello-batch: %s: %s\n", pdf.Name().c_str(), error.c_str());
        status = batch::kFailed;
    }
    return status;
}
#endif

int Main(const std::vector<std::string> &arguments, int &argc, char **argv) {
#if defined(__GLIBC__)
    // The jobs' buffers are freed by the writing thread and made again by any job: a few
    // arenas, shared, use that memory again, where one for each of many jobs would each keep
    // its own.
    mallopt(M_ARENA_MAX, 8);
#endif
    if (!batch::OpenClosedStandardStreams()) {
        return batch::kFailed;
    }
    batch::UseBinaryStandardStreams();
    const auto command = batch::ParseArguments(arguments, platform::DecimalSeparator(),
                                               batch::Today(), batch::CoreCount(), stderr);
    if (!command) {
        return batch::kFailed;
    }
    if (command->help) {
        return Print(batch::UsageText(kWithPdf));
    }
    if (command->version) {
        return Print(batch::VersionText());
    }
    if (!command->pdf.empty() && !kWithPdf) {
        std::fprintf(stderr,
                     "tributello-batch: --pdf non c'\u00E8 in questa versione, che non ha la "
                     "stampa (tributello-batch --help per l'uso)\n");
        return batch::kFailed;
    }

    batch::OutputTarget output, pdf;
    if (!ExamineTargets(*command, output, pdf)) {
        return batch::kFailed;
    }
    // The list is compared with the outputs by its name before it is opened (a FIFO would wait
    // for a writer), and once open by what was opened.
    const std::string inputName = command->file == "-" ? "(standard input)" : command->file;
    if (!ListIsNoOutput(
            command->file == "-" ? batch::FileIdentity(stdin) : batch::FileIdentity(command->file),
            inputName, *command, output, pdf)) {
        return batch::kFailed;
    }
    std::FILE *const input = OpenInput(command->file);
    if (input == nullptr) {
        return batch::kFailed;
    }
    if (!ListIsNoOutput(batch::FileIdentity(input), inputName, *command, output, pdf)) {
        if (input != stdin) {
            std::fclose(input);
        }
        return batch::kFailed;
    }
    if ((!command->output.empty() && !output.Open(stderr)) ||
        (!command->pdf.empty() && !pdf.Open(stderr))) {
        return batch::kFailed;
    }
    batch::PageSink *pages = nullptr;
#if TRIBUTELLO_BATCH_PDF
    std::unique_ptr<batch::PdfPages> pdfPages;
    if (!command->pdf.empty()) {
        std::string error;
        pdfPages = batch::OpenPdfPages(argc, argv, pdf.File(), error);
        if (!pdfPages) {
            std::fprintf(stderr, "tributello-batch: --pdf: %s\n", error.c_str());
            batch::FinishTargets(false, output, pdf, stderr);
            return batch::kFailed;
        }
        pages = pdfPages.get();
    }
#else
    (void)argc;
    (void)argv;
#endif
    batch::FileInput list(input);
    int status = batch::Run(command->options, list, inputName,
                            output.File() ? output.File() : stdout, stderr, pages);
#if TRIBUTELLO_BATCH_PDF
    if (pdfPages) {
        status = EndPdf(std::move(pdfPages), pdf, status);
    }
#endif
    if (input != stdin) {
        std::fclose(input);
    }
    if (!batch::FinishTargets(status != batch::kFailed, output, pdf, stderr)) {
        status = batch::kFailed;
    }
    return status;
}

}  // namespace

#ifdef _WIN32
// Started through wmain (linked with -municode), so that the command line arrives as UTF-16 and
// file names outside the code page survive.
int wmain(int argc, wchar_t **argv) {
    int count = 0;
    return Main(batch::Utf8Arguments(argc, argv), count, nullptr);
}
#else
int main(int argc, char **argv) {
    return Main({argv + 1, argv + argc}, argc, argv);
}
#endif
