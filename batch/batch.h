// The batch tool: the window's computation for every building of a CSV list.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report.h"

namespace tributello::batch {

struct Options {
    char separator = '.';      // decimal separator (Windows-1252 byte) for reading and writing
    Date date;                 // the date whose year the reports show
    bool report = false;       // write the payment reports instead of the CSV
    bool listRefused = false;  // name every refused row in the messages, as --report does
    std::string file = "-";    // the input, "-" for standard input
};

// Exit statuses.
inline constexpr int kAllAccepted = 0;
inline constexpr int kSomeRefused = 1;
inline constexpr int kFailed = 2;

// Reads the list from `input` (named `inputName` in messages), writes the CSV or the reports to
// `output` and messages to `errors`, and returns the exit status.
int Run(const Options &options, std::FILE *input, std::string_view inputName, std::FILE *output,
        std::FILE *errors);

// The verdict on one row: "ok", or why it was refused.
struct RowResult {
    bool accepted = false;
    IciAmounts amounts;
    std::string esito;  // UTF-8
};

// The six numeric texts and the three names of a row, as Windows-1252 bytes.
struct RowTexts {
    std::string_view rendita, aliquota, detrazione, percentuale, mesi, rivalutazione;
    std::string_view nome, cognome, codiceFiscale;
};

// Applies the window's checks in the window's order: the six numbers (rendita, aliquota,
// detrazione, percentuale, mesi, rivalutazione), overflow, the three names, the saldo above
// zero, then the share and the months.
RowResult CheckRow(const RowTexts &row, char separator);

// Parses the command line. Returns nothing, after writing a message to `errors`, for a usage
// error; sets `help` for --help. `today` is the default date.
std::optional<Options> ParseArguments(const std::vector<std::string> &arguments, char separator,
                                      const Date &today, bool &help, std::FILE *errors);

extern const char *const kUsage;

}  // namespace tributello::batch
