// SPDX-License-Identifier: EUPL-1.2
#include "csv.h"

#include <array>
#include <bit>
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
        count += std::popcount(zeros);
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

// Makes room in `unquoted` for `most` bytes, so that it never moves while views into it exist.
void ReserveUnquoted(ScannedRecord &record, std::size_t most) {
    if (record.unquoted.capacity() < most) {
        record.unquoted.reserve(most);
    }
}

void NoteProblem(ScannedRecord &record, RecordProblem problem, std::size_t offset, int lineEnds) {
    if (record.problem == RecordProblem::kNone) {
        record.problem = problem;
        record.problemOffset = offset;
        record.problemLineEnds = lineEnds;
    }
}

// The end of the first record of `bytes`, whatever its delimiter: the first line end outside
// quotes; npos when the bytes end first.
std::size_t FirstRecordEnd(std::string_view bytes) {
    bool inQuotes = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && (c == '\n' || c == '\r')) {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

bool ScanRecord(std::string_view bytes, char delimiter, bool atEnd, ScannedRecord &r) {
    r.fields.clear();
    r.unquoted.clear();
    r.lineEnds = 0;
    r.quoted = false;
    r.problem = RecordProblem::kNone;
    r.problemOffset = 0;
    r.problemLineEnds = 0;
    // The views into `unquoted` must not move: room for the whole of `bytes` is made the first
    // time it is needed, before any view into it exists.
    bool unquotedReady = false;
    auto unquotedRoom = [&] {
        if (!unquotedReady) {
            ReserveUnquoted(r, 2 * bytes.size());  // a field may be copied twice
            unquotedReady = true;
        }
    };

    const std::array<bool, 256> &stops = StopTable(delimiter);
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    const char *s = begin;
    while (true) {
        const bool keep = r.fields.size() < kMaxFields;
        if (!keep) {
            NoteProblem(r, RecordProblem::kTooManyFields, s - begin, r.lineEnds);
        }
        if (s < end && *s == '"') {
            r.quoted = true;
            const char *const quote = s;
            const int quoteLineEnds = r.lineEnds;
            const char *q = s + 1;
            const char *const content = q;
            std::size_t unquotedStart = std::string::npos;
            while (true) {
                const auto *closing = static_cast<const char *>(std::memchr(q, '"', end - q));
                if (closing == nullptr) {
                    if (!atEnd) {
                        return false;
                    }
                    r.lineEnds += CountLineEnds(q, end, -1);
                    NoteProblem(r, RecordProblem::kUnterminated, quote - begin, quoteLineEnds);
                    r.problem = RecordProblem::kUnterminated;  // it outweighs any other
                    r.problemOffset = quote - begin;
                    r.problemLineEnds = quoteLineEnds;
                    if (keep) {
                        r.fields.emplace_back(content, end - content);
                    }
                    r.length = bytes.size();
                    return true;
                }
                if (closing + 1 == end && !atEnd) {
                    return false;  // a doubled quote may go on in what follows
                }
                r.lineEnds += CountLineEnds(q, closing, '"');
                if (closing + 1 < end && closing[1] == '"') {
                    // A doubled quote: the text so far and one quote go to `unquoted`.
                    unquotedRoom();
                    if (unquotedStart == std::string::npos) {
                        unquotedStart = r.unquoted.size();
                    }
                    r.unquoted.append(q, closing + 1);
                    q = closing + 2;
                    continue;
                }
                std::string_view field;
                if (unquotedStart == std::string::npos) {
                    field = {content, static_cast<std::size_t>(closing - content)};
                } else {
                    r.unquoted.append(q, closing);
                    field = std::string_view(r.unquoted).substr(unquotedStart);
                }
                s = closing + 1;
                if (s < end && *s != delimiter && *s != '\n' && *s != '\r') {
                    // Text after the closing quote: kept, as if it were part of the field.
                    NoteProblem(r, RecordProblem::kTextAfterQuote, s - begin, r.lineEnds);
                    const char *rest = s;
                    while (s < end && *s != delimiter && *s != '\n' && *s != '\r') {
                        ++s;
                    }
                    unquotedRoom();
                    const std::size_t start = r.unquoted.size();
                    r.unquoted.append(field);
                    r.unquoted.append(rest, s);
                    field = std::string_view(r.unquoted).substr(start);
                }
                if (keep) {
                    r.fields.push_back(field);
                }
                break;
            }
        } else {
            const char *const start = s;
            while (s < end) {
                const auto c = static_cast<unsigned char>(*s);
                if (stops[c]) {
                    if (c != '"') {
                        break;
                    }
                    NoteProblem(r, RecordProblem::kQuoteInside, s - begin, r.lineEnds);
                }
                ++s;
            }
            if (keep) {
                r.fields.emplace_back(start, s - start);
            }
        }

        if (s == end) {
            if (!atEnd) {
                return false;
            }
            r.length = bytes.size();
            return true;
        }
        if (*s == delimiter) {
            ++s;
            continue;
        }
        ++r.lineEnds;
        if (*s == '\r') {
            if (s + 1 == end) {
                if (!atEnd) {
                    return false;  // an LF may follow
                }
                r.length = bytes.size();
                return true;
            }
            if (s[1] == '\n') {
                ++s;
            }
        }
        r.length = s + 1 - begin;
        return true;
    }
}

std::size_t CompleteRecords(std::string_view bytes, char delimiter, long &lineEnds) {
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    lineEnds = 0;
    if (std::memchr(begin, '"', bytes.size()) == nullptr) {
        // Without quotes every line end ends a record: the last LF, or a later lone CR that is
        // not the last byte (an LF may follow it).
        std::size_t cut = 0;
        for (const char *c = end; c > begin; --c) {
            if (c[-1] == '\n') {
                cut = c - begin;
                break;
            }
            if (c[-1] == '\r' && c != end) {
                cut = c - begin;
                break;
            }
        }
        // The loop above runs back over the last line only: short.
        lineEnds = CountLineEndsFast(begin, begin + cut);
        return cut;
    }
    ScannedRecord record;
    std::size_t done = 0;
    while (done < bytes.size() && ScanRecord(bytes.substr(done), delimiter, false, record)) {
        done += record.length;
        lineEnds += record.lineEnds;
    }
    return done;
}

bool InsideQuotesAt(std::string_view record, char delimiter, std::size_t offset,
                    std::size_t &quote) {
    bool atFieldStart = true, inQuotes = false;
    for (std::size_t i = 0; i < offset && i < record.size(); ++i) {
        const char c = record[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < record.size() && record[i + 1] == '"') {
                    ++i;
                } else {
                    inQuotes = false;
                }
            }
        } else if (c == '"' && atFieldStart) {
            inQuotes = true;
            quote = i;
            atFieldStart = false;
        } else {
            atFieldStart = c == delimiter || c == '\n' || c == '\r';
        }
    }
    return inQuotes;
}

char DetectDelimiter(std::string_view line) {
    bool inQuotes = false;
    for (const char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (c == ';' || c == ',' || c == '\t') {
                return c;
            }
            if (c == '\n' || c == '\r') {
                break;
            }
        }
    }
    return ';';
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

CsvReader::CsvReader(std::FILE *input) : input_(input), buffer_(kBlockSize) {}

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
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, input_);
    end_ += got;
    if (got == 0) {
        if (std::ferror(input_)) {
            throw CsvError(line_, std::string("errore di lettura: ") + std::strerror(errno));
        }
        eof_ = true;
        return false;
    }
    return true;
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
