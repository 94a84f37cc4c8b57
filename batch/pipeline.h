// SPDX-License-Identifier: EUPL-1.2
// The first and last stages of the batch tool's pipeline: the input read in blocks of whole
// records, and the blocks' outcomes written in input order; between them the row stage
// (rows.h), run by one job or by many in parallel.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "csv.h"
#include "rows.h"

namespace tributello::batch {

// One block of the input and what became of it.
struct Block {
    std::vector<char> bytes;  // whole records
    long firstLine = 0;       // the line the first record begins on
    bool atEnd = false;       // the input ends with these records
    bool overlong = false;    // stands for one record over kMaxRecordBytes, skipped unread
    std::optional<ListMessage> readError;  // the input cannot be read on: this ends the run
    BlockResult result;
};

// Cuts the input, after the header, into blocks of whole records of about kBlockBytes.
class BlockReader {
public:
    static constexpr std::size_t kBlockBytes = 1 << 18;

    BlockReader(CsvReader &reader, char delimiter, std::string name)
        : reader_(reader), delimiter_(delimiter), name_(std::move(name)) {}

    // Fills `block` with the next records; false at the end of the input.
    bool Next(Block &block);

private:
    // Skips the record at the start of the pending bytes, known to be longer than
    // kMaxRecordBytes. False, with `error` set, when it is a quoted field that never closes.
    bool SkipOverlong(long &lineEnds, std::string &error);

    CsvReader &reader_;
    char delimiter_;
    std::string name_;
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

// Runs the three stages: `blocks` read, each block's rows done by `jobs` workers (RowStage), the
// outcomes written by `writer` in input order, until the input ends or the writer stops the run.
void RunPipeline(const RowContext &context, BlockReader &blocks, BlockWriter &writer,
                 unsigned jobs);

}  // namespace tributello::batch
