// SPDX-License-Identifier: EUPL-1.2
#include "csv.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "list_messages.h"

namespace tributello::batch {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

// The bytes that end an unquoted field, or are a problem inside one, for one delimiter; made
// once per thread for the delimiter in use.
const std::array<bool, 256> &StopTable(char delimiter) {
    thread_local std::array<bool, 256> table{};
    thread_local int made = -1;
    if (made != static_cast<unsigned char>(delimiter)) {
        table.fill(false);
        for (const char c : {delimiter, '\n', '\r', '"'}) {
            table[static_cast<unsigned char>(c)] = true;
        }
        made = static_cast<unsigned char>(delimiter);
    }
    return table;
}

// Line ends inside [begin, end): LF, CRLF (once) and a lone CR. A CR as the last byte counts
// when `next` (the byte after `end`, or -1) is not an LF.
int CountLineEnds(const char *begin, const char *end, int next) {
    int count = 0;
    for (const char *c = begin; c < end; ++c) {
        if (*c == '\n') {
            ++count;
        } else if (*c == '\r') {
            const int after = c + 1 < end ? static_cast<unsigned char>(c[1]) : next;
            if (after != '\n') {
                ++count;
            }
        }
    }
    return count;
}

// The LFs of [begin, end), eight bytes at a time: a byte equal to LF becomes zero after the
// exclusive or, and each zero byte sets exactly its own top bit below.
long CountLineFeeds(const char *begin, const char *end) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kFeeds = 0x0A0A0A0A0A0A0A0AULL;
    long count = 0;
    const char *c = begin;
    for (; end - c >= 8; c += 8) {
        std::uint64_t word;
        std::memcpy(&word, c, 8);
        const std::uint64_t t = word ^ kFeeds;
        const std::uint64_t zeros = ~(((t & kLow7) + kLow7) | t | kLow7);
        // One bit a byte: the multiplication sums the eight bytes into the top one.
        count += static_cast<long>(((zeros >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; c < end; ++c) {
        count += *c == '\n';
    }
    return count;
}

long CountLineEndsFast(const char *begin, const char *end) {
    long count = CountLineFeeds(begin, end);
    // A CR counts where no LF follows it (CR-only or mixed line ends).
    for (const char *c = begin; (c = static_cast<const char *>(std::memchr(c, '\r', end - c)));
         ++c) {
        if (c + 1 == end || c[1] != '\n') {
            ++count;
        }
    }
    return count;
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The state after a byte that is not a line end.
QuoteState NextState(QuoteState state, char c, char delimiter) {
    switch (state) {
        case QuoteState::kQuoted:
            return c == '"' ? QuoteState::kQuoteInQuoted : QuoteState::kQuoted;
        case QuoteState::kFieldStart:
        case QuoteState::kQuoteInQuoted:
            // A quote opens a field at its start; after a quote inside quotes it is a doubled one.
            if (c == '"') {
                return QuoteState::kQuoted;
            }
            [[fallthrough]];
        case QuoteState::kUnquoted:
            return c == delimiter ? QuoteState::kFieldStart : QuoteState::kUnquoted;
    }
    return state;
}

// Splits one record into fields by the rule of QuoteScanner, a field at a time, the bytes without
// quotes jumped over with memchr and a table of the bytes that stop a field.
class RecordSplitter {
public:
    RecordSplitter(std::string_view bytes, char delimiter, bool atEnd, ScannedRecord &record)
        : record_(record),
          stops_(StopTable(delimiter)),
          begin_(bytes.data()),
          end_(bytes.data() + bytes.size()),
          at_(begin_),
          delimiter_(delimiter),
          atEnd_(atEnd) {}

    // False when the record reaches the end of the bytes and more input may follow.
    bool Split();

private:
    enum class Next { kField, kDone, kIncomplete };

    // The common path in one piece, as if written in one function.
    [[gnu::always_inline]] Next QuotedField(bool keep);
    [[gnu::always_inline]] void UnquotedField(bool keep);
    [[gnu::always_inline]] Next AfterField();
    [[gnu::always_inline]] Next InputEnds();
    [[gnu::noinline]] void TextAfterQuote(std::string_view &field);
    [[gnu::noinline]] void MakeUnquotedRoom();
    [[gnu::noinline]] void NoteProblem(RecordProblem problem, const char *where, int lineEnds);
    bool StopsField(const char *c) const { return *c == delimiter_ || IsLineEnd(*c); }

    ScannedRecord &record_;
    const std::array<bool, 256> &stops_;
    const char *const begin_;
    const char *const end_;
    const char *at_;
    const char delimiter_;
    const bool atEnd_;
    bool unquotedReady_ = false;
};

void RecordSplitter::NoteProblem(RecordProblem problem, const char *where, int lineEnds) {
    if (record_.problem == RecordProblem::kNone) {
        record_.problem = problem;
        record_.problemOffset = where - begin_;
        record_.problemLineEnds = lineEnds;
    }
}

// The views into `unquoted` must not move: room for twice the bytes (a field may be copied
// twice) is made the first time it is needed, before any view into it exists.
void RecordSplitter::MakeUnquotedRoom() {
    if (!unquotedReady_) {
        const std::size_t most = 2 * static_cast<std::size_t>(end_ - begin_);
        if (record_.unquoted.capacity() < most) {
            record_.unquoted.reserve(most);
        }
        unquotedReady_ = true;
    }
}

bool RecordSplitter::Split() {
    record_.fields.clear();
    record_.unquoted.clear();
    record_.lineEnds = 0;
    record_.quoted = false;
    record_.problem = RecordProblem::kNone;
    record_.problemOffset = 0;
    record_.problemLineEnds = 0;
    while (true) {
        const bool keep = record_.fields.size() < kMaxFields;
        if (!keep) {
            NoteProblem(RecordProblem::kTooManyFields, at_, record_.lineEnds);
        }
        Next next;
        if (at_ < end_ && *at_ == '"') {
            next = QuotedField(keep);
        } else {
            UnquotedField(keep);
            next = AfterField();
        }
        if (next != Next::kField) {
            return next == Next::kDone;
        }
    }
}

inline RecordSplitter::Next RecordSplitter::InputEnds() {
    if (!atEnd_) {
        return Next::kIncomplete;
    }
    record_.length = end_ - begin_;
    return Next::kDone;
}

// From the opening quote to the end of the field; the doubled quotes undone into `unquoted`.
inline RecordSplitter::Next RecordSplitter::QuotedField(bool keep) {
    record_.quoted = true;
    const char *const quote = at_;
    const int quoteLineEnds = record_.lineEnds;
    const char *const content = quote + 1;
    const char *text = content;  // the text not yet taken into `unquoted`
    std::size_t unquotedStart = std::string::npos;
    while (true) {
        const auto *closing = static_cast<const char *>(std::memchr(text, '"', end_ - text));
        if (closing == nullptr) {
            if (!atEnd_) {
                return Next::kIncomplete;
            }
            // The input ends inside quotes: that outweighs any other problem.
            record_.lineEnds += CountLineEnds(text, end_, -1);
            record_.problem = RecordProblem::kNone;
            NoteProblem(RecordProblem::kUnterminated, quote, quoteLineEnds);
            if (keep) {
                record_.fields.emplace_back(content, end_ - content);
            }
            record_.length = end_ - begin_;
            return Next::kDone;
        }
        if (closing + 1 == end_ && !atEnd_) {
            return Next::kIncomplete;  // a doubled quote may go on in what follows
        }
        record_.lineEnds += CountLineEnds(text, closing, '"');
        if (closing + 1 < end_ && closing[1] == '"') {
            // A doubled quote: the text so far and one quote go to `unquoted`.
            MakeUnquotedRoom();
            if (unquotedStart == std::string::npos) {
                unquotedStart = record_.unquoted.size();
            }
            record_.unquoted.append(text, closing + 1);
            text = closing + 2;
            continue;
        }
        std::string_view field;
        if (unquotedStart == std::string::npos) {
            field = {content, static_cast<std::size_t>(closing - content)};
        } else {
            record_.unquoted.append(text, closing);
            field = std::string_view(record_.unquoted).substr(unquotedStart);
        }
        at_ = closing + 1;
        if (at_ < end_ && !StopsField(at_)) {
            TextAfterQuote(field);
        }
        if (keep) {
            record_.fields.push_back(field);
        }
        return AfterField();
    }
}

// Text after a closing quote: a problem, kept as if it were part of the field.
void RecordSplitter::TextAfterQuote(std::string_view &field) {
    NoteProblem(RecordProblem::kTextAfterQuote, at_, record_.lineEnds);
    const char *const rest = at_;
    while (at_ < end_ && !StopsField(at_)) {
        ++at_;
    }
    MakeUnquotedRoom();
    const std::size_t start = record_.unquoted.size();
    record_.unquoted.append(field);
    record_.unquoted.append(rest, at_);
    field = std::string_view(record_.unquoted).substr(start);
}

// To the delimiter or line end; a quote here is a problem, kept as an ordinary character.
inline void RecordSplitter::UnquotedField(bool keep) {
    const char *const start = at_;
    const char *c = start;
    for (; c < end_; ++c) {
        if (stops_[static_cast<unsigned char>(*c)]) {
            if (*c != '"') {
                break;
            }
            NoteProblem(RecordProblem::kQuoteInside, c, record_.lineEnds);
        }
    }
    at_ = c;
    if (keep) {
        record_.fields.emplace_back(start, c - start);
    }
}

// After a field: the next one, or the record's line end (a lone CR at the end of the bytes may
// still be followed by its LF).
inline RecordSplitter::Next RecordSplitter::AfterField() {
    if (at_ == end_) {
        return InputEnds();
    }
    if (*at_ == delimiter_) {
        ++at_;
        return Next::kField;
    }
    ++record_.lineEnds;
    if (*at_ == '\r') {
        if (at_ + 1 == end_) {
            return InputEnds();
        }
        if (at_[1] == '\n') {
            ++at_;
        }
    }
    record_.length = at_ + 1 - begin_;
    return Next::kDone;
}

}  // namespace

std::size_t QuoteScanner::ToRecordEnd(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (!IsLineEnd(c)) {
            const QuoteState next = NextState(state_, c, delimiter_);
            if (next == QuoteState::kQuoted && state_ == QuoteState::kFieldStart) {
                quoteOffset_ = scanned_ + i;
                quoteLineEnds_ = lineEnds_;
            }
            state_ = next;
            continue;
        }
        const bool crlf = c == '\r' && i + 1 < size && bytes[i + 1] == '\n';
        ++lineEnds_;
        i += crlf;
        if (state_ != QuoteState::kQuoted) {
            state_ = QuoteState::kFieldStart;
            scanned_ += i + 1;
            return i + 1;
        }
    }
    scanned_ += size;
    return std::string_view::npos;
}

ChunkScan ScanChunk(std::string_view bytes, char delimiter, QuoteState from) {
    ChunkScan scan;
    scan.from = from;
    scan.to = from;
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    if (std::memchr(begin, '"', bytes.size()) == nullptr) {
        scan.quoteFree = true;
        scan.lineEnds = CountLineEndsFast(begin, end);
        if (from == QuoteState::kQuoted || bytes.empty()) {
            return scan;  // all inside the quotes, or nothing
        }
        // Every line end ends a record: the last one is found running back over the last line.
        const char *last = end;
        while (last > begin && !IsLineEnd(last[-1])) {
            --last;
        }
        if (last > begin) {
            scan.lastEnd = last - begin;
            scan.lineEndsToLast = scan.lineEnds;
        }
        scan.to =
            last == end || end[-1] == delimiter ? QuoteState::kFieldStart : QuoteState::kUnquoted;
        return scan;
    }
    QuoteScanner scanner(delimiter, from);
    for (std::size_t at = 0;;) {
        const std::size_t recordEnd = scanner.ToRecordEnd(bytes.substr(at));
        if (recordEnd == std::string_view::npos) {
            break;
        }
        at += recordEnd;
        scan.lastEnd = at;
        scan.lineEndsToLast = scanner.LineEnds();
    }
    scan.lineEnds = scanner.LineEnds();
    scan.to = scanner.State();
    return scan;
}

bool ScanHoldsFrom(const ChunkScan &scan, std::string_view bytes, QuoteState actual) {
    // Outside quotes the states differ only at a first byte that is a quote.
    return scan.from == actual ||
           (!bytes.empty() && bytes.front() != '"' && scan.from != QuoteState::kQuoted &&
            actual != QuoteState::kQuoted);
}

bool ScanRecord(std::string_view bytes, char delimiter, bool atEnd, ScannedRecord &record) {
    return RecordSplitter(bytes, delimiter, atEnd, record).Split();
}

bool InsideQuotesAt(std::string_view record, char delimiter, std::size_t offset,
                    std::size_t &quote) {
    QuoteScanner scanner(delimiter);
    const std::string_view before = record.substr(0, offset);
    for (std::size_t at = 0; at < before.size();) {
        const std::size_t recordEnd = scanner.ToRecordEnd(before.substr(at));
        if (recordEnd == std::string_view::npos) {
            break;
        }
        at += recordEnd;
    }
    if (scanner.State() != QuoteState::kQuoted) {
        return false;
    }
    quote = scanner.QuoteOffset();
    return true;
}

char DetectDelimiter(std::string_view line) {
    // Until the first of the three, the states are those of a scan with any of them.
    QuoteState state = QuoteState::kFieldStart;
    for (const char c : line) {
        if (state != QuoteState::kQuoted) {
            if (c == ';' || c == ',' || c == '\t') {
                return c;
            }
            if (IsLineEnd(c)) {
                break;
            }
        }
        if (!IsLineEnd(c)) {
            state = NextState(state, c, ';');
        }
    }
    return ';';
}

std::size_t FirstRecordEnd(std::string_view bytes) {
    return QuoteScanner(DetectDelimiter(bytes)).ToRecordEnd(bytes);
}

const char *ProblemText(RecordProblem problem) {
    switch (problem) {
        case RecordProblem::kNone:
            return "";
        case RecordProblem::kTextAfterQuote:
            return "carattere dopo le virgolette di chiusura di un campo";
        case RecordProblem::kQuoteInside:
            return "virgolette dentro un campo senza virgolette";
        case RecordProblem::kTooManyFields:
            return "la riga ha troppi campi";
        case RecordProblem::kUnterminated:
            return "virgolette non chiuse";
    }
    return "";
}

CsvReader::CsvReader(InputSource &input) : input_(input), buffer_(kBlockSize) {}

bool CsvReader::Fill() {
    if (eof_) {
        return false;
    }
    if (position_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
        end_ -= position_;
        position_ = 0;
    }
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2);  // a record longer than the block
    }
    const std::size_t got = Read(buffer_.data() + end_, buffer_.size() - end_);
    end_ += got;
    return got > 0;
}

std::size_t CsvReader::Read(char *into, std::size_t size) {
    const long got = input_.Read(into, size);
    if (got < 0) {
        throw CsvError(line_, std::string("errore di lettura: ") + std::strerror(errno));
    }
    eof_ = got == 0;
    return static_cast<std::size_t>(got);
}

std::size_t CsvReader::Take(char *into, std::size_t size) {
    std::size_t taken = std::min(size, end_ - position_);
    std::memcpy(into, buffer_.data() + position_, taken);
    position_ += taken;
    if (taken == 0 && !eof_) {
        taken = Read(into, size);
    }
    return taken;
}

bool CsvReader::ReadMore(std::size_t want) {
    if (buffer_.size() < want) {
        if (position_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
            end_ -= position_;
            position_ = 0;
        }
        buffer_.resize(want);
    }
    return Fill();
}

void CsvReader::SkipEmptyLines() {
    while (true) {
        if (position_ == end_ && !Fill()) {
            return;
        }
        const char c = buffer_[position_];
        if (c != '\n' && c != '\r') {
            return;
        }
        ++position_;
        if (c == '\r') {
            if (position_ == end_) {
                Fill();
            }
            if (position_ < end_ && buffer_[position_] == '\n') {
                ++position_;
            }
        }
        ++line_;
    }
}

void CsvReader::UseDelimiter(char delimiter) {
    while (end_ - position_ < 3 && Fill()) {
    }
    if (end_ - position_ >= 3 && std::memcmp(buffer_.data() + position_, "\xEF\xBB\xBF", 3) == 0) {
        position_ += 3;
        byteOrderMark_ = true;
    }
    SkipEmptyLines();
    delimiter_ = delimiter;
}

char CsvReader::DetectDelimiter() {
    UseDelimiter(';');
    // The whole first record in the buffer, then its delimiter.
    while (FirstRecordEnd(Pending()) == std::string_view::npos && !eof_) {
        if (end_ - position_ > kMaxRecordBytes) {
            throw CsvError(line_, "l'intestazione supera 1 MiB: non \u00E8 un elenco CSV");
        }
        Fill();
    }
    delimiter_ = tributello::batch::DetectDelimiter(Pending());
    return delimiter_;
}

bool CsvReader::Next(CsvRecord &record) {
    SkipEmptyLines();
    if (position_ == end_ && !Fill()) {
        return false;
    }
    while (!ScanRecord(Pending(), delimiter_, eof_, scanned_)) {
        if (end_ - position_ > kMaxRecordBytes) {
            throw CsvError(line_, kRecordTooLong);
        }
        Fill();
    }
    if (firstRecord_) {
        firstRecord_ = false;
        const std::string_view text = Pending().substr(0, scanned_.length);
        if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") {
            firstLineEnd_ = "\r\n";
        } else if (!text.empty() && text.back() == '\r') {
            firstLineEnd_ = "\r";
        }
    }
    record.line = line_;
    if (scanned_.problem != RecordProblem::kNone) {
        throw CsvError(line_ + scanned_.problemLineEnds, ProblemText(scanned_.problem));
    }
    record.fields.resize(scanned_.fields.size());
    for (std::size_t i = 0; i < scanned_.fields.size(); ++i) {
        record.fields[i].assign(scanned_.fields[i]);
    }
    position_ += scanned_.length;
    line_ += scanned_.lineEnds;
    return true;
}

}  // namespace tributello::batch
