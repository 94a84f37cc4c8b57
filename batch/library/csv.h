// SPDX-License-Identifier: EUPL-1.2
// Reading CSV (RFC 4180: a field in double quotes may hold the delimiter, line breaks and doubled
// quotes). A line ends with LF, CRLF or a lone CR, so that lists from every system read alike.
//
// One rule says where a record ends (QuoteScanner, byte by byte); ScanChunk finds the record
// ends of a run of bytes faster by the same rule, ScanRecord splits one record into fields in
// the same pass that finds its end and looks at the kind of its bytes, and
// CsvReader reads records one by one from a file, for the header and for the tools that want
// records without the pipeline.
#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"

namespace tributello::batch {

// The longest record the tool reads, and the most fields it keeps of one; a longer record is
// refused by itself (a header that long ends the run).
inline constexpr std::size_t kMaxRecordBytes = 1 << 20;
inline constexpr std::size_t kMaxFields = 4096;

// What is wrong with a record, if anything. A record with a problem still has its fields, read
// on as if the offending quote were an ordinary character.
enum class RecordProblem {
    kNone,
    kTextAfterQuote,  // a character after the closing quote of a field
    kQuoteInside,     // a quote inside a field that does not begin with one
    kTooManyFields,   // more than kMaxFields; the rest are not kept
    kUnterminated,    // the input ends inside quotes
};

// One record split into fields. The views point into the scanned bytes, or into `unquoted` for
// a quoted field that held doubled quotes.
struct ScannedRecord {
    std::vector<std::string_view> fields;
    std::string unquoted;         // room for the fields whose doubled quotes were undone
    std::size_t length = 0;       // bytes of the record, its line end included
    int lineEnds = 0;             // line ends passed, those inside quotes and the record's own
    bool quoted = false;          // some field was in quotes
    std::size_t firstQuoted = 0;  // then the first of them
    // The bytes of the record before its line end: all ASCII, or some a C0 control character
    // (line breaks in quotes and a tab delimiter among them) or DEL.
    bool ascii = true;
    bool controls = false;
    RecordProblem problem = RecordProblem::kNone;
    std::size_t problemOffset = 0;  // where the problem lies, from the record's first byte
    int problemLineEnds = 0;        // line ends before it (for its line number)
};

// Where a scan of records stands between two bytes: at a field's start, inside a field without
// quotes (or after the text that follows a closing quote), inside quotes, or just after a quote
// inside quotes (a closing quote, or the first of a doubled one).
enum class QuoteState : unsigned char { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted };

// The one rule of where records end, byte by byte: a line end (LF, CRLF, lone CR) outside quotes
// ends a record; a quote opens quotes only at a field's start; inside quotes a doubled quote is
// a quote and a single one closes them. A CR as the last byte ends a record, so the caller
// gives bytes that do not stop between a CR and its LF. Counts the line ends it passes, inside
// quotes too, and remembers where the quote that is open began.
class QuoteScanner {
public:
    explicit QuoteScanner(char delimiter, QuoteState state = QuoteState::kFieldStart)
        : delimiter_(delimiter), state_(state) {}

    // Scans `bytes` to just after the first record end and returns that offset; npos when the
    // bytes end first (all of them scanned).
    std::size_t ToRecordEnd(std::string_view bytes);

    QuoteState State() const { return state_; }
    long LineEnds() const { return lineEnds_; }  // passed since the scanner began
    // The open quote, while State() is kQuoted: its offset and the line ends before it.
    std::size_t QuoteOffset() const { return quoteOffset_; }
    long QuoteLineEnds() const { return quoteLineEnds_; }

private:
    char delimiter_;
    QuoteState state_;
    long lineEnds_ = 0;
    std::size_t scanned_ = 0;
    std::size_t quoteOffset_ = 0;
    long quoteLineEnds_ = 0;
};

// Where the records of a run of bytes end, for a scan that stands at `from` before them: the
// records cut at line ends outside quotes, eight bytes at a time where the bytes hold no quote.
struct ChunkScan {
    bool quoteFree = false;                        // no quote in the bytes
    std::size_t lastEnd = std::string_view::npos;  // just after the last record end
    long lineEnds = 0;                             // all line ends of the bytes
    long lineEndsToLast = 0;                       // those before lastEnd
    QuoteState from = QuoteState::kUnquoted;       // the state the scan began in
    QuoteState to = QuoteState::kUnquoted;         // the state after the bytes
};
ChunkScan ScanChunk(std::string_view bytes, char delimiter, QuoteState from);

// True when `scan`, made from another state, holds for bytes that begin in `actual`.
bool ScanHoldsFrom(const ChunkScan &scan, std::string_view bytes, QuoteState actual);

// Scans the record at the start of `bytes`, fields split at `delimiter`. `atEnd` says that no
// input follows `bytes`; otherwise a record that reaches the end of `bytes` is incomplete and
// false is returned (a lone CR at the very end, too, since an LF may follow). Empty lines are
// records with one empty field: the caller skips them.
bool ScanRecord(std::string_view bytes, char delimiter, bool atEnd, ScannedRecord &record);

// True when `offset` of `record` (which begins a record) lies inside a quoted field; then
// `quote` is where that field's opening quote stands.
bool InsideQuotesAt(std::string_view record, char delimiter, std::size_t offset,
                    std::size_t &quote);

// The delimiter of a header line: the first ";", "," or tab outside quotes, ";" when there is none.
char DetectDelimiter(std::string_view line);

// The end of the first record of `bytes` (just after its line end), its delimiter found by
// DetectDelimiter; npos when the bytes end first.
std::size_t FirstRecordEnd(std::string_view bytes);

// A record that cannot be read: an unterminated quote, a record over the limits, or input that
// cannot be read.
class CsvError : public std::runtime_error {
public:
    CsvError(long line, const std::string &message) : std::runtime_error(message), line(line) {}
    long line;  // 1-based line of the input where the problem lies
};

struct CsvRecord {
    std::vector<std::string> fields;  // without their quoting; capacity is reused
    long line = 0;                    // the line on which the record begins
};

// Records one by one from an input, read in large blocks, so that memory does not grow with the
// length of the list.
class CsvReader {
public:
    explicit CsvReader(InputSource &input);

    // Skips a UTF-8 byte-order mark and the empty lines before the first record, and picks the
    // delimiter from its line (DetectDelimiter). Call once, before the first Next.
    char DetectDelimiter();
    // The delimiter is given: skips the byte-order mark and the empty lines only.
    void UseDelimiter(char delimiter);

    // Reads the next record, skipping empty lines. Returns false at the end of the input.
    // Throws CsvError for a record with a problem, one longer than kMaxRecordBytes, or a read
    // error.
    bool Next(CsvRecord &record);

    // True when a UTF-8 byte-order mark was skipped.
    bool HadByteOrderMark() const { return byteOrderMark_; }
    // The line end of the first record ("\n", "\r\n" or "\r"; "\n" when it had none).
    std::string_view FirstLineEnd() const { return firstLineEnd_; }
    // The bytes read but not yet taken by Next, and the line they begin on: what follows the
    // records read so far.
    std::string_view Pending() const { return {buffer_.data() + position_, end_ - position_}; }
    long Line() const { return line_; }
    InputSource &Input() const { return input_; }
    bool AtEnd() const { return eof_; }
    // Reads more input into the pending bytes, with room for at least `want` bytes in all: what
    // the input has at once, at least a byte (InputSource::Read); false at the end of the input.
    // Throws CsvError for a read error.
    bool ReadMore(std::size_t want);
    // Moves up to `size` bytes of the input into `into`: the pending bytes while there are any,
    // then what the input has at once; 0 at the end of the input. Throws CsvError for a read
    // error.
    std::size_t Take(char *into, std::size_t size);

private:
    bool Fill();
    // What the input has at once, into `into` (InputSource::Read); 0 at its end, which sets eof_.
    std::size_t Read(char *into, std::size_t size);
    void SkipEmptyLines();

    InputSource &input_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool byteOrderMark_ = false;
    char delimiter_ = ';';
    std::string_view firstLineEnd_ = "\n";
    bool firstRecord_ = true;
    long line_ = 1;
    ScannedRecord scanned_;
};

// The message for a record's problem, in Italian (UTF-8).
const char *ProblemText(RecordProblem problem);

}  // namespace tributello::batch
