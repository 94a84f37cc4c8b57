// SPDX-License-Identifier: EUPL-1.2
#include "pipeline.h"

#include <cerrno>
#include <cstring>
#include <memory>
#if !defined(__EMSCRIPTEN__)
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#endif

namespace tributello::batch {

// Carries a CSV list through three stages: BlockReader cuts the input into blocks of whole
// records, a RowStage processes each block, and BlockWriter writes the results in input order.
// RunPipeline joins them, with threads that pass Block pointers through a free list, a queue and a
// map of finished blocks, or with one loop where there are no threads. A read error travels as a
// block of its own, so earlier blocks are written first. SkipOverlong drops a record that is too
// long, consuming its bytes as it goes so that memory stays bounded.
bool BlockReader::SkipOverlong(long &lineEnds, std::string &error) {
    // A record's state, byte by byte: at the start of a field, inside an unquoted field, inside
    // quotes, or just after a quote inside quotes.
    enum { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted } state = kFieldStart;
    lineEnds = 0;
    long quoteLineEnds = 0;
    std::size_t seen = 0;
    bool lastWasCr = false;
    while (true) {
        std::string_view pending = reader_.Pending();
        if (pending.empty()) {
            if (!reader_.ReadMore(kBlockBytes * 2)) {
                // The input has ended. A last record needs no line end, but an open quote is an
                // error.
                if (state == kQuoted) {
                    error = kQuoteNeverClosed;
                    lineEnds = quoteLineEnds;
                    return false;
                }
                return true;
            }
            continue;
        }
        std::size_t i = 0;
        for (; i < pending.size(); ++i, ++seen) {
            const char c = pending[i];
            if (lastWasCr) {
                // The CR was already counted, and this byte only decides whether an LF belongs to
                // it. The flag outlives the loop over `pending`, so a CRLF split between two reads
                // still counts once.
                lastWasCr = false;
                if (c == '\n') {
                    if (state != kQuoted) {
                        reader_.Consume(i + 1, 0);
                        return true;
                    }
                    continue;  // the LF of a quoted CRLF, counted with its CR
                }
                // A lone CR ended the record, so this byte belongs to the next one and stays
                // pending.
                if (state != kQuoted) {
                    reader_.Consume(i, 0);
                    return true;
                }
            }
            if (seen == kMaxRecordBytes && state == kQuoted) {
                error = kQuoteNotClosedInTime;
                lineEnds = quoteLineEnds;
                return false;
            }
            switch (state) {
                case kFieldStart:
                case kUnquoted:
                case kQuoteInQuoted:
                    // A quote opens a field at its start, and after a closing quote it is an
                    // escaped quote that goes on with the quoted text.
                    if (c == '"' && state != kUnquoted) {
                        if (state == kFieldStart) {
                            quoteLineEnds = lineEnds;
                        }
                        // In "a""b" the second quote seems to close the field and the third
                        // reopens it. That reopening leaves quoteLineEnds alone, because the field
                        // began earlier.
                        state = kQuoted;
                    } else if (c == delimiter_) {
                        state = kFieldStart;
                    } else if (c == '\n') {
                        ++lineEnds;
                        reader_.Consume(i + 1, 0);
                        return true;
                    } else if (c == '\r') {
                        ++lineEnds;
                        lastWasCr = true;
                    } else {
                        state = kUnquoted;
                    }
                    break;
                case kQuoted:
                    if (c == '"') {
                        state = kQuoteInQuoted;
                    } else if (c == '\n') {
                        ++lineEnds;
                    } else if (c == '\r') {
                        ++lineEnds;
                        lastWasCr = true;
                    }
                    break;
            }
        }
        // The bytes are given up without counting their line ends; Next adds the total in one step
        // after the skip.
        reader_.Consume(i, 0);
    }
}

// Fills `block` with the next run of whole records, or returns false when nothing is left. A true
// result may also mean a block marked overlong, or one with a read error, which is the last.
// Blocks are reused, so old contents are cleared first.
bool BlockReader::Next(Block &block) {
    if (done_) {
        return false;
    }
    block.result.Clear();
    block.bytes.clear();
    block.overlong = false;
    block.atEnd = false;
    block.readError.reset();
    try {
        while (reader_.Pending().size() < kBlockBytes && !reader_.AtEnd()) {
            reader_.ReadMore(kBlockBytes * 2);
        }
        while (true) {
            const std::string_view pending = reader_.Pending();
            block.firstLine = reader_.Line();
            // A block of about kBlockBytes, however much the reader holds: memory stays flat.
            long lineEnds = 0;
            std::size_t cut = CompleteRecords(pending.substr(0, kBlockBytes), delimiter_, lineEnds);
            // No record ends within the first kBlockBytes, so the search widens to everything
            // held, and one long record may make a larger block.
            if (cut == 0 && pending.size() > kBlockBytes) {
                cut = CompleteRecords(pending, delimiter_, lineEnds);
            }
            if (cut > 0) {
                block.bytes.assign(pending.begin(), pending.begin() + cut);
                reader_.Consume(cut, lineEnds);
                return true;
            }
            if (reader_.AtEnd()) {
                // The last record, which no line end may close.
                done_ = true;
                if (pending.empty()) {
                    return false;
                }
                block.bytes.assign(pending.begin(), pending.end());
                block.atEnd = true;
                reader_.Consume(pending.size(), 0);
                return true;
            }
            // More than the longest permitted record is pending and no end is in sight. The record
            // is skipped, and its block carries only the flag and the first line.
            if (pending.size() > kMaxRecordBytes) {
                std::string error;
                if (!SkipOverlong(lineEnds, error)) {
                    block.readError = ListMessage{block.firstLine + lineEnds, 0, error, true};
                    done_ = true;
                    return true;
                }
                block.overlong = true;
                // The bytes are already gone; only the line count is brought up to date, so that
                // later blocks report the right lines.
                reader_.Consume(0, lineEnds);
                return true;
            }
            // Read on for the record's end, but not much beyond the longest record.
            reader_.ReadMore(std::min(pending.size() * 2, kMaxRecordBytes + kBlockBytes));
        }
    } catch (const CsvError &e) {
        block.readError = ListMessage{e.line, 0, e.what(), true};
        done_ = true;
        return true;
    }
}

// Returns false so that callers can return its result directly. It reads errno, so no other
// library call may come between the failed write and this one.
bool BlockWriter::WriteFailed() {
    failed_ = true;
    // A reader that went away (as `head` does) ends the run quietly, as for any filter.
    if (errno != EPIPE) {
        std::fprintf(errors_, "tributello-batch: errore di scrittura: %s\n", std::strerror(errno));
    }
    return false;
}

bool BlockWriter::WriteBytes(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), output_) != bytes.size()) {
        return WriteFailed();
    }
    return true;
}

// Writes a block's CSV first, then its messages, then its pages. False tells the caller to stop,
// after a read error, a failed write of the CSV or a fatal row.
bool BlockWriter::Write(const Block &block) {
    if (block.readError) {
        std::fputs(MessageLine(name_, *block.readError).c_str(), errors_);
        if (messages_ != nullptr) {
            messages_->Message(*block.readError);
        }
        failed_ = true;
        return false;
    }
    const BlockResult &r = block.result;
    stats_.Add(r.stats);
    if (!WriteBytes(r.out.View())) {
        return false;
    }
    text_.clear();
    for (const ListMessage &message : r.messages) {
        AppendMessageLine(text_, name_, message);
        if (messages_ != nullptr) {
            messages_->Message(message);
        }
    }
    std::fwrite(text_.data(), 1, text_.size(), errors_);
    if (pages_ != nullptr && !r.pages.empty()) {
        std::string_view rest = r.pages;
        while (!rest.empty()) {
            lines_.clear();
            // A report is at most kReportLines lines, and the last may lack its line end. The
            // views in lines_ point into the block's own text, so they hold only until the block
            // is reused.
            for (int i = 0; i < kReportLines && !rest.empty(); ++i) {
                const std::size_t end = rest.find('\n');
                lines_.push_back(rest.substr(0, end));
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            }
            if (!rest.empty() && rest.front() == '\n') {
                rest.remove_prefix(1);  // the empty line after each report
            }
            pages_->Page(lines_);
        }
    }
    // Tested last, so that what the block gathered still goes out before the run stops.
    if (r.fatal) {
        failed_ = true;
        return false;
    }
    return true;
}

bool BlockWriter::Finish() {
    // Buffered output may fail only at this flush, and ferror also catches an error left on the
    // stream by an earlier write.
    if (std::fflush(output_) != 0 || std::ferror(output_)) {
        return WriteFailed();
    }
    return true;
}

namespace {

void Work(RowStage &stage, Block &block) {
    // Nothing to compute, but the block still passes through, so that the writer reports the error
    // in its turn.
    if (block.readError) {
        return;
    }
    if (block.overlong) {
        stage.Overlong(block.firstLine, block.result);
    } else {
        stage.Process({block.bytes.data(), block.bytes.size()}, block.firstLine, block.result);
    }
}

// The three stages in one thread: one block after the other.
[[maybe_unused]] void RunOneJob(const RowContext &context, BlockReader &blocks,
                                BlockWriter &writer) {
    RowStage stage(context);
    Block block;
    while (blocks.Next(block)) {
        Work(stage, block);
        if (!writer.Write(block)) {
            return;
        }
    }
}

#if !defined(__EMSCRIPTEN__)
// The three stages with `jobs` workers: a reader thread, the workers, and this thread writing
// the blocks in input order. At most 2 * jobs + 2 blocks exist, so memory does not grow with
// the input.
void RunManyJobs(const RowContext &context, BlockReader &blocks, BlockWriter &writer,
                 unsigned jobs) {
    // Guards the containers, the two flags and `produced`. A block's contents are used without it,
    // because a block belongs to one thread or one container at a time.
    std::mutex mutex;
    std::condition_variable freeReady, todoReady, doneReady;
    std::vector<std::unique_ptr<Block>> storage;
    std::vector<Block *> free;
    for (unsigned i = 0; i < 2 * jobs + 2; ++i) {
        storage.push_back(std::make_unique<Block>());
        free.push_back(storage.back().get());
    }
    std::deque<std::pair<long, Block *>> todo;
    std::map<long, Block *> done;
    bool readerDone = false, stop = false;
    long produced = 0;

    std::thread reader([&] {
        long sequence = 0;
        while (true) {
            Block *block = nullptr;
            {
                std::unique_lock lock(mutex);
                // Holds reading back when the writer falls behind. Blocks are numbered in reading
                // order, so the one the writer waits for is already in use and will reach it: this
                // wait cannot lock up the pipeline.
                freeReady.wait(lock, [&] { return !free.empty() || stop; });
                if (stop) {
                    break;
                }
                block = free.back();
                free.pop_back();
            }
            // Reads without the lock, since only this thread uses the BlockReader.
            const bool more = blocks.Next(*block);
            std::unique_lock lock(mutex);
            if (!more) {
                free.push_back(block);
                break;
            }
            todo.emplace_back(sequence++, block);
            todoReady.notify_one();
            // Looking into a block already queued is allowed only because the lock is still held,
            // so no worker can have taken it.
            if (block->readError) {
                break;
            }
        }
        std::unique_lock lock(mutex);
        readerDone = true;
        // Tells the writer where to stop. Both wake-ups below are needed: workers may be asleep on
        // an empty queue, and the writer may already have written the last block.
        produced = sequence;
        todoReady.notify_all();
        doneReady.notify_all();
    });
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < jobs; ++i) {
        workers.emplace_back([&] {
            // Each worker has a stage of its own; only the constant context is shared.
            RowStage stage(context);
            while (true) {
                std::pair<long, Block *> item;
                {
                    std::unique_lock lock(mutex);
                    todoReady.wait(lock, [&] { return !todo.empty() || stop || readerDone; });
                    // Without a stop, an empty queue here means that the reader is done. After a
                    // stop, queued blocks are left unprocessed.
                    if (stop || todo.empty()) {
                        break;
                    }
                    item = todo.front();
                    todo.pop_front();
                }
                Work(stage, *item.second);
                std::unique_lock lock(mutex);
                // Blocks may finish out of order: if block 1 is done before block 0, it waits in
                // the map until block 0 has been taken.
                done.emplace(item.first, item.second);
                doneReady.notify_all();
            }
        });
    }
    for (long next = 0;; ++next) {
        Block *block = nullptr;
        {
            std::unique_lock lock(mutex);
            doneReady.wait(
                lock, [&] { return done.count(next) > 0 || (readerDone && next >= produced); });
            const auto found = done.find(next);
            // Everything queued has been written: with blocks 0 to 2, `produced` is 3 and the loop
            // ends when `next` is 3.
            if (found == done.end()) {
                break;
            }
            block = found->second;
            done.erase(found);
        }
        // Writes without the lock, so a slow output does not keep the workers from taking and
        // finishing blocks.
        const bool ok = writer.Write(*block);
        std::unique_lock lock(mutex);
        // Only now may the reader refill the block, since writing used views into its result.
        free.push_back(block);
        freeReady.notify_one();
        if (!ok) {
            break;
        }
    }
    {
        std::unique_lock lock(mutex);
        // Also reached after a failed write, when the reader may be waiting for a free block and
        // workers for work, so both are woken.
        stop = true;
        freeReady.notify_all();
        todoReady.notify_all();
    }
    reader.join();
    for (std::thread &worker : workers) {
        worker.join();
    }
}

#endif

}  // namespace

// Returns when the input is used up or the writer refuses to go on. The outcome stays with the
// writer, and the last flush is left to BlockWriter::Finish. With threads, `jobs` must be at least
// 1, or no block would reach the writer.
void RunPipeline(const RowContext &context, BlockReader &blocks, BlockWriter &writer,
                 unsigned jobs) {
#if defined(__EMSCRIPTEN__)
    (void)jobs;
    RunOneJob(context, blocks, writer);  // a WebAssembly module without threads
#else
    // Even one job gets a reader thread of its own: reading overlaps the computation.
    RunManyJobs(context, blocks, writer, jobs);
#endif
}

}  // namespace tributello::batch
