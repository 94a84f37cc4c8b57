// SPDX-License-Identifier: EUPL-1.2
// tributello-batch: the window's ICI computation for a whole CSV list of buildings.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch.h"
#include "host.h"
#include "regional.h"
#if TRIBUTELLO_BATCH_PDF
#include "pdf_pages.h"
#endif

using namespace tributello;

namespace {

#if TRIBUTELLO_BATCH_PDF
// Runs the command line from arguments to exit status: it answers help and version, opens the
// input, prepares the output files, lets batch::Run do the work and then settles the files.
// Results go to standard output or to a Destination, a temporary file that takes its final name
// only when the run did not fail. The PDF, in builds that have it, is a second Destination fed
// through a PageSink. The order at the end matters: the PDF is finished before its file is closed.
constexpr bool kWithPdf = true;
#else
constexpr bool kWithPdf = false;
#endif

// Writes `text` to standard output: kFailed, with a message, when it cannot (a full disk).
int Print(const std::string &text) {
    // Standard output may be buffered, so a full disk can show only at the flush.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tributello-batch: errore di scrittura: %s\n", std::strerror(errno));
        return batch::kFailed;
    }
    return batch::kAllAccepted;
}

// A file written beside its final name and put in place when the run succeeds.
struct Destination {
    std::string target, temporary;
    std::FILE *file = nullptr;

    bool Open(const std::string &name) {
        target = name;
        file = batch::CreateBeside(name, temporary);
        if (file == nullptr) {
            std::fprintf(stderr, "tributello-batch: %s: %s\n", name.c_str(), std::strerror(errno));
        }
        return file != nullptr;
    }
    // Closes the file; puts it in place when `keep`, removes it otherwise. False when the file
    // could not be written.
    bool Close(bool keep) {
        // Nothing is open, either because Open was never called or because Close already ran, so
        // the caller may close both destinations whether or not they were asked for.
        if (file == nullptr) {
            return true;
        }
        // Closing writes out what stdio still holds, so this can be the first sign of a failed
        // write. Such a file is never put in place, even when `keep` is set.
        const bool written = std::fclose(file) == 0;
        file = nullptr;
        if (!written) {
            std::fprintf(stderr, "tributello-batch: %s: errore di scrittura: %s\n", target.c_str(),
                         std::strerror(errno));
        }
        if (keep && written && !batch::PutInPlace(temporary, target)) {
            std::fprintf(stderr, "tributello-batch: %s: %s\n", target.c_str(),
                         std::strerror(errno));
            // Comes after the message, because removing the file could change errno.
            batch::RemoveFile(temporary);
            return false;
        }
        if (!keep || !written) {
            batch::RemoveFile(temporary);
        }
        return written;
    }
};

int Main(const std::vector<std::string> &arguments, int &argc, char **argv) {
    // Done before anything is read or printed, so that the standard streams are in one mode for
    // the whole run.
    batch::UseBinaryStandardStreams();
    const auto options = batch::ParseArguments(arguments, platform::DecimalSeparator(),
                                               batch::Today(), batch::CoreCount(), stderr);
    if (!options) {
        return batch::kFailed;
    }
    if (options->help) {
        return Print(batch::UsageText(kWithPdf));
    }
    if (options->version) {
        return Print(batch::VersionText());
    }
    if (!options->pdf.empty() && !kWithPdf) {
        std::fprintf(stderr,
                     "tributello-batch: --pdf non c'\u00E8 in questa versione, che non ha la "
                     "stampa (tributello-batch --help per l'uso)\n");
        return batch::kFailed;
    }

    std::FILE *input = stdin;
    std::string inputName = "(standard input)";
    if (options->file != "-") {
        input = batch::OpenForReading(options->file);
        inputName = options->file;
        if (input == nullptr) {
            std::fprintf(stderr, "tributello-batch: %s: %s\n", options->file.c_str(),
                         std::strerror(errno));
            return batch::kFailed;
        }
    }
    Destination output, pdf;
    if (!options->output.empty() && !output.Open(options->output)) {
        return batch::kFailed;
    }
    // Stays null when no PDF was asked for, and Run then has no sink for pages.
    batch::PageSink *pages = nullptr;
#if TRIBUTELLO_BATCH_PDF
    std::unique_ptr<batch::PdfPages> pdfPages;
    if (!options->pdf.empty()) {
        if (!pdf.Open(options->pdf)) {
            // The output was already opened, so its temporary file must be removed before leaving.
            output.Close(false);
            return batch::kFailed;
        }
        // Qt keeps a reference to argc, which is why Main takes it by reference from its caller
        // instead of passing a copy of its own.
        batch::StartPdfApplication(argc, argv);
        pdfPages = std::make_unique<batch::PdfPages>(pdf.file);
        pages = pdfPages.get();
    }
#else
    (void)argc;
    (void)argv;
#endif
    int status =
        batch::Run(*options, input, inputName, output.file ? output.file : stdout, stderr, pages);
#if TRIBUTELLO_BATCH_PDF
    if (pdfPages) {
        std::string error;
        if (!pdfPages->Finish(error) && status != batch::kFailed) {
            std::fprintf(stderr, "tributello-batch: %s: %s\n", options->pdf.c_str(), error.c_str());
            status = batch::kFailed;
        }
        // Destroys the PDF writer while the FILE it writes to is still open; pdf.Close below
        // closes that file.
        pdfPages.reset();
    }
#endif
    if (input != stdin) {
        std::fclose(input);
    }
    // Any status other than kFailed keeps the files.
    const bool keep = status != batch::kFailed;
    if (!output.Close(keep) || !pdf.Close(keep)) {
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
    // Skips the program name. The braces select the vector's range constructor, since a char **
    // does not convert to std::string.
    return Main({argv + 1, argv + argc}, argc, argv);
}
#endif
