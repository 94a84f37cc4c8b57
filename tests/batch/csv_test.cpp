// SPDX-License-Identifier: EUPL-1.2
// Where records end: the fast scan of chunks, the scanner of records, the header's rule and the
// cutting of chunks into blocks, each against a plain byte-by-byte loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
#include "pipeline.h"

namespace tributello::batch {
namespace {

constexpr auto kNone = std::string_view::npos;
constexpr QuoteState kStates[] = {QuoteState::kFieldStart, QuoteState::kUnquoted,
                                  QuoteState::kQuoted, QuoteState::kQuoteInQuoted};

// The rule of where records end, written as plainly as it can be: one byte after the other.
struct Reference {
    std::vector<std::size_t> ends;  // just after each record end
    std::vector<long> lineEndsTo;   // the line ends up to each of them
    long lineEnds = 0;
    QuoteState state;
};

Reference ByteByByte(std::string_view bytes, char delimiter, QuoteState state) {
    Reference r;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            ++r.lineEnds;
            if (state != QuoteState::kQuoted) {
                state = QuoteState::kFieldStart;
                r.ends.push_back(i + 1);
                r.lineEndsTo.push_back(r.lineEnds);
            }
        } else if (state == QuoteState::kQuoted) {
            if (c == '"') {
                state = QuoteState::kQuoteInQuoted;
            }
        } else if (c == '"' &&
                   (state == QuoteState::kFieldStart || state == QuoteState::kQuoteInQuoted)) {
            state = QuoteState::kQuoted;
        } else {
            state = c == delimiter ? QuoteState::kFieldStart : QuoteState::kUnquoted;
        }
    }
    r.state = state;
    return r;
}

void ExpectSame(const ChunkScan &scan, const Reference &r, std::string_view bytes) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(scan.lastEnd, r.ends.empty() ? kNone : r.ends.back());
    EXPECT_EQ(scan.lineEnds, r.lineEnds);
    EXPECT_EQ(scan.lineEndsToLast, r.lineEndsTo.empty() ? 0 : r.lineEndsTo.back());
    EXPECT_EQ(scan.to, r.state);
    EXPECT_EQ(scan.quoteFree, bytes.find('"') == kNone);
}

// Every check of one run of bytes: the chunk scan from each state, the speculation from outside
// quotes where it claims to hold, the scanner's record ends, and the splitter's records.
void CheckAgainstByteLoop(std::string_view bytes, char delimiter) {
    const ChunkScan guess = ScanChunk(bytes, delimiter, QuoteState::kUnquoted);
    for (const QuoteState from : kStates) {
        const Reference r = ByteByByte(bytes, delimiter, from);
        ExpectSame(ScanChunk(bytes, delimiter, from), r, bytes);
        if (ScanHoldsFrom(guess, bytes, from)) {
            ChunkScan held = guess;
            held.from = from;
            ExpectSame(held, r, bytes);
        }
    }
    const Reference r = ByteByByte(bytes, delimiter, QuoteState::kFieldStart);
    QuoteScanner scanner(delimiter);
    std::vector<std::size_t> ends;
    for (std::size_t at = 0, end; (end = scanner.ToRecordEnd(bytes.substr(at))) != kNone;) {
        at += end;
        ends.push_back(at);
    }
    EXPECT_EQ(ends, r.ends) << testing::PrintToString(std::string(bytes));
    EXPECT_EQ(scanner.LineEnds(), r.lineEnds);
    std::size_t start = 0;
    ScannedRecord record;
    for (std::size_t i = 0; i < r.ends.size(); ++i) {
        ASSERT_TRUE(ScanRecord(bytes.substr(start, r.ends[i] - start), delimiter, true, record));
        EXPECT_EQ(record.length, r.ends[i] - start) << testing::PrintToString(std::string(bytes));
        EXPECT_EQ(record.lineEnds, r.lineEndsTo[i] - (i == 0 ? 0 : r.lineEndsTo[i - 1]));
        start = r.ends[i];
    }
}

std::string RandomBytes(std::mt19937 &random, std::string_view alphabet, std::size_t most) {
    std::string bytes(random() % (most + 1), ' ');
    for (char &c : bytes) {
        c = alphabet[random() % alphabet.size()];
    }
    return bytes;
}

TEST(Csv, ChunkScanAgreesWithTheByteLoop) {
    const char *const edges[] = {
        "",
        "\n",
        "\r",
        "\r\n",
        "\n\r",
        "\r\r\n\n",
        ";",
        "\"",
        "\"\"",
        "\"\"\"",
        "a;b\n",
        "\"a\nb\";c\r\n",
        "\"a\"\"b\"\n",
        "\"a\"b\nc",
        "a\"b\nc",
        "\"\";\"\"\r",
        "x;\"y\r\nz\"\r",
        "\";\n\"\"\n\"\n",
        "a,\"b\nc\",d\n",
        "\"a\"\"\n\"\n",
    };
    for (const char *edge : edges) {
        CheckAgainstByteLoop(edge, ';');
        CheckAgainstByteLoop(edge, ',');
    }
    // Line ends at every offset modulo 8, in runs long enough for the eight-byte words.
    for (const char *end : {"\n", "\r", "\r\n"}) {
        for (std::size_t offset = 0; offset < 24; ++offset) {
            std::string bytes(offset, 'x');
            for (int i = 0; i < 5; ++i) {
                bytes += end + std::string(offset + i, ';');
            }
            CheckAgainstByteLoop(bytes, ';');
            CheckAgainstByteLoop("\"" + bytes + "\"\n" + bytes, ';');
        }
    }
    // Random bytes, with and without quotes (the fast path and the byte loop).
    std::mt19937 random(14);
    for (int i = 0; i < 20000; ++i) {
        const bool quotes = i % 2 == 0;
        const std::string bytes =
            RandomBytes(random, quotes ? "ab;,\"\"\n\r" : "abcd;,\n\r", i % 10 == 0 ? 600 : 60);
        CheckAgainstByteLoop(bytes, i % 3 == 0 ? ',' : ';');
    }
}

// A record split as plainly as it can be, one byte after the other, by the same rule: its
// fields (all of them, those past kMaxFields too), its first problem and the kind of the
// fields' bytes as they stand in the record.
struct PlainRecord {
    std::vector<std::string> fields;
    std::size_t length = 0;
    int lineEnds = 0;
    bool quoted = false;
    bool ascii = true;
    bool controls = false;
    RecordProblem problem = RecordProblem::kNone;
    std::size_t problemOffset = 0;
    int problemLineEnds = 0;
};

PlainRecord SplitByteByByte(std::string_view bytes, char delimiter) {
    PlainRecord r;
    const std::size_t n = bytes.size();
    auto note = [&](RecordProblem problem, std::size_t at, int lineEnds) {
        if (r.problem == RecordProblem::kNone) {
            r.problem = problem;
            r.problemOffset = at;
            r.problemLineEnds = lineEnds;
        }
    };
    auto look = [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        r.ascii = r.ascii && byte < 0x80;
        r.controls = r.controls || byte < 0x20 || byte == 0x7F;
    };
    auto stops = [&](char c) { return c == delimiter || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    while (true) {
        if (r.fields.size() >= kMaxFields) {
            note(RecordProblem::kTooManyFields, i, r.lineEnds);
        }
        std::string field;
        if (i < n && bytes[i] == '"') {
            r.quoted = true;
            const std::size_t quote = i;
            const int quoteLineEnds = r.lineEnds;
            for (++i;; ++i) {
                if (i == n) {
                    // The input ends inside quotes: the field is all that follows the quote.
                    r.problem = RecordProblem::kNone;
                    note(RecordProblem::kUnterminated, quote, quoteLineEnds);
                    r.fields.emplace_back(bytes.substr(quote + 1));
                    r.length = n;
                    return r;
                }
                const char c = bytes[i];
                if (c == '"') {
                    if (i + 1 < n && bytes[i + 1] == '"') {
                        look(c);
                        look(c);
                        field += c;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                r.lineEnds += c == '\n' || (c == '\r' && (i + 1 == n || bytes[i + 1] != '\n'));
                look(c);
                field += c;
            }
            if (i < n && !stops(bytes[i])) {
                note(RecordProblem::kTextAfterQuote, i, r.lineEnds);
                for (; i < n && !stops(bytes[i]); ++i) {
                    look(bytes[i]);
                    field += bytes[i];
                }
            }
        } else {
            for (; i < n && !stops(bytes[i]); ++i) {
                if (bytes[i] == '"') {
                    note(RecordProblem::kQuoteInside, i, r.lineEnds);
                }
                look(bytes[i]);
                field += bytes[i];
            }
        }
        r.fields.push_back(field);
        if (i == n) {
            r.length = n;
            return r;
        }
        if (bytes[i] == delimiter) {
            ++i;
            continue;
        }
        ++r.lineEnds;
        i += bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n';
        r.length = i + 1;
        return r;
    }
}

// The splitter against the byte loop: every record of `bytes`, the last one ended by the input.
void CheckSplitAgainstByteLoop(std::string_view bytes, char delimiter) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    ScannedRecord record;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::string_view rest = bytes.substr(at);
        const PlainRecord r = SplitByteByByte(rest, delimiter);
        ASSERT_TRUE(ScanRecord(rest, delimiter, true, record));
        ASSERT_EQ(record.length, r.length);
        const std::size_t kept = std::min(r.fields.size(), kMaxFields);
        EXPECT_EQ(std::vector<std::string>(record.fields.begin(), record.fields.end()),
                  std::vector<std::string>(r.fields.begin(), r.fields.begin() + kept));
        EXPECT_EQ(record.lineEnds, r.lineEnds);
        EXPECT_EQ(record.quoted, r.quoted);
        EXPECT_EQ(record.ascii, r.ascii);
        EXPECT_EQ(record.controls, r.controls);
        EXPECT_EQ(record.problem, r.problem);
        if (r.problem != RecordProblem::kNone) {
            EXPECT_EQ(record.problemOffset, r.problemOffset);
            EXPECT_EQ(record.problemLineEnds, r.problemLineEnds);
        }
        // Cut before its end (anywhere in a short one), the record is incomplete while more
        // input may follow.
        for (std::size_t cut = r.length < 40 ? 0 : at % r.length; cut < r.length; ++cut) {
            EXPECT_FALSE(ScanRecord(rest.substr(0, cut), delimiter, false, record)) << cut;
        }
        at += r.length;
    }
}

TEST(Csv, SplitAgreesWithTheByteLoop) {
    std::mt19937 random(16);
    // Delimiters, quotes, line ends, tabs and other controls, bytes outside ASCII, at every
    // offset modulo 8 of the words.
    const std::string_view alphabet = "ab;;,\t\"\"\n\r\x01\x7F\xC3\xA9\x80 ";
    for (int i = 0; i < 20000; ++i) {
        const std::string bytes = RandomBytes(random, alphabet, i % 10 == 0 ? 300 : 40);
        CheckSplitAgainstByteLoop(bytes, i % 3 == 0 ? '\t' : i % 3 == 1 ? ',' : ';');
    }
    // Plain rows, with a quoted field or a problem here and there.
    for (int i = 0; i < 2000; ++i) {
        std::string bytes;
        for (int row = 0; row < 5; ++row) {
            for (int f = 0; f < 10; ++f) {
                std::string field = RandomBytes(random, "abcdefgh0123,.", 12);
                if (random() % 7 == 0) {
                    field = "\"" + field + (random() % 2 ? "\n" : "\"\"") + "x\"";
                }
                if (random() % 50 == 0) {
                    field.insert(random() % (field.size() + 1), 1, '"');
                }
                bytes += (f == 0 ? "" : ";") + field;
            }
            bytes += random() % 3 == 0 ? "\r\n" : "\n";
        }
        CheckSplitAgainstByteLoop(bytes, ';');
    }
    // Past the most fields kept: the first field left out is the problem.
    std::string many;
    for (std::size_t f = 0; f < kMaxFields + 3; ++f) {
        many += f == 0 ? "a" : f == 7 ? ";\"q\nq\"" : ";a";
    }
    CheckSplitAgainstByteLoop(many + "\"\n", ';');
}

TEST(Csv, TheHeaderByTheSameRule) {
    struct Case {
        const char *bytes;
        char delimiter;
        std::size_t end;  // of the first record
    };
    const Case cases[] = {
        {"a;b\nc", ';', 4},
        {"a,b;c\r\nd", ',', 7},
        {"a\tb,c\n", '\t', 6},
        {"\"a,b\";c\n", ';', 8},
        {"\"a\nb\",c\n", ',', 8},
        // A quote inside a field opens nothing: the line ends the record.
        {"no\"me,co,gnome\nA,B\n", ',', 15},
        {"no\"me;x\nA\"\n", ';', 8},
        {"a\"b\n\"c,d\n", ';', 4},
        {"\"a\"b,c\n", ',', 7},
        {"abc", ';', kNone},
        {"\"abc\nd", ';', kNone},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DetectDelimiter(c.bytes), c.delimiter) << c.bytes;
        EXPECT_EQ(FirstRecordEnd(c.bytes), c.end) << c.bytes;
    }
    std::size_t quote = 0;
    EXPECT_TRUE(InsideQuotesAt("a;\"b\nc;d", ';', 7, quote));
    EXPECT_EQ(quote, 2u);
    EXPECT_FALSE(InsideQuotesAt("a;b\"c;d", ';', 6, quote));
    EXPECT_FALSE(InsideQuotesAt("a;\"b\"\"\";d", ';', 8, quote));
}

// Cuts `input` (after a header ending on line 1) into chunks of the given sizes, a CR taking
// the byte after it along as the reader does, and gives the blocks the cutter makes of them.
struct CutBlock {
    long firstLine;
    long overlongLine;
    std::string bytes;
    bool error;
};

std::vector<CutBlock> CutInto(const std::string &input, std::mt19937 &random, std::size_t largest) {
    BlockCutter cutter(';', 2);
    std::vector<CutBlock> blocks;
    Block block;
    auto keep = [&] {
        blocks.push_back({block.firstLine, block.overlongLine, std::string(block.Bytes()),
                          block.readError.has_value()});
    };
    for (std::size_t at = 0; at < input.size() && !cutter.Done();) {
        std::size_t size = std::min<std::size_t>(1 + random() % largest, input.size() - at);
        while (at + size < input.size() && input[at + size - 1] == '\r') {
            ++size;
        }
        block.buffer.assign(Block::kHeadroom, '\0');
        block.buffer.insert(block.buffer.end(), input.begin() + at, input.begin() + at + size);
        block.begin = Block::kHeadroom;
        block.end = block.buffer.size();
        block.overlongLine = 0;
        block.firstLine = 0;
        block.scan = ScanChunk(block.Bytes(), ';', QuoteState::kUnquoted);
        if (cutter.Cut(block)) {
            keep();
        }
        at += size;
    }
    if (cutter.Finish(block)) {
        keep();
    }
    return blocks;
}

TEST(Csv, BlocksHoldEveryRecordOnceWhateverTheChunks) {
    std::mt19937 random(15);
    for (int round = 0; round < 300; ++round) {
        // Records with quoted line ends and quotes, some longer than the room before a chunk.
        std::string input;
        const int records = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < records; ++i) {
            const std::size_t longest = i % 17 == 0 ? 40000 : 40;
            input += RandomBytes(random, "ab;;\"\n\r", longest);
            input += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
        }
        const std::vector<CutBlock> blocks =
            CutInto(input, random, round % 2 == 0 ? 64 : ChunkReader::kChunkBytes);
        std::string joined;
        long line = 2;
        const Reference r = ByteByByte(input, ';', QuoteState::kFieldStart);
        for (const CutBlock &block : blocks) {
            ASSERT_FALSE(block.error);
            EXPECT_EQ(block.overlongLine, 0);
            EXPECT_EQ(block.firstLine, line);
            joined += block.bytes;
            const auto end = std::find(r.ends.begin(), r.ends.end(), joined.size());
            if (end != r.ends.end()) {
                line = 2 + r.lineEndsTo[end - r.ends.begin()];
            } else {
                EXPECT_EQ(joined.size(), input.size()) << "a block that ends inside a record";
            }
        }
        EXPECT_EQ(joined, input);
    }
    // A record over the limit is left out wherever the chunks fall, and its line named.
    const std::string row = "a;b;c\n";
    const std::string input = row + row + "x;" + std::string(kMaxRecordBytes, 'y') + "\n" + row;
    for (std::size_t largest : {std::size_t{1000}, ChunkReader::kChunkBytes}) {
        std::string joined;
        long overlong = 0;
        for (const CutBlock &block : CutInto(input, random, largest)) {
            if (block.overlongLine != 0) {
                overlong = block.overlongLine;
                EXPECT_EQ(block.firstLine, 5);
            }
            joined += block.bytes;
        }
        EXPECT_EQ(overlong, 4);
        EXPECT_EQ(joined, row + row + row);
    }
    // Inside quotes at the limit: the run ends at the line of the quote.
    const std::vector<CutBlock> open =
        CutInto(row + "x;\"\n" + std::string(kMaxRecordBytes, 'y') + "\"\n" + row, random,
                ChunkReader::kChunkBytes);
    ASSERT_FALSE(open.empty());
    EXPECT_TRUE(open.back().error);
}

TEST(Csv, RecordsAcrossLineEnds) {
    struct Case {
        const char *bytes;
        std::vector<std::string> fields;
        int lineEnds;
        RecordProblem problem;
    };
    const Case cases[] = {
        {"a;b\n", {"a", "b"}, 1, RecordProblem::kNone},
        {"a;b\r\nc", {"a", "b"}, 1, RecordProblem::kNone},
        {"a;b\rc", {"a", "b"}, 1, RecordProblem::kNone},
        {"\"a\r\rb\";\"c\"\"d\"\r", {"a\r\rb", "c\"d"}, 3, RecordProblem::kNone},
        {"\"a\"b;c\n", {"ab", "c"}, 1, RecordProblem::kTextAfterQuote},
        {"a\"b;c\n", {"a\"b", "c"}, 1, RecordProblem::kQuoteInside},
        {"a;\"b\nc", {"a", "b\nc"}, 1, RecordProblem::kUnterminated},
        {";;\n", {"", "", ""}, 1, RecordProblem::kNone},
    };
    for (const Case &c : cases) {
        ScannedRecord record;
        ASSERT_TRUE(ScanRecord(c.bytes, ';', true, record)) << c.bytes;
        EXPECT_EQ(std::vector<std::string>(record.fields.begin(), record.fields.end()), c.fields)
            << c.bytes;
        EXPECT_EQ(record.lineEnds, c.lineEnds) << c.bytes;
        EXPECT_EQ(record.problem, c.problem) << c.bytes;
    }
    // Incomplete until the input says it ends: a CR may be followed by an LF, a quote by a quote.
    ScannedRecord record;
    for (const char *partial : {"a;b", "a;b\r", "a;\"b\"", "a;\"b\n"}) {
        EXPECT_FALSE(ScanRecord(partial, ';', false, record)) << partial;
    }
    const ChunkScan lines = ScanChunk("a\nb\r\nc\rd", ';', QuoteState::kFieldStart);
    EXPECT_EQ(lines.lastEnd, 7u);
    EXPECT_EQ(lines.lineEndsToLast, 3);
    const ChunkScan quoted = ScanChunk("a\n\"b\nc", ';', QuoteState::kFieldStart);
    EXPECT_EQ(quoted.lastEnd, 2u);
    EXPECT_EQ(quoted.lineEndsToLast, 1);
    EXPECT_EQ(DetectDelimiter("\"a,b\";c,d"), ';');
    EXPECT_EQ(DetectDelimiter("\"a;b\"\tc;d"), '\t');
}

}  // namespace
}  // namespace tributello::batch
