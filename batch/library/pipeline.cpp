// SPDX-License-Identifier: EUPL-1.2
#include "pipeline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace tributello::batch {

EncodingChoice::EncodingChoice(RowContext context) : state_(kUtf8) {
    contexts_[0] = std::move(context);
}

EncodingChoice::EncodingChoice(RowContext utf8, RowContext cp1252, const EncodingWatch &watch)
    : watch_(watch), state_(kOpen) {
    mayRedo_ = utf8.output.encoding != cp1252.output.encoding;
    contexts_[0] = std::move(utf8);
    contexts_[1] = std::move(cp1252);
}

const RowContext &EncodingChoice::Current() const {
    return contexts_[state_.load(std::memory_order_acquire) == kCp1252 ? 1 : 0];
}

void EncodingChoice::Look(std::string_view bytes) {
    if (state_.load(std::memory_order_relaxed) == kOpen) {
        watch_.Look(bytes, offset_);
        offset_ += bytes.size();
        Settle();
    }
}

void EncodingChoice::End() {
    if (state_.load(std::memory_order_relaxed) == kOpen) {
        watch_.End();
        Settle();
    }
}

void EncodingChoice::Settle() {
    if (const auto told = watch_.Told()) {
        state_.store(*told == Encoding::kCp1252 ? kCp1252 : kUtf8, std::memory_order_release);
    }
}

bool ChunkReader::Next(Block &block, std::size_t size) {
    block.result.Clear();
    block.readError.reset();
    block.overlongLine = 0;
    block.firstLine = 0;
    block.context = nullptr;
    block.scanned = false;
    size = std::min(size, kChunkBytes);
    block.buffer.resize(Block::kHeadroom + size + 1);
    block.begin = block.end = Block::kHeadroom;
    const auto look = [&](std::size_t from, std::size_t bytes) {
        if (choice_ != nullptr) {
            choice_->Look({block.buffer.data() + from, bytes});
        }
    };
    try {
        size = reader_.Take(block.buffer.data() + block.begin, size);
        if (size == 0) {
            if (choice_ != nullptr) {
                choice_->End();
            }
            return false;
        }
        look(block.begin, size);
        // A CR at the end takes the byte after it along, so that a CRLF stays in one chunk.
        while (block.buffer[block.begin + size - 1] == '\r') {
            if (block.buffer.size() < block.begin + size + 1) {
                block.buffer.resize(block.buffer.size() + 4096);
            }
            const std::size_t more = reader_.Take(block.buffer.data() + block.begin + size, 1);
            if (more == 0) {
                if (choice_ != nullptr) {
                    choice_->End();
                }
                break;
            }
            look(block.begin + size, more);
            size += more;
        }
        block.end = block.begin + size;
    } catch (const CsvError &e) {
        block.readError = ListMessage{e.line, 0, e.what(), true};
        if (choice_ != nullptr) {
            choice_->End();  // nothing more is read: what was read tells
        }
    }
    return true;
}

bool BlockCutter::Cut(Block &chunk) {
    if (chunk.readError) {
        done_ = true;
        return true;
    }
    const std::string_view raw = chunk.Bytes();
    if (!skipping_ && carry_.size() + raw.size() > kMaxRecordBytes && StartOverlong(chunk, raw)) {
        return true;  // a quote open at the limit ends the run
    }
    std::size_t from = 0;
    if (skipping_) {
        from = SkipOverlong(chunk, raw);
        if (from == std::string_view::npos) {
            chunk.end = chunk.begin;
            return false;
        }
    }
    const std::string_view rest = raw.substr(from);
    if (from == 0 && chunk.scanned && ScanHoldsFrom(chunk.scan, rest, state_)) {
        Records(chunk, raw, from, chunk.scan);
    } else {
        Records(chunk, raw, from, ScanChunk(rest, delimiter_, state_));
    }
    return chunk.end > chunk.begin || chunk.overlongLine != 0;
}

// The carried record may pass kMaxRecordBytes in `bytes`: if it does, it is refused unread, or,
// inside quotes at the limit, a broken quote that ends the run (true).
bool BlockCutter::StartOverlong(Block &chunk, std::string_view bytes) {
    QuoteScanner first(delimiter_, state_);
    const std::size_t end = first.ToRecordEnd(bytes);
    if (end != std::string_view::npos && carry_.size() + end <= kMaxRecordBytes) {
        return false;
    }
    std::string head = carry_;
    head.append(bytes.substr(0, kMaxRecordBytes - carry_.size()));
    QuoteScanner limit(delimiter_);
    limit.ToRecordEnd(head);
    if (limit.State() == QuoteState::kQuoted) {
        chunk.readError =
            ListMessage{line_ + limit.QuoteLineEnds(), 0, kQuoteNotClosedInTime, true};
        done_ = true;
        return true;
    }
    skipping_ = true;
    overlongLine_ = line_;
    skipped_ = QuoteScanner(delimiter_);
    skipped_.ToRecordEnd(carry_);
    carry_.clear();
    carryLineEnds_ = 0;
    return false;
}

// Skips the overlong record to its end; the offset in `bytes` where the records after it begin,
// npos when it goes on past them.
std::size_t BlockCutter::SkipOverlong(Block &chunk, std::string_view bytes) {
    const std::size_t end = skipped_.ToRecordEnd(bytes);
    if (end == std::string_view::npos) {
        return end;
    }
    skipping_ = false;
    chunk.overlongLine = overlongLine_;
    line_ += skipped_.LineEnds();
    state_ = QuoteState::kFieldStart;
    return end;
}

// The records of the chunk from `from`: the carried record put before them, the record left open
// at the end carried on.
void BlockCutter::Records(Block &chunk, std::string_view raw, std::size_t from,
                          const ChunkScan &scan) {
    const std::string_view rest = raw.substr(from);
    if (scan.lastEnd == std::string_view::npos) {
        carry_.append(rest);
        carryLineEnds_ += scan.lineEnds;
        state_ = scan.to;
        chunk.end = chunk.begin;
        return;
    }
    const std::size_t start = static_cast<std::size_t>(raw.data() - chunk.buffer.data()) + from;
    const std::string_view tail = rest.substr(scan.lastEnd);
    if (carry_.size() <= start) {
        std::memcpy(chunk.buffer.data() + start - carry_.size(), carry_.data(), carry_.size());
        chunk.begin = start - carry_.size();
        chunk.end = start + scan.lastEnd;
        carry_.assign(tail);
    } else {
        // A carried record longer than the room before the chunk: the records copied whole.
        std::vector<char> joined(carry_.begin(), carry_.end());
        joined.insert(joined.end(), rest.begin(), rest.begin() + scan.lastEnd);
        carry_.assign(tail);
        chunk.buffer.swap(joined);
        chunk.begin = 0;
        chunk.end = chunk.buffer.size();
    }
    chunk.firstLine = line_;
    line_ += carryLineEnds_ + scan.lineEndsToLast;
    carryLineEnds_ = scan.lineEnds - scan.lineEndsToLast;
    state_ = scan.to;
}

bool BlockCutter::Finish(Block &block) {
    if (done_) {
        return false;
    }
    done_ = true;
    block.result.Clear();
    block.readError.reset();
    block.overlongLine = 0;
    block.begin = block.end = 0;
    block.scan = {};
    if (skipping_) {
        if (skipped_.State() == QuoteState::kQuoted) {
            block.readError =
                ListMessage{overlongLine_ + skipped_.QuoteLineEnds(), 0, kQuoteNeverClosed, true};
        } else {
            block.overlongLine = overlongLine_;
        }
        return true;
    }
    if (carry_.empty()) {
        return false;
    }
    block.buffer.assign(carry_.begin(), carry_.end());
    block.end = carry_.size();
    block.firstLine = line_;
    carry_.clear();
    return true;
}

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

bool BlockWriter::Write(const Block &block) {
    if (block.readError) {
        std::fputs(MessageLine(name_, *block.readError).c_str(), errors_);
        if (messages_ != nullptr) {
            messages_->Message(*block.readError);
        }
        failed_ = true;
        return false;
    }
    return WriteResult(block.result);
}

bool BlockWriter::WriteResult(const BlockResult &r) {
    // The first number that tells another separator than the one given is named once a run.
    const bool disagreementNamed = stats_.disagreeingLine != 0;
    stats_.Add(r.stats);
    if (!WriteBytes(r.out.View())) {
        return false;
    }
    if (std::fflush(output_) != 0) {
        return WriteFailed();
    }
    text_.clear();
    for (const ListMessage &message : r.messages) {
        if (message.disagreeing && disagreementNamed) {
            continue;
        }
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
    if (r.fatal) {
        failed_ = true;
        return false;
    }
    return true;
}

bool BlockWriter::Finish() {
    if (std::fflush(output_) != 0 || std::ferror(output_)) {
        return WriteFailed();
    }
    return true;
}

bool NextBlock(ChunkReader &chunks, BlockCutter &cutter, Block &block, std::size_t size) {
    while (!cutter.Done()) {
        if (!chunks.Next(block, size)) {
            return cutter.Finish(block);
        }
        if (cutter.Cut(block)) {
            return true;
        }
    }
    return false;
}

void DoBlock(RowStage &stage, Block &block) {
    block.result.Clear();
    if (block.overlongLine != 0) {
        stage.Overlong(block.overlongLine, block.result);
    }
    if (block.end > block.begin) {
        stage.Process(block.Bytes(), block.firstLine, block.result);
    }
}

namespace {

// The bytes that the blocks hold, from their read to their write in every stage and then kept
// for the next read, and the one rule that bounds them: a stage counts what it is about to add
// (the reader a chunk and the room for its outcome, a worker the room for the next piece of a
// block's outcome) before it adds it, and waits while that would pass kBytesInFlight, unless its
// block must go on for the run to go on: the oldest block not yet written (for the reader: no
// block is between its read and its write), and any while the encoding is open (the blocks
// done then wait for it, and the reader must read on to tell it: what is read then stays within
// kEncodingWindow and a chunk). The reader also waits while 2 jobs + 4 blocks are on their way
// (the tokens of a pipeline): a writer that keeps up holds no more than that. A worker that waits
// with a block newer than one sent back to be done again does that one first: it is older than
// every block being done, and no worker may be free for it. Blocks written keep their buffers for
// the next read only while they leave room.
class BytesInFlight {
public:
    BytesInFlight(std::size_t limit, long mostBlocks) : limit_(limit), mostBlocks_(mostBlocks) {}

    // Counts `bytes` that the reader is about to read, once there is room for them. False when
    // the run stops.
    bool ToRead(std::size_t bytes, const EncodingChoice &choice) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] {
            return stop_ || blocks_ == 0 || (held_ + bytes <= limit_ && blocks_ < mostBlocks_) ||
                   !choice.Told();
        });
        held_ += bytes;
        ++blocks_;
        return !stop_;
    }
    // What was counted by ToRead made no block after all.
    void NoBlock() {
        std::lock_guard lock(mutex_);
        --blocks_;
    }
    // Counts `bytes` that a worker is about to compose for block `sequence`, once there is room
    // for them (kCompose); or tells that the run stops, or that a block older than this one was
    // sent back and waits for a worker (kOlderFirst), nothing counted then.
    enum Answer { kCompose, kStop, kOlderFirst };
    Answer ToCompose(long sequence, std::size_t bytes, const EncodingChoice &choice) {
        std::unique_lock lock(mutex_);
        const auto olderBack = [&] { return !redo_.empty() && *redo_.begin() < sequence; };
        const auto fits = [&] {
            return held_ + bytes <= limit_ || sequence == written_ || !choice.Told();
        };
        room_.wait(lock, [&] { return stop_ || fits() || olderBack(); });
        if (stop_) {
            return kStop;
        }
        if (!fits()) {
            return kOlderFirst;
        }
        held_ += bytes;
        return kCompose;
    }
    // What was counted ahead, made what it is: `bytes` more (or fewer, when negative).
    void Correct(std::ptrdiff_t bytes) {
        {
            std::lock_guard lock(mutex_);
            held_ += static_cast<std::size_t>(bytes);
        }
        if (bytes < 0) {
            room_.notify_all();
        }
    }
    // The block `sequence`, of `bytes`, is written. True when its buffers, `kept` of those bytes,
    // are to be kept for the next read (they stay counted): while they leave room for the blocks
    // in flight.
    bool Written(long sequence, std::size_t bytes, std::size_t kept) {
        bool keep = false;
        {
            std::lock_guard lock(mutex_);
            keep = kept > 0 && held_ - bytes + kept <= limit_ / 2;
            held_ -= keep ? bytes - kept : bytes;
            written_ = sequence + 1;
            --blocks_;
        }
        room_.notify_all();
        return keep;
    }
    // Blocks sent back to be done again, oldest first, and one of them taken by a worker.
    void SentBack(long sequence) {
        {
            std::lock_guard lock(mutex_);
            redo_.insert(sequence);
        }
        room_.notify_all();
    }
    void TakenBack(long sequence) {
        std::lock_guard lock(mutex_);
        redo_.erase(sequence);
    }
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
    }

private:
    const std::size_t limit_;
    const long mostBlocks_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::size_t held_ = 0;
    long blocks_ = 0;  // read and not yet written
    long written_ = 0;
    std::set<long> redo_;  // the blocks sent back that wait for a worker
    bool stop_ = false;
};

// A queue between two stages: first in, first out (or first of all, for a block sent back),
// until it is closed and empty. With a `most`, a push at the back waits while that many wait:
// a stage runs no further ahead of the next than that.
template <typename T>
class StageQueue {
public:
    explicit StageQueue(std::size_t most = static_cast<std::size_t>(-1)) : most_(most) {}

    void Push(T item, bool first = false) {
        {
            std::unique_lock lock(mutex_);
            if (!first) {
                room_.wait(lock, [&] { return closed_ || items_.size() < most_; });
            }
            if (closed_) {
                return;  // the run stops
            }
            if (first) {
                items_.push_front(std::move(item));
            } else {
                items_.push_back(std::move(item));
            }
        }
        ready_.notify_one();
    }
    // Takes the first item that `wanted` wants, if there is one.
    template <typename Wanted>
    bool TakeIf(T &item, Wanted wanted) {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(items_.begin(), items_.end(), wanted);
        if (found == items_.end()) {
            return false;
        }
        item = std::move(*found);
        items_.erase(found);
        room_.notify_one();
        return true;
    }
    // False once the queue is closed and empty.
    bool Pop(T &item) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (items_.empty()) {
            return false;
        }
        item = std::move(items_.front());
        items_.pop_front();
        lock.unlock();
        room_.notify_one();
        return true;
    }
    // No more items: what waits is still taken, unless `drop`.
    void Close(bool drop = false) {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            if (drop) {
                items_.clear();
            }
        }
        ready_.notify_all();
        room_.notify_all();
    }

private:
    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<T> items_;
    bool closed_ = false;
};

// A block on its way, with the bytes counted for it in flight.
struct Work {
    std::unique_ptr<Block> block;
    std::size_t charged = 0;
    bool redo = false;  // sent back by the encoding's decision
    bool scan = false;  // a chunk to scan for the cutter, not yet a block
};

// A worker's row stages: one for each context a run may have.
class Stages {
public:
    explicit Stages(const EncodingChoice &choice) : choice_(choice) {}

    RowStage &For(Block &block) {
        const RowContext &context = choice_.Current();
        std::optional<RowStage> &stage =
            stages_[0] && &stages_[0]->Context() != &context ? stages_[1] : stages_[0];
        if (!stage) {
            stage.emplace(context);
        }
        block.context = &context;
        return *stage;
    }

private:
    const EncodingChoice &choice_;
    std::optional<RowStage> stages_[2];
};

// The stages on their threads (RunPipeline).
class Pipeline {
public:
    Pipeline(EncodingChoice &choice, CsvReader &reader, BlockWriter &writer, unsigned jobs)
        : choice_(choice),
          input_(reader.Input()),
          delimiter_(choice.Current().delimiter),
          chunks_(reader, &choice),
          cutter_(delimiter_, reader.Line()),
          writer_(writer),
          jobs_(std::max(jobs, 1u)),
          bytes_(kBytesInFlight, 2 * static_cast<long>(jobs_) + 4),
          ratio_(choice.Current().options->report || choice.Current().pages ? 64 : 2),
          rows_(jobs_ + 2) {}

    void Run();

private:
    // A piece of a block's outcome, after which its worker counts what it holds; and the room
    // for a row's output beyond it (a longer row is counted once written).
    static constexpr std::size_t kPieceBytes = 256 << 10;
    static constexpr std::size_t kRowBytes = 16 << 10;

    void Read();
    void Scanned(Work work);
    void Cut();
    void DoRows();
    // A worker's stage on one block: its outcome composed, then handed to the decision.
    void Do(Stages &stages, Work &work);
    void Decide();
    void Write();
    void Stop();
    // The next chunk's size: the largest where the outcomes are about as long as the input, less
    // where they are many times longer (reports), so that every job has blocks within the bytes.
    std::size_t ChunkBytes() const {
        const double blocks = 2.0 * jobs_ + 4;
        const double share = static_cast<double>(kBytesInFlight) / blocks;
        const double ratio = ratio_.load(std::memory_order_relaxed);
        return std::clamp(static_cast<std::size_t>(share / (1 + ratio)),
                          ChunkReader::kLeastChunkBytes, ChunkReader::kChunkBytes);
    }

    EncodingChoice &choice_;
    InputSource &input_;
    const char delimiter_;
    ChunkReader chunks_;
    BlockCutter cutter_;
    BlockWriter &writer_;
    const unsigned jobs_;
    BytesInFlight bytes_;
    // The largest outcome per byte of a block seen; before any, a guess: reports are many times
    // longer than their rows, CSV rows a little longer.
    std::atomic<double> ratio_;

    StageQueue<Work> rows_;     // blocks cut, to be done: a few for each job
    StageQueue<Work> written_;  // blocks decided, in input order
    // Blocks done, in any order, for the decision.
    std::mutex doneMutex_;
    std::condition_variable doneReady_;
    std::map<long, Work> done_;
    long blocks_ = -1;  // how many the cutter cut, once it is done
    std::atomic<bool> stop_{false};
    std::atomic<bool> cutting_{true};
    // Chunks read and scanned, in any order, for the cutter.
    std::mutex cutMutex_;
    std::condition_variable cutReady_;
    std::map<long, Work> scanned_;
    std::size_t uncut_ = 0;                   // chunks read and not yet cut
    long chunksRead_ = -1;                    // how many the reader read, once it is done
    long chunksPushed_ = 0, chunksSeen_ = 0;  // chunks given to scan, and those the cutter saw
    std::atomic<bool> reading_{true};
    std::atomic<bool> measured_{false};
    std::vector<Work> free_;  // blocks written, for the reader to fill again, with their buffers
    std::mutex freeMutex_;
    std::vector<std::thread> workers_;  // started by the reader as blocks come for them
};

void Pipeline::Read() {
    long sequence = 0;
    while (!stop_) {
        {
            // A few chunks ahead of the cutter: enough for every job to scan one.
            std::unique_lock lock(cutMutex_);
            cutReady_.wait(lock, [&] { return stop_ || uncut_ < jobs_ + 4; });
            ++uncut_;
        }
        Work work;
        {
            std::lock_guard lock(freeMutex_);
            if (!free_.empty()) {
                work = std::move(free_.back());
                free_.pop_back();
            }
        }
        if (!work.block) {
            work.block = std::make_unique<Block>();
        }
        // A block kept from before is counted with its buffers already: what the chunk may add,
        // and the room for the outcome it is likely to have. That room is made here, so that
        // the large buffers come and go in one thread.
        Block &block = *work.block;
        const std::size_t size = ChunkBytes();
        const std::size_t outcome = static_cast<std::size_t>(
            ratio_.load(std::memory_order_relaxed) * static_cast<double>(size));
        const std::size_t ahead = Block::kHeadroom + size + 1 -
                                  std::min(block.buffer.capacity(), Block::kHeadroom + size + 1) +
                                  block.result.out.CapacityFor(outcome) -
                                  block.result.out.Capacity();
        if (!bytes_.ToRead(ahead, choice_)) {
            break;
        }
        block.result.out.Room(outcome);
        const bool wasTold = choice_.Told();
        const bool more = chunks_.Next(block, size);
        if (!wasTold && choice_.Told()) {
            std::lock_guard lock(doneMutex_);
            doneReady_.notify_all();  // blocks held for the encoding may go on
        }
        const std::size_t charged = block.buffer.capacity() + block.result.Bytes();
        bytes_.Correct(static_cast<std::ptrdiff_t>(charged) -
                       static_cast<std::ptrdiff_t>(work.charged + ahead));
        work.charged = charged;
        if (!more) {
            // The end of the input: what was counted for this chunk is no longer held.
            bytes_.NoBlock();
            bytes_.Correct(-static_cast<std::ptrdiff_t>(work.charged));
            break;
        }
        work.redo = false;
        block.sequence = sequence++;
        if (block.readError) {
            Scanned(std::move(work));
            break;
        }
        work.scan = true;
        rows_.Push(std::move(work));
        {
            std::lock_guard lock(cutMutex_);
            ++chunksPushed_;
        }
        cutReady_.notify_all();
        // A worker more for each chunk while not every job has started: a short list, the most
        // common, is done without starting threads it would not use.
        if (workers_.size() < jobs_) {
            workers_.emplace_back([this] { DoRows(); });
        }
    }
    std::lock_guard lock(cutMutex_);
    chunksRead_ = sequence;
    reading_ = false;
    cutReady_.notify_all();
}

void Pipeline::Scanned(Work work) {
    std::lock_guard lock(cutMutex_);
    const long sequence = work.block->sequence;
    scanned_.emplace(sequence, std::move(work));
    cutReady_.notify_all();
}

void Pipeline::Cut() {
    long next = 0, sequence = 0;
    while (true) {
        Work work;
        // The chunks no job has begun to scan yet, scanned here, the oldest first.
        while (rows_.TakeIf(work, [](const Work &w) { return w.scan; })) {
            Block &chunk = *work.block;
            chunk.scan = ScanChunk(chunk.Bytes(), delimiter_, QuoteState::kUnquoted);
            chunk.scanned = true;
            Scanned(std::move(work));
        }
        {
            // Woken too by each chunk read: it may be the next, to scan here.
            std::unique_lock lock(cutMutex_);
            cutReady_.wait(lock, [&] {
                return stop_ || scanned_.count(next) > 0 || (!reading_ && next >= chunksRead_) ||
                       chunksSeen_ != chunksPushed_;
            });
            chunksSeen_ = chunksPushed_;
            const auto found = scanned_.find(next);
            if (stop_ || (found == scanned_.end() && !reading_ && next >= chunksRead_)) {
                break;
            }
            if (found == scanned_.end()) {
                continue;
            }
            work = std::move(found->second);
            scanned_.erase(found);
            --uncut_;
            cutReady_.notify_all();
        }
        ++next;
        Block &block = *work.block;
        const std::size_t before = block.buffer.capacity();
        if (!cutter_.Cut(block)) {
            // All of it went into the record carried on.
            bytes_.NoBlock();
            bytes_.Correct(-static_cast<std::ptrdiff_t>(work.charged));
            work.charged = 0;
            work.block.reset();
            continue;
        }
        bytes_.Correct(static_cast<std::ptrdiff_t>(block.buffer.capacity()) -
                       static_cast<std::ptrdiff_t>(before));
        work.charged += block.buffer.capacity() - before;
        block.sequence = sequence++;
        work.scan = false;
        rows_.Push(std::move(work));
        if (cutter_.Done()) {
            break;
        }
    }
    if (!stop_ && !cutter_.Done()) {
        Work last;
        last.block = std::make_unique<Block>();
        if (cutter_.Finish(*last.block)) {
            last.charged = last.block->buffer.capacity();
            bytes_.ToRead(last.charged, choice_);
            last.block->sequence = sequence++;
            rows_.Push(std::move(last));
        }
    }
    std::lock_guard lock(doneMutex_);
    blocks_ = sequence;
    cutting_ = false;
    doneReady_.notify_all();
}

void Pipeline::DoRows() {
    Stages stages(choice_);
    Work work;
    // Blocks first: a chunk's scan is for a job that has none, where the cutter has not taken it.
    while (rows_.TakeIf(work, [](const Work &w) { return !w.scan; }) || rows_.Pop(work)) {
        Do(stages, work);
    }
}

void Pipeline::Do(Stages &stages, Work &work) {
    if (work.scan) {
        // Where its records end, as if it began outside quotes: the cutter sees whether it did.
        Block &chunk = *work.block;
        chunk.scan = ScanChunk(chunk.Bytes(), delimiter_, QuoteState::kUnquoted);
        chunk.scanned = true;
        Scanned(std::move(work));
        return;
    }
    if (work.redo) {
        bytes_.TakenBack(work.block->sequence);
    }
    Block &block = *work.block;
    if (!block.readError) {
        RowStage &stage = stages.For(block);
        BlockResult &result = block.result;
        result.Clear();
        if (block.overlongLine != 0) {
            stage.Overlong(block.overlongLine, result);
        }
        // The outcome in pieces, the room of each counted in flight before it is composed.
        const std::string_view records = block.Bytes();
        const bool pages = stage.Context().pages.has_value();
        long line = block.firstLine;
        std::size_t at = 0, counted = result.Bytes();
        while (true) {
            const std::size_t room = result.out.CapacityFor(kPieceBytes + kRowBytes) -
                                     result.out.Capacity() + (pages ? kPieceBytes : 0);
            const BytesInFlight::Answer answer = bytes_.ToCompose(block.sequence, room, choice_);
            if (answer == BytesInFlight::kStop) {
                break;
            }
            if (answer == BytesInFlight::kOlderFirst) {
                // An older block sent back waits for a worker: this one does it first.
                Work older;
                const auto isOlder = [&](const Work &w) {
                    return w.redo && w.block->sequence < block.sequence;
                };
                if (rows_.TakeIf(older, isOlder)) {
                    Do(stages, older);
                }
                continue;
            }
            result.out.Room(kPieceBytes + kRowBytes);
            if (at < records.size()) {
                at += stage.ProcessSome(records.substr(at), line, result,
                                        result.out.Size() + kPieceBytes);
            }
            const std::size_t now = result.Bytes();
            bytes_.Correct(static_cast<std::ptrdiff_t>(now - counted) -
                           static_cast<std::ptrdiff_t>(room));
            work.charged += now - counted;
            counted = now;
            if (at >= records.size() || result.fatal) {
                break;
            }
        }
        if (!records.empty()) {
            const double ratio = static_cast<double>(result.out.Size() + result.pages.size()) /
                                 static_cast<double>(records.size());
            if (!measured_.exchange(true)) {
                ratio_ = ratio;
            } else {
                double seen = ratio_.load();
                while (seen < ratio && !ratio_.compare_exchange_weak(seen, ratio)) {
                }
            }
        }
    }
    const long sequence = block.sequence;
    std::lock_guard lock(doneMutex_);
    done_.emplace(sequence, std::move(work));
    doneReady_.notify_all();
}

void Pipeline::Decide() {
    // A block done while the encoding was open whose output depends on it, and every block after
    // it, until the encoding is told: their records only.
    std::vector<Work> held;
    long next = 0;
    while (true) {
        Work work;
        {
            std::unique_lock lock(doneMutex_);
            doneReady_.wait(lock, [&] {
                return stop_ || done_.count(next) > 0 || (!held.empty() && choice_.Told()) ||
                       (!cutting_ && next >= blocks_ && held.empty());
            });
            if (stop_) {
                break;
            }
            if (!held.empty() && choice_.Told()) {
                // Back to the workers, before every block cut since, to be done with the run's
                // context; then they come again in order.
                next = held.front().block->sequence;
                for (const Work &back : held) {
                    bytes_.SentBack(back.block->sequence);
                }
                for (auto back = held.rbegin(); back != held.rend(); ++back) {
                    back->redo = true;
                    rows_.Push(std::move(*back), true);
                }
                held.clear();
                continue;
            }
            const auto found = done_.find(next);
            if (found == done_.end()) {
                break;  // every block decided
            }
            work = std::move(found->second);
            done_.erase(found);
        }
        ++next;
        Block &block = *work.block;
        const bool redo =
            !block.readError && choice_.MayRedo(block.context) && !IsAscii(block.result.out.View());
        if (!held.empty() || redo) {
            // Its outcome dropped, its records kept.
            const std::size_t records = block.buffer.capacity();
            bytes_.Correct(-static_cast<std::ptrdiff_t>(work.charged - records));
            work.charged = records;
            block.result = BlockResult();
            held.push_back(std::move(work));
            continue;
        }
        written_.Push(std::move(work));
    }
    written_.Close();
    rows_.Close();
}

void Pipeline::Write() {
    Work work;
    while (written_.Pop(work)) {
        const bool ok = writer_.Write(*work.block);
        // Its buffers are kept, and stay counted, for the next read.
        Block &block = *work.block;
        block.result.Clear();
        // Kept for the next reads: there are no more blocks than the reader's tokens.
        const std::size_t kept = block.buffer.capacity() + block.result.Bytes();
        if (bytes_.Written(block.sequence, work.charged, kept)) {
            work.charged = kept;
            std::lock_guard lock(freeMutex_);
            free_.push_back(std::move(work));
        }
        work = {};
        if (!ok) {
            break;
        }
    }
}

void Pipeline::Stop() {
    {
        std::lock_guard lock(doneMutex_);
        stop_ = true;
    }
    doneReady_.notify_all();
    {
        // The reader and the cutter see the stop before they wait again.
        std::lock_guard lock(cutMutex_);
    }
    cutReady_.notify_all();
    bytes_.Stop();
    rows_.Close(true);
    written_.Close(true);
}

void Pipeline::Run() {
    std::thread reader([this] { Read(); });
    std::thread cutter([this] { Cut(); });
    std::thread decider([this] { Decide(); });
    Write();
    Stop();
    {
        // A reader blocked on an input that stays open is woken until it sees the stop.
        std::unique_lock lock(cutMutex_);
        while (reading_) {
            lock.unlock();
            input_.Interrupt();
            lock.lock();
            cutReady_.wait_for(lock, std::chrono::milliseconds(10), [&] { return !reading_; });
        }
    }
    reader.join();
    cutter.join();
    decider.join();
    // Only the reader starts workers: now that it is done, they are all there.
    for (std::thread &worker : workers_) {
        worker.join();
    }
}

}  // namespace

void RunPipeline(EncodingChoice &choice, CsvReader &reader, BlockWriter &writer, unsigned jobs) {
    Pipeline(choice, reader, writer, jobs).Run();
}

}  // namespace tributello::batch
