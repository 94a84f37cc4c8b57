// SPDX-License-Identifier: EUPL-1.2
// The batch tool's command line: the run's options (batch.h) and what the program does around
// the run (the files it reads and writes, --help, --version), with its usage errors and texts.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "batch.h"

namespace tributello::batch {

struct CommandLine {
    Options options;
    std::string file = "-";  // the input, "-" for standard input
    std::string output;      // the output file; standard output when empty
    std::string pdf;         // the PDF of the reports; none when empty
    bool version = false;    // -V: print the version and stop
    bool help = false;       // -h: print the usage and stop
};

// Parses the command line (UTF-8 arguments). Returns nothing, after writing a one-line message
// to `errors`, for a usage error. `separator` is the system's decimal separator, `today` the
// default date and `jobs` the default number of jobs.
std::optional<CommandLine> ParseArguments(const std::vector<std::string> &arguments, char separator,
                                          const Date &today, unsigned jobs, std::FILE *errors);

// Writes a usage error to `errors`: one line, with a pointer to --help.
void ReportUsageError(std::FILE *errors, const std::string &problem);

// The text of --help and of --version. `withPdf` when the build has the printing code.
std::string UsageText(bool withPdf);
std::string VersionText();

}  // namespace tributello::batch
