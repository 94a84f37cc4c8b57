// SPDX-License-Identifier: EUPL-1.2
// The batch tool's pipeline: the input read in chunks and cut into blocks of whole records, each
// block's rows done (rows.h) by one job or by many in parallel, the encoding decided, and the
// blocks' outcomes written in input order.
#pragma once

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "csv.h"
#include "encoding.h"
#include "rows.h"

namespace tributello::batch {

// The rows' context of a run. Where the list's encoding is still open when the run begins (no
// byte-order mark, nothing outside ASCII in the header and in what was read of it so far), the
// rows are done as UTF-8, the context for either encoding ready, until the reader meets the byte
// that tells (EncodingWatch): every row before that byte is ASCII and reads alike in both, and
// the block that holds it is cut after it is told. What changes with the encoding is only how the
// output writes a text outside ASCII (a refusal's reason, the reports' euro sign): such output of
// a block done while the encoding was open waits for it (the decision stage of RunPipeline), the
// rest streams.
class EncodingChoice {
public:
    // The encoding is known: `context` is the run's.
    explicit EncodingChoice(RowContext context);
    // It is open: the contexts for UTF-8 and for Windows-1252, and what the watch saw already.
    EncodingChoice(RowContext utf8, RowContext cp1252, const EncodingWatch &watch);
    EncodingChoice(const EncodingChoice &) = delete;
    EncodingChoice &operator=(const EncodingChoice &) = delete;

    // The context for the next block: UTF-8's while the encoding is open.
    const RowContext &Current() const;
    // Once told: the run's context.
    bool Told() const { return state_.load(std::memory_order_acquire) != kOpen; }
    // A block done with `context` may have to be done again once the encoding is told: it was
    // open, and the output's encoding follows the input's.
    bool MayRedo(const RowContext *context) const {
        return mayRedo_ && context == &contexts_[0] &&
               state_.load(std::memory_order_acquire) != kUtf8;
    }

    // The reader's side, in input order: the bytes after the header as they are read, and the
    // end of the input. The record that holds the byte that tells is whole only after an ASCII
    // byte that follows it (its line end, at the latest), and that byte completes the telling:
    // so the block of that record is cut after the encoding is told.
    void Look(std::string_view bytes);
    void End();

private:
    enum : int { kOpen, kUtf8, kCp1252 };
    void Settle();

    RowContext contexts_[2];
    EncodingWatch watch_;
    std::size_t offset_ = 0;
    bool mayRedo_ = false;
    std::atomic<int> state_;
};

// One piece of the input and what became of it: first a chunk of the bytes as read, then the
// whole records the cutter made of it, then their outcome.
struct Block {
    // Room before a chunk for the start of a record begun in the chunk before.
    static constexpr std::size_t kHeadroom = 16 << 10;

    std::vector<char> buffer;
    std::size_t begin = 0, end = 0;        // the chunk, then the records: buffer[begin, end)
    ChunkScan scan;                        // of the chunk, as if it began outside quotes
    bool scanned = false;                  // `scan` is made
    long firstLine = 0;                    // the line the first record begins on
    long overlongLine = 0;                 // a record over kMaxRecordBytes on this line comes first
    std::optional<ListMessage> readError;  // the input cannot be read on: this ends the run
    BlockResult result;
    const RowContext *context = nullptr;  // the one the result was made with
    long sequence = 0;                    // its place among the blocks, in input order

    std::string_view Bytes() const { return {buffer.data() + begin, end - begin}; }
};

// Reads the input after the header in chunks, each after kHeadroom, as the input has them: a
// chunk is what there is at once, at most `size` bytes. A chunk never ends between a CR and its
// LF, except at the end of the input. Every byte read is shown to `choice`, where there is one.
class ChunkReader {
public:
    static constexpr std::size_t kChunkBytes = 1 << 18;  // the largest, and the usual one
    static constexpr std::size_t kLeastChunkBytes = 1 << 14;

    explicit ChunkReader(CsvReader &reader, EncodingChoice *choice = nullptr)
        : reader_(reader), choice_(choice) {}

    // Fills `block` with the next chunk of at most `size` bytes (at most kChunkBytes), or with a
    // read error; false at the end of the input.
    bool Next(Block &block, std::size_t size = kChunkBytes);

private:
    CsvReader &reader_;
    EncodingChoice *choice_;
};

// Makes blocks of whole records from the chunks, taken in input order: the record that a chunk
// leaves open is carried to the next one, and a record over kMaxRecordBytes is skipped as it
// streams by, wherever it lies.
class BlockCutter {
public:
    BlockCutter(char delimiter, long firstLine) : delimiter_(delimiter), line_(firstLine) {}

    // Cuts the next chunk (its scan, where it is made, from QuoteState::kUnquoted: else, or where
    // the chunk did not begin so, it is scanned here); true when it became a block to do, false
    // when all of it went into the carried record.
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

// Writes the blocks' outcomes in order, as they come: the output, the messages, the pages; the
// output flushed after each block, so that a list that comes slowly is answered as it comes.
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
    // After the last block: the output flushed.
    bool Finish();
    bool Failed() const { return failed_; }
    const RunStats &Stats() const { return stats_; }

private:
    bool WriteResult(const BlockResult &result);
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

// The first stages in turn, as one thread runs them: chunks read (ChunkReader, `size` bytes at
// most) and cut (BlockCutter, which finds their records) until one makes a block; false at the
// end of the input. After a block with a read error, nothing follows.
bool NextBlock(ChunkReader &chunks, BlockCutter &cutter, Block &block,
               std::size_t size = ChunkReader::kChunkBytes);

// The row stage on a block: the record too long to read on `block.overlongLine` (0 for none),
// then its whole records from line `block.firstLine`.
void DoBlock(RowStage &stage, Block &block);

// Runs the stages on what `reader` holds after the header, until the input ends or the writer
// stops the run; each stage on threads of its own, `jobs` of them doing rows:
//   read and cut (NextBlock) -> rows (DoBlock, `jobs` workers) -> the encoding's decision, in
//   input order -> write (`writer`, on the calling thread).
// Where the list's encoding was open, the decision holds a block done then whose output holds
// a byte outside ASCII, with every block after it, until the encoding is told, then sends them
// back to the workers to be done with the run's context; so the writer only writes. The bytes
// held by blocks between their read and their write stay within kBytesInFlight, whatever the
// jobs (BytesInFlight, pipeline.cpp).
inline constexpr std::size_t kBytesInFlight = 32 << 20;
void RunPipeline(EncodingChoice &choice, CsvReader &reader, BlockWriter &writer, unsigned jobs);

}  // namespace tributello::batch
