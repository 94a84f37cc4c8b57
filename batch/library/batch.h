// SPDX-License-Identifier: EUPL-1.2
// The batch tool: the window's computation for every building of a CSV list.
//
// A run is a pipeline of stages that one job and many jobs share (pipeline.h): the input is read
// in blocks of whole records, each block's rows are checked and computed and their output
// composed (rows.h), the list's encoding decided where it was open, and the blocks are written
// out in input order.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding.h"
#include "list_messages.h"
#include "report.h"

namespace tributello::batch {

class ByteBuffer;
class CsvReader;
class InputSource;
struct RowContext;
struct RunStats;

// What the output is written in.
struct OutputEncoding {
    Encoding encoding = Encoding::kUtf8;
    bool byteOrderMark = false;
};

struct Options {
    char separator = '.';                          // decimal separator (Windows-1252 byte)
    bool separatorFromSystem = false;              // taken from the regional settings, not given
    std::optional<char> delimiter;                 // the field delimiter; detected when absent
    Date date;                                     // the date whose year the reports show
    bool report = false;                           // write the payment reports instead of the CSV
    std::optional<Encoding> encoding;              // the input's; detected when absent
    std::optional<OutputEncoding> outputEncoding;  // the input's when absent
    unsigned jobs = 1;                             // rows computed in parallel by this many threads
    bool quiet = false;                            // no line per refused row, no summary
};

// Exit statuses.
inline constexpr int kAllAccepted = 0;
inline constexpr int kSomeRefused = 1;
inline constexpr int kFailed = 2;

// Where the pages of the reports go (the PDF of --pdf): one page for each accepted row, in input
// order, each the report's 23 lines in UTF-8.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void Page(const std::vector<std::string_view> &lines) = 0;
};

// Reads the list from `input` (named `inputName` in messages), writes the CSV or the reports to
// `output`, the pages to `pages` when there is one, and messages to `errors`; returns the exit
// status. A write error on `output` ends the run with kFailed. `messages`, when given, receives
// every message about the list as data (its line, column and text), in the order written.
//
// The output follows the input: a list that comes slowly through a pipe is answered as it comes,
// once its decimal separator is known (its first number that tells, or kSeparatorLookahead of
// it). Its encoding may still be open then (all ASCII so far); what is written before it is told
// is what either encoding writes.
int Run(const Options &options, InputSource &input, std::string_view inputName, std::FILE *output,
        std::FILE *errors, PageSink *pages = nullptr, MessageSink *messages = nullptr);

// The steps of Run around its pipeline, for a front end that drives the stages itself (the
// page's workers). StartRun reads the list's header from `reader`, tells its separator and its
// encoding (reading ahead as far as that takes: the page has the whole list), makes the rows'
// `context` and puts the output's first bytes (the byte-order mark, and in CSV the header) in
// `head`; false after writing why to `errors`, and to `messages` when given.
bool StartRun(const Options &options, CsvReader &reader, std::string_view inputName,
              PageSink *pages, RowContext &context, ByteBuffer &head, std::FILE *errors,
              MessageSink *messages = nullptr);
// The summary of a run, as Run writes it to `errors`.
void WriteSummary(const RowContext &context, const RunStats &stats, std::FILE *errors);
// The other decimal separator when it would read most of the rows that are not numbers, where
// those are most of the rows (the summary's hint); else 0.
char SeparatorHint(const RowContext &context, const RunStats &stats);

// Whether `date` is a day of the calendar (the reports' date, as given).
bool IsCalendarDate(const Date &date);

// The allowed decimal separators and field delimiters (the command line and the page give no
// others).
bool AllowedSeparator(char separator);
bool AllowedDelimiter(char delimiter);

}  // namespace tributello::batch
