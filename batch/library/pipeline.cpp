// SPDX-License-Identifier: EUPL-1.2
#include "pipeline.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#if !defined(__EMSCRIPTEN__)
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#endif

#include "stream.h"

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
    if (from == 0 && ScanHoldsFrom(chunk.scan, rest, state_)) {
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

void DoBlock(RowStage &stage, std::string_view records, long firstLine, long overlongLine,
             BlockResult &result) {
    if (overlongLine != 0) {
        stage.Overlong(overlongLine, result);
    }
    if (!records.empty()) {
        stage.Process(records, firstLine, result);
    }
}

bool BlockWriter::Write(const Block &block) {
    const bool redo =
        choice_ != nullptr && choice_->MayRedo(block.context) && !IsAscii(block.result.out.View());
    if (!kept_.empty() || redo) {
        if (!choice_->Told() && !block.readError) {
            kept_.push_back({std::string(block.Bytes()), block.firstLine, block.overlongLine});
            return true;
        }
        if (!WriteKept()) {
            return false;
        }
    }
    if (block.readError) {
        std::fputs(MessageLine(name_, *block.readError).c_str(), errors_);
        if (messages_ != nullptr) {
            messages_->Message(*block.readError);
        }
        failed_ = true;
        return false;
    }
    if (redo) {
        return WriteRedone(block.Bytes(), block.firstLine, block.overlongLine);
    }
    return WriteResult(block.result);
}

// A block done again with the run's context, now that the encoding is told, and written.
bool BlockWriter::WriteRedone(std::string_view records, long firstLine, long overlongLine) {
    if (!redo_) {
        redo_.emplace(choice_->Current());
    }
    redone_.Clear();
    DoBlock(*redo_, records, firstLine, overlongLine, redone_);
    return WriteResult(redone_);
}

// The blocks kept while the encoding was open.
bool BlockWriter::WriteKept() {
    std::vector<Kept> kept;
    kept.swap(kept_);
    for (const Kept &block : kept) {
        if (!WriteRedone(block.records, block.firstLine, block.overlongLine)) {
            return false;
        }
    }
    return true;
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
    if (!kept_.empty() && !WriteKept()) {
        return false;
    }
    if (std::fflush(output_) != 0 || std::ferror(output_)) {
        return WriteFailed();
    }
    return true;
}

namespace {

// A job's row stages: one for each context a run may have.
class Stages {
public:
    explicit Stages(const EncodingChoice &choice) : choice_(choice) {}

    // Does the block's rows with the context of the moment.
    void Work(Block &block) {
        if (block.readError) {
            return;
        }
        const RowContext &context = choice_.Current();
        std::optional<RowStage> &stage =
            stages_[0] && &stages_[0]->Context() != &context ? stages_[1] : stages_[0];
        if (!stage) {
            stage.emplace(context);
        }
        block.context = &context;
        DoBlock(*stage, block.Bytes(), block.firstLine, block.overlongLine, block.result);
    }

private:
    const EncodingChoice &choice_;
    std::optional<RowStage> stages_[2];
};

// The stages in one thread: one chunk after the other.
[[maybe_unused]] void RunOneJob(EncodingChoice &choice, CsvReader &reader, BlockWriter &writer) {
    const char delimiter = choice.Current().delimiter;
    ChunkReader chunks(reader, &choice);
    BlockCutter cutter(delimiter, reader.Line());
    Stages stages(choice);
    Block block;
    auto finish = [&] {
        stages.Work(block);
        return writer.Write(block);
    };
    while (chunks.Next(block)) {
        if (!block.readError) {
            block.scan = ScanChunk(block.Bytes(), delimiter, QuoteState::kUnquoted);
        }
        if (cutter.Cut(block) && !finish()) {
            return;
        }
        if (cutter.Done()) {
            return;
        }
    }
    if (cutter.Finish(block)) {
        finish();
    }
}

#if !defined(__EMSCRIPTEN__)

std::size_t OutputBytes(const BlockResult &result) {
    std::size_t bytes = result.out.View().size() + result.pages.size();
    for (const ListMessage &message : result.messages) {
        bytes += sizeof message + message.text.size();
    }
    return bytes;
}

// The stages in threads: a reader of chunks, a cutter of blocks, `jobs` workers that scan chunks
// and do blocks, and the calling thread writing the blocks in input order. The bytes of the
// blocks not yet written (each chunk with the outcome it is expected to have, then with the
// outcome it had) stay within kBytesInFlight.
class ManyJobs {
public:
    ManyJobs(EncodingChoice &choice, CsvReader &reader, BlockWriter &writer, unsigned jobs)
        : choice_(choice),
          delimiter_(choice.Current().delimiter),
          chunks_(reader, &choice),
          cutter_(delimiter_, reader.Line()),
          writer_(writer),
          jobs_(jobs),
          mostBlocks_(2 * jobs + 4),
          mostUncut_(jobs + 8) {}

    void Run();

private:
    enum class Stage { kRead, kScanning, kScanned };
    struct Slot {
        Block block;
        Stage stage = Stage::kRead;
        std::size_t charged = 0;   // its bytes counted in flight
        std::size_t expected = 0;  // of those, the guess of its outcome, until it is done
    };

    void Read();
    void CutBlocks();
    void WorkOn();
    // Starts one more worker where work waits for one and not every job has started: a short
    // list, the most common, is done without starting threads it would not use.
    void MoreWorkers();
    void WriteInOrder();
    Slot *Take();
    void Give(Slot *slot);
    void Charge(Slot *slot, std::size_t bytes);
    // The next chunk's size: the largest where the outcomes are about as long as the input, less
    // where they are many times longer (reports), so that every job has chunks within the bytes.
    std::size_t ChunkBytes() const {
        const double share = static_cast<double>(kBytesInFlight) / static_cast<double>(mostBlocks_);
        const auto bytes = static_cast<std::size_t>(share / (1 + ratio_));
        return std::clamp(bytes, ChunkReader::kLeastChunkBytes, ChunkReader::kChunkBytes);
    }
    std::size_t Footprint() const { return Block::kHeadroom + ChunkBytes() + 1; }
    std::size_t Expected() const {
        return static_cast<std::size_t>(ratio_ * static_cast<double>(ChunkBytes()));
    }
    bool Fits(std::size_t bytes) const {
        return inFlight_ + bytes <= kBytesInFlight || inFlight_ == 0;
    }

    EncodingChoice &choice_;
    const char delimiter_;
    ChunkReader chunks_;
    BlockCutter cutter_;
    BlockWriter &writer_;
    const unsigned jobs_;
    const std::size_t mostBlocks_;
    // Chunks read and not yet cut: enough for every job to scan one, few while the cutter skips
    // an overlong record.
    const std::size_t mostUncut_;

    std::mutex mutex_;
    std::condition_variable readerWakes_, cutterWakes_, workersWake_, writerWakes_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Slot *> free_;
    std::deque<Slot *> toCut_;   // chunks in input order
    std::deque<Slot *> toScan_;  // chunks no worker took yet
    std::deque<std::pair<long, Slot *>> toDo_;
    std::map<long, Slot *> done_;
    std::size_t inFlight_ = 0;
    std::size_t blocks_ = 0;  // slots taken
    double ratio_ = 64;       // the largest outcome per byte of a block seen (a guess before)
    bool measured_ = false;
    long nextToWrite_ = 0;
    long produced_ = 0;
    bool readerDone_ = false, cutterDone_ = false, stop_ = false;
    std::vector<std::thread> workers_;  // started as work comes for them, by the reader and cutter
    unsigned idle_ = 0;                 // workers waiting for work
};

ManyJobs::Slot *ManyJobs::Take() {
    ++blocks_;
    if (free_.empty()) {
        slots_.push_back(std::make_unique<Slot>());
        return slots_.back().get();
    }
    Slot *slot = free_.back();
    free_.pop_back();
    return slot;
}

void ManyJobs::Give(Slot *slot) {
    --blocks_;
    inFlight_ -= slot->charged;
    slot->charged = 0;
    slot->expected = 0;
    free_.push_back(slot);
    // The reader, once stopped for room, goes on when there is room for a few chunks.
    const std::size_t few = std::min<std::size_t>(4, mostBlocks_ / 2);
    const std::size_t room = std::min(few * (Footprint() + Expected()), kBytesInFlight / 2);
    if (blocks_ == 0 || (blocks_ + few <= mostBlocks_ && Fits(room))) {
        readerWakes_.notify_one();
    }
}

void ManyJobs::Charge(Slot *slot, std::size_t bytes) {
    inFlight_ += bytes;
    slot->charged += bytes;
}

void ManyJobs::Read() {
    while (true) {
        Slot *slot = nullptr;
        std::size_t size = 0;
        {
            std::unique_lock lock(mutex_);
            // Room for the chunk and for the outcome it is expected to have.
            readerWakes_.wait(lock, [&] {
                return stop_ ||
                       (Fits(Footprint() + Expected()) && blocks_ < mostBlocks_ &&
                        toCut_.size() < mostUncut_) ||
                       blocks_ == 0;
            });
            if (stop_) {
                break;
            }
            slot = Take();
            size = ChunkBytes();
            slot->expected = Expected();
            Charge(slot, Footprint() + slot->expected);
        }
        const bool more = chunks_.Next(slot->block, size);
        std::unique_lock lock(mutex_);
        if (!more || stop_) {
            Give(slot);
            break;
        }
        toCut_.push_back(slot);
        if (!slot->block.readError) {
            slot->stage = Stage::kRead;
            toScan_.push_back(slot);
            MoreWorkers();
            workersWake_.notify_one();
        } else {
            slot->stage = Stage::kScanned;
        }
        cutterWakes_.notify_one();
        if (slot->block.readError) {
            break;
        }
    }
    std::unique_lock lock(mutex_);
    readerDone_ = true;
    cutterWakes_.notify_one();
}

void ManyJobs::CutBlocks() {
    long sequence = 0;
    while (true) {
        Slot *slot = nullptr;
        bool scanHere = false;
        {
            std::unique_lock lock(mutex_);
            cutterWakes_.wait(lock, [&] {
                return stop_ || (toCut_.empty() && readerDone_) ||
                       (!toCut_.empty() && toCut_.front()->stage != Stage::kScanning);
            });
            if (stop_ || toCut_.empty()) {
                break;
            }
            slot = toCut_.front();
            toCut_.pop_front();
            if (toCut_.size() == mostUncut_ / 2) {
                readerWakes_.notify_one();
            }
            if (slot->stage == Stage::kRead) {
                // No worker took it yet: it is the oldest, at the front.
                toScan_.pop_front();
                scanHere = true;
            }
        }
        Block &block = slot->block;
        if (scanHere) {
            block.scan = ScanChunk(block.Bytes(), delimiter_, QuoteState::kUnquoted);
        }
        const std::size_t before = block.buffer.size();
        const bool made = cutter_.Cut(block);
        std::unique_lock lock(mutex_);
        if (!made) {
            Give(slot);
            continue;
        }
        if (block.buffer.size() > before) {
            Charge(slot, block.buffer.size() - before);  // a long carried record put before
        }
        toDo_.emplace_back(sequence++, slot);
        MoreWorkers();
        workersWake_.notify_one();
        if (cutter_.Done()) {
            break;
        }
    }
    std::unique_lock lock(mutex_);
    if (!stop_ && !cutter_.Done()) {
        Slot *slot = Take();
        lock.unlock();
        const bool made = cutter_.Finish(slot->block);
        lock.lock();
        if (made) {
            Charge(slot, slot->block.buffer.size());
            toDo_.emplace_back(sequence++, slot);
            MoreWorkers();
        } else {
            Give(slot);
        }
    }
    cutterDone_ = true;
    produced_ = sequence;
    workersWake_.notify_all();
    writerWakes_.notify_one();
}

void ManyJobs::MoreWorkers() {
    if (workers_.size() < jobs_ && toDo_.size() + toScan_.size() > idle_) {
        workers_.emplace_back([this] { WorkOn(); });
    }
}

void ManyJobs::WorkOn() {
    Stages stages(choice_);
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        workersWake_.wait(
            lock, [&] { return stop_ || !toDo_.empty() || !toScan_.empty() || cutterDone_; });
        --idle_;
        if (stop_ || (toDo_.empty() && toScan_.empty())) {
            break;
        }
        // Scans first: the cutter waits for them, and they are short.
        if (!toScan_.empty()) {
            Slot *slot = toScan_.front();
            toScan_.pop_front();
            slot->stage = Stage::kScanning;
            lock.unlock();
            Block &block = slot->block;
            block.scan = ScanChunk(block.Bytes(), delimiter_, QuoteState::kUnquoted);
            lock.lock();
            slot->stage = Stage::kScanned;
            if (!toCut_.empty() && toCut_.front() == slot) {
                cutterWakes_.notify_one();
            }
            continue;
        }
        const auto [sequence, slot] = toDo_.front();
        toDo_.pop_front();
        lock.unlock();
        stages.Work(slot->block);
        const std::size_t input = slot->block.end - slot->block.begin;
        const std::size_t output = OutputBytes(slot->block.result);
        lock.lock();
        // The outcome's bytes instead of the guess, and a better guess for the next chunks.
        inFlight_ -= slot->expected;
        slot->charged -= slot->expected;
        slot->expected = 0;
        Charge(slot, output);
        if (input > 0) {
            const double ratio = static_cast<double>(output) / static_cast<double>(input);
            ratio_ = measured_ ? std::max(ratio_, ratio) : ratio;
            measured_ = true;
        }
        done_.emplace(sequence, slot);
        if (sequence == nextToWrite_) {
            writerWakes_.notify_one();
        }
    }
}

void ManyJobs::WriteInOrder() {
    while (true) {
        Slot *slot = nullptr;
        {
            std::unique_lock lock(mutex_);
            writerWakes_.wait(lock, [&] {
                return done_.count(nextToWrite_) > 0 || (cutterDone_ && nextToWrite_ >= produced_);
            });
            const auto found = done_.find(nextToWrite_);
            if (found == done_.end()) {
                return;
            }
            slot = found->second;
            done_.erase(found);
        }
        const bool ok = writer_.Write(slot->block);
        std::unique_lock lock(mutex_);
        Give(slot);
        ++nextToWrite_;
        if (!ok) {
            return;
        }
    }
}

void ManyJobs::Run() {
    PrepareReadInterrupt();
    std::thread reader([this] { Read(); });
    std::thread cutter([this] { CutBlocks(); });
    WriteInOrder();
    {
        std::unique_lock lock(mutex_);
        stop_ = true;
        readerWakes_.notify_all();
        cutterWakes_.notify_all();
        workersWake_.notify_all();
        // A reader blocked on an input that stays open is woken until it sees the stop.
        while (!readerDone_) {
            lock.unlock();
            InterruptRead(reader);
            lock.lock();
            cutterWakes_.wait_for(lock, std::chrono::milliseconds(10), [&] { return readerDone_; });
        }
    }
    reader.join();
    cutter.join();
    // Only the reader and the cutter start workers: now that they are done, the list is whole.
    for (std::thread &worker : workers_) {
        worker.join();
    }
}

#endif

}  // namespace

void RunPipeline(EncodingChoice &choice, CsvReader &reader, BlockWriter &writer, unsigned jobs) {
#if defined(__EMSCRIPTEN__)
    (void)jobs;
    RunOneJob(choice, reader, writer);  // a WebAssembly module without threads
#else
    // Even one job gets a reader thread of its own: reading overlaps the computation.
    ManyJobs(choice, reader, writer, jobs).Run();
#endif
}

}  // namespace tributello::batch
