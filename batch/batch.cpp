#include "batch.h"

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

#include "columns.h"
#include "csv.h"
#include "pipeline.h"
#include "rows.h"

namespace tributello::batch {

// ---- The first stage: blocks of whole records ----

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
                if (state == kQuoted) {
                    error = "virgolette aperte qui e mai chiuse";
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
                lastWasCr = false;
                if (c == '\n') {
                    if (state != kQuoted) {
                        reader_.Consume(i + 1, 0);
                        return true;
                    }
                    continue;  // the LF of a quoted CRLF, counted with its CR
                }
                if (state != kQuoted) {
                    reader_.Consume(i, 0);
                    return true;
                }
            }
            if (seen == kMaxRecordBytes && state == kQuoted) {
                error = "virgolette aperte qui e non chiuse entro 1 MiB";
                lineEnds = quoteLineEnds;
                return false;
            }
            switch (state) {
                case kFieldStart:
                case kUnquoted:
                    if (c == '"' && state == kFieldStart) {
                        state = kQuoted;
                        quoteLineEnds = lineEnds;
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
                case kQuoteInQuoted:
                    if (c == '"') {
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
            }
        }
        reader_.Consume(i, 0);
    }
}

bool BlockReader::Next(Block &block) {
    if (done_) {
        return false;
    }
    block.result.Clear();
    block.bytes.clear();
    block.overlong = false;
    block.atEnd = false;
    block.readError.clear();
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
            if (pending.size() > kMaxRecordBytes) {
                std::string error;
                if (!SkipOverlong(lineEnds, error)) {
                    block.readError = "tributello-batch: " + name_ + ":" +
                                      std::to_string(block.firstLine + lineEnds) + ": " + error +
                                      "\n";
                    done_ = true;
                    return true;
                }
                block.overlong = true;
                reader_.Consume(0, lineEnds);
                return true;
            }
            // Read on for the record's end, but not much beyond the longest record.
            reader_.ReadMore(std::min(pending.size() * 2, kMaxRecordBytes + kBlockBytes));
        }
    } catch (const CsvError &e) {
        block.readError =
            "tributello-batch: " + name_ + ":" + std::to_string(e.line) + ": " + e.what() + "\n";
        done_ = true;
        return true;
    }
}

// ---- The last stage: the outcomes in order ----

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
    if (!block.readError.empty()) {
        std::fputs(block.readError.c_str(), errors_);
        failed_ = true;
        return false;
    }
    const BlockResult &r = block.result;
    stats_.Add(r.stats);
    if (!WriteBytes(r.out.View())) {
        return false;
    }
    if (!r.messages.empty()) {
        std::fwrite(r.messages.data(), 1, r.messages.size(), errors_);
    }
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

namespace {

void Work(RowStage &stage, Block &block) {
    if (!block.readError.empty()) {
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
                freeReady.wait(lock, [&] { return !free.empty() || stop; });
                if (stop) {
                    break;
                }
                block = free.back();
                free.pop_back();
            }
            const bool more = blocks.Next(*block);
            std::unique_lock lock(mutex);
            if (!more) {
                free.push_back(block);
                break;
            }
            todo.emplace_back(sequence++, block);
            todoReady.notify_one();
            if (!block->readError.empty()) {
                break;
            }
        }
        std::unique_lock lock(mutex);
        readerDone = true;
        produced = sequence;
        todoReady.notify_all();
        doneReady.notify_all();
    });
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < jobs; ++i) {
        workers.emplace_back([&] {
            RowStage stage(context);
            while (true) {
                std::pair<long, Block *> item;
                {
                    std::unique_lock lock(mutex);
                    todoReady.wait(lock, [&] { return !todo.empty() || stop || readerDone; });
                    if (stop || todo.empty()) {
                        break;
                    }
                    item = todo.front();
                    todo.pop_front();
                }
                Work(stage, *item.second);
                std::unique_lock lock(mutex);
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
            if (found == done.end()) {
                break;
            }
            block = found->second;
            done.erase(found);
        }
        const bool ok = writer.Write(*block);
        std::unique_lock lock(mutex);
        free.push_back(block);
        freeReady.notify_one();
        if (!ok) {
            break;
        }
    }
    {
        std::unique_lock lock(mutex);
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

std::string Plural(long n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The index of the first byte outside ASCII in `bytes`, or npos.
std::size_t FirstNonAscii(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The encoding is told by the first byte outside ASCII within this much of the input.
constexpr std::size_t kEncodingLookahead = 2 << 20;

}  // namespace

int Run(const Options &options, std::FILE *input, std::string_view inputName, std::FILE *output,
        std::FILE *errors, PageSink *pages, Encoding *readAs) {
    const std::string name(inputName);
    auto fail = [&](long line, const std::string &message) {
        std::fprintf(errors, "tributello-batch: %s:%ld: %s\n", name.c_str(), line, message.c_str());
        return kFailed;
    };

    CsvReader reader(input);
    CsvRecord header;
    char delimiter = ';';
    Encoding encoding = Encoding::kUtf8;
    try {
        reader.ReadMore(1 << 16);
        const std::string_view start = reader.Pending();
        if (start.size() >= 2 &&
            (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF")) {
            return fail(1,
                        "il file \u00E8 in UTF-16: salvarlo come \"CSV UTF-8\" o come \"CSV "
                        "(delimitato dal separatore di elenco)\"");
        }
        if (options.delimiter) {
            delimiter = *options.delimiter;
            reader.UseDelimiter(delimiter);
        } else {
            delimiter = reader.DetectDelimiter();
        }
        if (!reader.Next(header)) {
            return fail(reader.Line(), "il file \u00E8 vuoto: manca l'intestazione");
        }
        // The encoding: given, or told by a byte-order mark, or by the first byte outside ASCII.
        if (options.encoding) {
            encoding = *options.encoding;
        } else if (!reader.HadByteOrderMark()) {
            std::optional<Encoding> told;
            for (const std::string &field : header.fields) {
                if (!told) {
                    told = EncodingOfFirstNonAscii(field);
                }
            }
            for (std::size_t scanned = 0; !told;) {
                const std::string_view pending = reader.Pending();
                const std::size_t at = FirstNonAscii(pending.substr(scanned));
                if (at != std::string_view::npos &&
                    (scanned + at + 4 <= pending.size() || reader.AtEnd())) {
                    told = EncodingOfFirstNonAscii(pending.substr(scanned + at));
                    break;
                }
                if (at == std::string_view::npos) {
                    scanned = pending.size();
                }
                if (reader.AtEnd() || pending.size() >= kEncodingLookahead) {
                    break;
                }
                reader.ReadMore(std::min(2 * pending.size() + (1 << 16), kEncodingLookahead + 16));
            }
            encoding = told.value_or(Encoding::kUtf8);
        }
    } catch (const CsvError &e) {
        return fail(e.line, e.what());
    }

    if (readAs != nullptr) {
        *readAs = encoding;
    }
    RowContext context;
    context.options = &options;
    context.name = name;
    context.delimiter = delimiter;
    context.input = encoding;
    context.output = options.outputEncoding.value_or(
        OutputEncoding{encoding, encoding == Encoding::kUtf8 && reader.HadByteOrderMark()});
    context.lineEnd = std::string(reader.FirstLineEnd());
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string &field = header.fields[i];
        const std::size_t bad = FirstInvalidByte(field, encoding);
        if (bad != std::string_view::npos) {
            return fail(header.line, std::string("il testo dell'intestazione non \u00E8 ") +
                                         EncodingName(encoding) + " valido (colonna " +
                                         std::to_string(i + 1) + ")");
        }
        std::string utf8;
        AppendConverted(utf8, field, encoding, Encoding::kUtf8);
        context.header.push_back(std::move(utf8));
    }
    if (header.fields.size() > kMaxFields) {
        return fail(header.line, "l'intestazione ha pi\u00F9 di 4096 colonne");
    }
    std::string error;
    const auto columns = FindColumns(context.header, delimiter, error);
    if (!columns) {
        return fail(header.line, error);
    }
    context.columns = *columns;
    if (options.separator == delimiter) {
        const std::string shown = delimiter == '\t' ? "tab" : std::string(1, delimiter);
        return fail(header.line, "il separatore decimale \"" + shown +
                                     "\" \u00E8 anche il delimitatore dei campi: indicare "
                                     "l'altro con --decimal (o il delimitatore con --delimiter)");
    }
    context.otherSeparator = options.separator == ',' ? '.' : options.separator == '.' ? ',' : '\0';
    AppendConverted(context.separator, std::string_view(&options.separator, 1), Encoding::kCp1252,
                    context.output.encoding);
    if (options.report) {
        context.report.emplace(options.date, options.separator, context.output.encoding,
                               context.lineEnd);
    }
    if (pages != nullptr) {
        context.pages.emplace(options.date, options.separator, Encoding::kUtf8, "\n");
    }

    BlockWriter writer(output, errors, pages);
    // The output's first bytes: the byte-order mark, and in CSV the header with the added columns.
    ByteBuffer first;
    if (context.output.encoding == Encoding::kUtf8 && context.output.byteOrderMark) {
        first.Room(3);
        first.Write("\xEF\xBB\xBF");
    }
    if (!options.report) {
        for (const std::string &field : header.fields) {
            std::string converted;
            if (!AppendConverted(converted, field, encoding, context.output.encoding)) {
                return fail(header.line,
                            "un nome di colonna non ha posto in Windows-1252, la codifica "
                            "dell'uscita");
            }
            AppendField(first, converted, delimiter);
            first.Room(1);
            first.Put(delimiter);
        }
        for (std::size_t i = 0; i < kResultColumns.size(); ++i) {
            first.Room(32);
            first.Write(kResultColumns[i]);
            if (i + 1 < kResultColumns.size()) {
                first.Put(delimiter);
            }
        }
        first.Room(2);
        first.Write(context.lineEnd);
    }
    if (!writer.WriteBytes(first.View())) {
        return kFailed;
    }

    BlockReader blocks(reader, delimiter, name);
#if defined(__EMSCRIPTEN__)
    RunOneJob(context, blocks, writer);  // a WebAssembly module without threads
#else
    // Even one job gets a reader thread of its own: reading overlaps the computation.
    RunManyJobs(context, blocks, writer, options.jobs);
#endif
    if (writer.Failed() || !writer.Finish()) {
        return kFailed;
    }

    const RunStats &stats = writer.Stats();
    if (!options.quiet) {
        std::string summary = "tributello-batch: " + name + ": " +
                              Plural(stats.rows, "riga letta", "righe lette") + ", " +
                              Plural(stats.accepted, "accettata", "accettate") + ", " +
                              Plural(stats.refused, "rifiutata", "rifiutate");
        if (stats.refused > 0) {
            summary += " (la prima alla riga " + std::to_string(stats.firstRefusedLine) + ")";
        }
        std::fprintf(errors, "%s\n", summary.c_str());
        if (context.otherSeparator != 0 && 2 * stats.notANumber > stats.rows &&
            2 * stats.otherSeparatorReads > stats.notANumber) {
            std::fprintf(errors,
                         "tributello-batch: %s: in %s un numero non si legge con il separatore "
                         "decimale \"%c\"%s, ma con \"%c\" s\u00EC: provare --decimal %c\n",
                         name.c_str(), Plural(stats.notANumber, "riga", "righe").c_str(),
                         options.separator,
                         options.separatorFromSystem ? " (quello del sistema)" : "",
                         context.otherSeparator, context.otherSeparator);
        }
    }
    std::fflush(errors);
    return stats.refused > 0 ? kSomeRefused : kAllAccepted;
}

}  // namespace tributello::batch
