// SPDX-License-Identifier: EUPL-1.2
// The first and last stages of the batch tool's pipeline: the input read in chunks and cut
// into blocks of whole records, and the blocks' outcomes written in input order; between them
// the row stage (rows.h), run by one job or by many in parallel.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "csv.h"
#include "rows.h"

namespace tributello::batch {

// One piece of the input and what became of it: first a chunk of the bytes as read, then the
// whole records the cutter made of it, then their outcome.
struct Block {
    // Room before a chunk for the start of a record begun in the chunk before.
    static constexpr std::size_t kHeadroom = 16 << 10;

    std::vector<char> buffer;
    std::size_t begin = 0, end = 0;        // the chunk, then the records: buffer[begin, end)
    ChunkScan scan;                        // of the chunk, as if it began outside quotes
    long firstLine = 0;                    // the line the first record begins on
    long overlongLine = 0;                 // a record over kMaxRecordBytes on this line comes first
    std::optional<ListMessage> readError;  // the input cannot be read on: this ends the run
    BlockResult result;

    std::string_view Bytes() const { return {buffer.data() + begin, end - begin}; }
};

// Reads the input after the header in chunks, each after kHeadroom; a chunk never ends between
// a CR and its LF, except at the end of the input.
class ChunkReader {
public:
    static constexpr std::size_t kChunkBytes = 1 << 18;  // the largest, and the usual one
    static constexpr std::size_t kLeastChunkBytes = 1 << 14;

    explicit ChunkReader(CsvReader &reader) : reader_(reader) {}

    // Fills `block` with the next chunk of about `size` bytes (at most kChunkBytes), or with a
    // read error; false at the end of the input.
    bool Next(Block &block, std::size_t size = kChunkBytes);

private:
    CsvReader &reader_;
};

// Makes blocks of whole records from the chunks, taken in input order: the record that a chunk
// leaves open is carried to the next one, and a record over kMaxRecordBytes is skipped as it
// streams by, wherever it lies.
class BlockCutter {
public:
    BlockCutter(char delimiter, long firstLine) : delimiter_(delimiter), line_(firstLine) {}

    // Cuts the next chunk (its scan made from QuoteState::kUnquoted); true when it became a block
    // to do, false when all of it went into the carried record.
    bool Cut(Block &chunk);
    // At the end of the input: the last block (the record without a line end), if any.
    bool Finish(Block &block);
    // After a block with a read error: nothing follows.
    bool Done() const { return done_; }

private:
    std::size_t SkipOverlong(Block &chunk, std::string_view bytes);
    bool StartOverlong(Block &chunk, std::string_view bytes);
    void Records(Block &chunk, std::string_view raw, std::size_t from, const ChunkScan &scan);

    char delimiter_;
    long line_;          // where the carried record begins
    std::string carry_;  // the record begun in the chunks before
    long carryLineEnds_ = 0;
    QuoteState state_ = QuoteState::kFieldStart;  // after the carried bytes
    bool skipping_ = false;
    long overlongLine_ = 0;
    QuoteScanner skipped_{';'};  // over the record being skipped, from its start
    bool done_ = false;
};

// Writes the blocks' outcomes in order: the output, the messages, the pages.
class BlockWriter {
public:
    BlockWriter(std::FILE *output, std::FILE *errors, PageSink *pages, std::string name,
                MessageSink *messages = nullptr)
        : output_(output),
          errors_(errors),
          pages_(pages),
          name_(std::move(name)),
          messages_(messages) {}

    // False when the output cannot be written (the message is on standard error, unless the
    // reader went away) or the block ends the run.
    bool Write(const Block &block);
    // Writes the output's first bytes: the byte-order mark and the header.
    bool WriteBytes(std::string_view bytes);
    bool Finish();
    bool Failed() const { return failed_; }
    const RunStats &Stats() const { return stats_; }

private:
    bool WriteFailed();

    std::FILE *output_;
    std::FILE *errors_;
    PageSink *pages_;
    std::string name_;
    MessageSink *messages_;
    std::string text_;  // the messages of a block as lines
    RunStats stats_;
    bool failed_ = false;
    std::vector<std::string_view> lines_;
};

// Runs the stages on what `reader` holds after the header: chunks read, scanned and cut into
// blocks, each block's rows done (RowStage), the outcomes written by `writer` in input order,
// until the input ends or the writer stops the run. With `jobs` workers, the chunks are scanned
// and the blocks done in parallel, and the bytes held by blocks not yet written stay within
// kBytesInFlight (apart from the block written next, which always goes on).
inline constexpr std::size_t kBytesInFlight = 32 << 20;
void RunPipeline(const RowContext &context, CsvReader &reader, BlockWriter &writer, unsigned jobs);

}  // namespace tributello::batch
