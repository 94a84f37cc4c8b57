// SPDX-License-Identifier: EUPL-1.2
#include "csv.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "list_messages.h"

namespace tributello::batch {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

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

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
// Eight bytes read into a word: its first byte is its lowest, on every machine the tool is for.
static_assert(std::endian::native == std::endian::little);

// The top bit of each byte of `word` that equals the byte of `spread` (kOnes times it), and
// perhaps of a byte just above one that does (a borrow): the caller looks at the byte itself.
inline std::uint64_t Near(std::uint64_t word, std::uint64_t spread) {
    const std::uint64_t t = word ^ spread;
    return (t - kOnes) & ~t;
}

// The first `bytes` bytes of a word (1 to 8).
inline std::uint64_t FirstBytes(std::size_t bytes) {
    return ~std::uint64_t{0} >> (64 - 8 * bytes);
}

// Splits one record into fields by the rule of QuoteScanner in one pass over its bytes, which
// also tells whether they are ASCII and hold control characters. Outside quotes it goes eight
// bytes at a time: each word's delimiters, line ends and quotes found at once, then taken in
// order; quoted text is jumped over with memchr.
class RecordSplitter {
public:
    RecordSplitter(std::string_view bytes, char delimiter, bool atEnd, ScannedRecord &record)
        : record_(record),
          begin_(bytes.data()),
          end_(bytes.data() + bytes.size()),
          at_(begin_),
          delimiter_(delimiter),
          delimiters_(kOnes * static_cast<unsigned char>(delimiter)),
          tabs_(delimiter == '\t'),
          atEnd_(atEnd) {}

    // False when the record reaches the end of the bytes and more input may follow.
    bool Split();

private:
    enum class Next { kField, kDone, kIncomplete };

    // The common path in one piece, as if written in one function.
    [[gnu::always_inline]] Next QuotedField(bool keep);
    [[gnu::always_inline]] Next UnquotedFields();
    [[gnu::always_inline]] Next AfterField();
    [[gnu::always_inline]] Next InputEnds();
    [[gnu::always_inline]] bool Keep(const char *field);
    [[gnu::noinline]] void TextAfterQuote(std::string_view &field);
    [[gnu::noinline]] void MakeUnquotedRoom();
    [[gnu::noinline]] void NoteProblem(RecordProblem problem, const char *where, int lineEnds);
    bool StopsField(const char *c) const { return *c == delimiter_ || IsLineEnd(*c); }
    // The fields' bytes looked at for their kind: the bytes of `word` that `mask` keeps (their
    // borrows run upwards only, from bytes that are controls themselves), or a run of bytes.
    static void LookAtWord(std::uint64_t word, std::uint64_t mask, std::uint64_t &high,
                           std::uint64_t &low) {
        high |= word & mask;
        low |= ((word - 0x20 * kOnes) | ((word & ~kHighs) + kOnes)) & ~word & mask;
    }
    // A word of unquoted fields, their delimiters left out where they are tabs: spaces in their
    // place, so that no borrow runs from them either.
    void LookAtFields(std::uint64_t word, std::uint64_t mask, std::uint64_t &high,
                      std::uint64_t &low) const {
        if (tabs_) {
            // Exactly the bytes equal to the delimiter: a zero byte of `t` alone keeps its top
            // bit clear below.
            const std::uint64_t t = word ^ delimiters_;
            const std::uint64_t tabs = ~(((t & ~kHighs) + ~kHighs) | t | ~kHighs) & kHighs;
            const std::uint64_t bytes = (tabs >> 7) * 0xFF;
            word = (word & ~bytes) | (bytes & (kOnes * ' '));
        }
        LookAtWord(word, mask, high, low);
    }
    void LookAtRun(const char *from, const char *to);

    ScannedRecord &record_;
    const char *const begin_;
    const char *const end_;
    const char *at_;
    const char delimiter_;
    const std::uint64_t delimiters_;
    const bool tabs_;  // the delimiter is a control character
    const bool atEnd_;
    bool unquotedReady_ = false;
    std::uint64_t high_ = 0, low_ = 0;
};

void RecordSplitter::LookAtRun(const char *from, const char *to) {
    for (; to - from >= 8; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, from, 8);
        LookAtWord(word, ~std::uint64_t{0}, high_, low_);
    }
    if (to > from) {
        std::uint64_t word = 0;
        std::memcpy(&word, from, to - from);
        LookAtWord(word, FirstBytes(to - from), high_, low_);
    }
}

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

// Whether the field that begins at `field` is kept: beyond kMaxFields it is not, a problem.
inline bool RecordSplitter::Keep(const char *field) {
    if (record_.fields.size() < kMaxFields) {
        return true;
    }
    NoteProblem(RecordProblem::kTooManyFields, field, record_.lineEnds);
    return false;
}

bool RecordSplitter::Split() {
    record_.fields.clear();
    record_.unquoted.clear();
    record_.lineEnds = 0;
    record_.quoted = false;
    record_.problem = RecordProblem::kNone;
    record_.problemOffset = 0;
    record_.problemLineEnds = 0;
    Next next;
    do {
        next = at_ < end_ && *at_ == '"' ? QuotedField(Keep(at_)) : UnquotedFields();
    } while (next == Next::kField);
    record_.ascii = (high_ & kHighs) == 0;
    record_.controls = (low_ & kHighs) != 0;
    return next == Next::kDone;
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
    if (!record_.quoted) {
        record_.quoted = true;
        record_.firstQuoted = record_.fields.size();
    }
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
            record_.lineEnds += CountLineEndsFast(text, end_);
            LookAtRun(content, end_);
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
        // A CR just before the quote counts: no LF follows it.
        record_.lineEnds += CountLineEndsFast(text, closing);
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
        LookAtRun(content, closing);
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
    LookAtRun(rest, at_);
    MakeUnquotedRoom();
    const std::size_t start = record_.unquoted.size();
    record_.unquoted.append(field);
    record_.unquoted.append(rest, at_);
    field = std::string_view(record_.unquoted).substr(start);
}

// Fields without quotes from at_, up to the record's end or to a field that begins with a quote
// (kField, at_ on its quote). A quote inside a field is a problem, kept as an ordinary byte.
inline RecordSplitter::Next RecordSplitter::UnquotedFields() {
    constexpr std::uint64_t kFeeds = kOnes * '\n', kReturns = kOnes * '\r', kQuotes = kOnes * '"';
    // The members in locals: the fields' stores could otherwise change them for the compiler.
    const char *const end = end_;
    const char delimiter = delimiter_;
    const std::uint64_t delimiters = delimiters_;
    std::vector<std::string_view> &fields = record_.fields;
    std::uint64_t high = 0, low = 0;
    const auto look = [&](std::uint64_t word, std::uint64_t mask) {
        LookAtFields(word, mask, high, low);
        high_ |= high;
        low_ |= low;
    };
    const char *field = at_;
    bool keep = Keep(field);
    for (const char *c = at_;; c += 8) {
        const std::size_t left = end - c;
        std::uint64_t word = 0, mask = ~std::uint64_t{0};
        if (left >= 8) {
            std::memcpy(&word, c, 8);
        } else if (left > 0) {
            std::memcpy(&word, c, left);
            mask = FirstBytes(left);
        } else {
            mask = 0;
        }
        std::uint64_t stops = (Near(word, delimiters) | Near(word, kFeeds) | Near(word, kReturns) |
                               Near(word, kQuotes)) &
                              mask & kHighs;
        for (; stops != 0; stops &= stops - 1) {
            const char *const stop = c + (std::countr_zero(stops) >> 3);
            const char byte = *stop;
            if (byte == delimiter) {
                if (keep) {
                    fields.emplace_back(field, stop - field);
                }
                field = stop + 1;
                if (field < end && *field == '"') {
                    look(word, FirstBytes(field - c));
                    at_ = field;
                    return Next::kField;
                }
                keep = Keep(field);
            } else if (byte == '"') {
                NoteProblem(RecordProblem::kQuoteInside, stop, record_.lineEnds);
            } else if (IsLineEnd(byte)) {
                look(word, stop > c ? FirstBytes(stop - c) : 0);
                if (keep) {
                    fields.emplace_back(field, stop - field);
                }
                at_ = stop;
                return AfterField();
            }
        }
        if (left <= 8) {
            look(word, mask);
            if (keep) {
                fields.emplace_back(field, end - field);
            }
            at_ = end;
            return InputEnds();
        }
        LookAtFields(word, mask, high, low);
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
    // With quotes: from quote to quote, the bytes between them jumped over (memchr). Only a
    // quote changes whether a line end is outside quotes; the byte before it tells whether it
    // stands at a field's start. The quoted runs are kept, to find the last line end outside
    // them from the end.
    scan.lineEnds = CountLineEndsFast(begin, end);
    struct Run {
        std::size_t open;   // the opening quote; kBefore for quotes open before the bytes
        std::size_t close;  // the closing quote; the size of the bytes while they stay open
    };
    constexpr std::size_t kBefore = std::string_view::npos;
    const std::size_t size = bytes.size();
    thread_local std::vector<Run> runs;
    runs.clear();
    QuoteState state = from;
    std::size_t at = 0;  // `state` holds before bytes[at]
    if (state == QuoteState::kQuoted) {
        runs.push_back({kBefore, size});
    }
    while (at < size) {
        const auto *found = static_cast<const char *>(std::memchr(begin + at, '"', size - at));
        if (state == QuoteState::kQuoted) {
            if (found == nullptr) {
                break;
            }
            const std::size_t quote = found - begin;
            if (quote + 1 < size && bytes[quote + 1] == '"') {
                at = quote + 2;  // a doubled quote
                continue;
            }
            runs.back().close = quote;
            state = QuoteState::kQuoteInQuoted;
            at = quote + 1;
            continue;
        }
        const auto settled = [&](char c) {
            return IsLineEnd(c) || c == delimiter ? QuoteState::kFieldStart : QuoteState::kUnquoted;
        };
        if (found == nullptr) {
            state = settled(end[-1]);
            break;
        }
        const std::size_t quote = found - begin;
        if (quote > at) {
            state = settled(bytes[quote - 1]);
        }
        at = quote + 1;
        if (state == QuoteState::kUnquoted) {
            continue;  // a quote inside a field: an ordinary byte here
        }
        // At a field's start a quote opens quotes. Just after a closing quote (only where the
        // bytes begin: elsewhere the byte after one is looked at above) it is a doubled one,
        // and the quotes open before the bytes go on.
        runs.push_back({state == QuoteState::kQuoteInQuoted ? kBefore : quote, size});
        state = QuoteState::kQuoted;
    }
    scan.to = state;
    // The last line end outside the quoted runs, looked for from the end.
    std::size_t outside = size;  // the end of the bytes outside quotes being looked at
    for (std::size_t r = runs.size();; --r) {
        const std::size_t start = r == 0 ? 0 : std::min(runs[r - 1].close + 1, size);
        for (std::size_t b = outside; b > start; --b) {
            if (IsLineEnd(bytes[b - 1])) {
                scan.lastEnd = b;
                scan.lineEndsToLast = scan.lineEnds - CountLineEndsFast(begin + b, end);
                return scan;
            }
        }
        if (r == 0 || runs[r - 1].open == kBefore) {
            break;
        }
        outside = runs[r - 1].open;
    }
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
