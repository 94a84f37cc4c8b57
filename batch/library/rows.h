// SPDX-License-Identifier: EUPL-1.2
// The middle stage of the batch tool's pipeline: the rows of a block of whole records checked,
// computed and written out, into the block's own buffers, so that blocks can be done in parallel
// and written in input order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "columns.h"
#include "csv.h"
#include "list_messages.h"
#include "number.h"
#include "output.h"
#include "verdict.h"

namespace tributello::batch {

// What a run counts, for the summary.
struct RunStats {
    long rows = 0;
    long accepted = 0;
    long refused = 0;
    long firstRefusedLine = 0;     // 0 while no row was refused
    long notANumber = 0;           // rows refused because a number does not read
    long otherSeparatorReads = 0;  // of those, the rows the other decimal separator would read
    // Rows refused because a number reads with both separators and none was told (kSystem).
    long ambiguous = 0;
    long firstAmbiguousLine = 0;
    // The first row with a number that tells another separator than --decimal (kOption), and
    // that separator; 0 while there is none.
    long disagreeingLine = 0;
    char disagreeing = 0;
    void Add(const RunStats &other);
};

// Where the decimal separator of a run comes from: --decimal, the list's own numbers, or the
// system's settings where the list tells nothing.
enum class SeparatorSource { kOption, kList, kSystem };

// What every row of a run shares: the options, the header and the encodings.
struct RowContext {
    const Options *options = nullptr;
    std::string name;  // the input's name in messages
    char delimiter = ';';
    Encoding input = Encoding::kUtf8;
    OutputEncoding output;
    std::string lineEnd = "\n";
    std::vector<std::string> header;  // UTF-8, for messages
    ColumnIndex columns{};
    char decimal = ',';  // the decimal separator (a Windows-1252 byte)
    SeparatorSource source = SeparatorSource::kOption;
    bool grouping = true;                  // thousands may be grouped: the separator is known
    char otherSeparator = 0;               // "," for "." and "." for ",": the hint of the summary
    std::string separator;                 // the decimal separator in the output's encoding
    std::optional<ReportTemplate> report;  // --report
    std::optional<ReportTemplate> pages;   // the pages of --pdf, in UTF-8
};

// The outcome of one block.
struct BlockResult {
    ByteBuffer out;                     // the CSV rows or the reports
    std::vector<ListMessage> messages;  // for standard error, in order
    std::string pages;                  // the pages' lines, each ended by "\n", 23 for a page
    RunStats stats;
    bool fatal = false;  // the input cannot be read on: the run ends after this block
    void Clear();
    // The memory it holds, in bytes: the output, the pages and the messages.
    std::size_t Bytes() const;
};

class RowStage {
public:
    explicit RowStage(const RowContext &context) : context_(context) {}
    const RowContext &Context() const { return context_; }

    // The records of `bytes` (whole records, the first beginning on line `firstLine`).
    void Process(std::string_view bytes, long firstLine, BlockResult &result);
    // The same, stopping after the record that brings the result's output to `enough` bytes:
    // the bytes done; `line` is moved on to the line of the next record.
    std::size_t ProcessSome(std::string_view bytes, long &line, BlockResult &result,
                            std::size_t enough);
    // A record longer than kMaxRecordBytes, beginning on line `line`: refused by itself.
    void Overlong(long line, BlockResult &result);
    // What the record `bytes` (on line `line`) tells of the list's decimal separator
    // (DecimalSeparatorClue): its first number in a numeric column that tells one, else
    // kAmbiguous where a number reads both ways (its text, as in the list, in `ambiguous`), else
    // kNone; kNone for a record that is refused for its shape, whatever its numbers.
    SeparatorClue ListClue(const ScannedRecord &record, std::string_view bytes, long line,
                           std::string &ambiguous);

private:
    void Row(const ScannedRecord &record, std::string_view bytes, long line, BlockResult &result);
    // What the scan of a record tells of its bytes (whether they are ASCII and hold control
    // characters), with one check of those outside ASCII for the whole record; its content
    // without the line end, and whether it needs the checks of Malformed.
    bool NeedsChecks(const ScannedRecord &record, std::string_view bytes, bool &ascii,
                     bool &controls, std::string_view &content) const;
    void Message(BlockResult &result, long line, long column, const std::string &text);

    // The checks of the record (row_checks.cpp), apart so that the common path stays short: true,
    // with the row refused (or the run ended), when one fails.
    [[gnu::noinline]] bool Malformed(const ScannedRecord &record, std::string_view bytes, long line,
                                     bool ascii, BlockResult &result);
    // Each a problem's text, empty when there is none.
    std::string EncodingProblem(const std::vector<std::string_view> &fields, std::string_view bytes,
                                long line, long &atLine, long &atColumn) const;
    std::string FieldCountProblem(std::size_t fields) const;

    // The numbers and the checks (row_numbers.cpp).
    std::string_view Text(const std::vector<std::string_view> &fields, int column) const;
    // A numeric column's text in Windows-1252, as the number rule reads it: as it is where it is
    // ASCII, else converted (InCp1252) into numbers_[column].
    std::string_view NumberText(const std::vector<std::string_view> &fields, int column,
                                bool ascii);
    [[gnu::noinline]] std::string_view InCp1252(std::string_view text, int column);
    // `controls`: whether the names may hold a control character.
    CheckOutcome Check(const std::vector<std::string_view> &fields, bool ascii, bool controls);
    // Where no separator was told: the first number that the checks looked at (in their order)
    // and that reads both ways, or -1. A number with neither mark needs no look.
    [[gnu::noinline]] int AmbiguousColumn(const std::vector<std::string_view> &fields,
                                          const CheckOutcome &outcome, bool ascii);
    void RefuseAmbiguous(const std::vector<std::string_view> &fields, int column, long line,
                         BlockResult &result);
    // With --decimal: the row's first number that tells another separator, named once a block.
    [[gnu::noinline]] void Disagreement(const std::vector<std::string_view> &fields, long line,
                                        bool ascii, BlockResult &result);
    [[gnu::noinline]] bool OtherSeparatorReads(const std::vector<std::string_view> &fields,
                                               bool ascii);

    // The output (row_output.cpp). `content` is the record without its line end.
    void CsvRow(const ScannedRecord &record, std::string_view content, long line,
                const CheckOutcome &outcome, const Verdict &verdict, BlockResult &result);
    void ReportRow(const std::vector<std::string_view> &fields, long line,
                   const CheckOutcome &outcome, Verdict &verdict, BlockResult &result);
    // The texts the report repeats: nome, cognome, codice fiscale, aliquota, rendita.
    void ReportTexts(const std::vector<std::string_view> &fields,
                     std::string_view (&texts)[5]) const;
    // The report's texts converted to the output's encoding in place; false, with `esito` saying
    // which has no place there.
    [[gnu::noinline]] bool ReportFieldsInOutput(std::string_view (&texts)[5], std::string &esito);
    [[gnu::noinline]] void Page(const std::vector<std::string_view> &fields,
                                const IciAmounts &amounts, BlockResult &result);
    // The row refused: counted, and in CSV its fields as far as they were read (up to the
    // header's count), empty amounts and the reason.
    void Refuse(const std::string &reason, long line, BlockResult &result,
                const std::vector<std::string_view> &fields);
    // The end of a refused row's CSV line: five empty amounts and the reason, quoted if need be.
    void RefusedTail(ByteBuffer &out, const std::string &reason);
    // The fields in outputFields_; the index of one that has no place in the output's encoding,
    // or kAllInOutput.
    std::size_t FieldsInOutput(const std::vector<std::string_view> &fields);
    static constexpr std::size_t kAllInOutput = static_cast<std::size_t>(-1);

    const RowContext &context_;
    ScannedRecord record_;
    std::string numbers_[kNumericColumns];
    std::string plain_[kNumericColumns];
    std::vector<std::string> converted_;
    std::vector<std::string_view> outputFields_;
    std::string reportFields_[5];
    std::string pageFields_[5];
    ByteBuffer page_;
    std::string esito_;
};

}  // namespace tributello::batch
