// SPDX-License-Identifier: EUPL-1.2
// The module's entry points for lists: the batch tool's own stages (batch.h, pipeline.h, rows.h),
// one call each, so that the page can run them on several workers: one opens the list and cuts
// it into blocks of whole records, the others run the row stage on the blocks, and the page
// writes their outputs in input order. Node's tributello-batch runs them all in one module.
//
// Texts and bytes cross through two buffers: the host puts a call's texts or block into the
// input buffer (tb_list_in), and takes a call's bytes from the output buffer (tb_list_out). The
// messages of a call are kept as data: for each, its line and column (0 where it names none),
// its text and the whole line as the tool writes it.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "batch.h"
#include "binding_io.h"
#include "pipeline.h"
#include "rows.h"
#include "window.h"

using namespace tributello;

namespace {

constexpr std::string_view kProgram = "tributello-batch: ";

// An open list, and the stages that read it and do its rows.
struct List {
    batch::Options options;
    web::HostInput input;
    std::unique_ptr<batch::CsvReader> reader;
    batch::RowContext context;
    std::unique_ptr<batch::ChunkReader> chunks;
    std::unique_ptr<batch::BlockCutter> cutter;
    bool read = false;  // the input has ended: the cutter gave its last block, or nothing follows
    std::unique_ptr<batch::RowStage> stage;
    batch::Block block;
    batch::RunStats stats;
};

std::unique_ptr<List> list;
std::vector<char> in;            // what the host put for the next call
std::string_view out;            // the bytes the last call gave
std::string outText;             // where `out` points when a call composed its bytes
std::string messageBytes;        // the texts of the last call's messages
std::vector<int> messageFields;  // count, then line, column, text, length, whole, length, kind
int stats[10];                   // a block's or the run's RunStats, as tb_list_stats gives them
// How the messages' lines ask for the decimal separator that a list's numbers do not tell: as
// the tool does for the Node tool; not at all for the page, which words that itself.
std::string_view advice = batch::kGiveTheSeparator;

// Collects what the tool writes to its message stream.
class MessageStream {
public:
    MessageStream() : file_(open_memstream(&data_, &size_)) {}
    ~MessageStream() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
        std::free(data_);
    }
    std::FILE *File() const { return file_; }
    std::string_view Text() {
        std::fflush(file_);
        return {data_, size_};
    }

private:
    char *data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE *file_;
};

// Adds a message: its line and column, its text, its line as written, and its kind: 1 where it
// asks for the decimal separator that the list's numbers do not tell, 2 where it names a number
// that tells another separator than the one given (the run names the first only), else 0.
void KeepMessage(long line, long column, std::string_view text, std::string_view whole,
                 int kind = 0) {
    ++messageFields[0];
    messageFields.insert(
        messageFields.end(),
        {static_cast<int>(line), static_cast<int>(column), static_cast<int>(messageBytes.size()),
         static_cast<int>(text.size()), static_cast<int>(messageBytes.size() + text.size()),
         static_cast<int>(whole.size()), kind});
    messageBytes.append(text);
    messageBytes.append(whole);
}

// Keeps the messages about the list `name`, each with its line as the tool writes it.
void KeepMessages(const std::vector<batch::ListMessage> &messages, const std::string &name) {
    messageBytes.clear();
    messageFields.assign(1, 0);
    for (const batch::ListMessage &message : messages) {
        std::string whole = batch::MessageLine(name, message, advice);
        whole.pop_back();  // its line feed
        KeepMessage(message.line, message.column, message.text, whole,
                    message.separatorUnknown ? 1
                    : message.disagreeing    ? 2
                                             : 0);
    }
}

// Keeps the lines of `text`, messages about no line of a list (a usage error, the summary).
void KeepText(std::string_view text) {
    KeepMessages({}, {});
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view whole = text.substr(0, end);
        const std::string_view shown =
            whole.starts_with(kProgram) ? whole.substr(kProgram.size()) : whole;
        KeepMessage(0, 0, shown, whole);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// Collects the messages of a run as data.
class MessageList : public batch::MessageSink {
public:
    void Message(const batch::ListMessage &message) override { messages.push_back(message); }
    std::vector<batch::ListMessage> messages;
};

void KeepStats(const batch::RunStats &s) {
    const long values[10] = {s.rows,
                             s.accepted,
                             s.refused,
                             s.firstRefusedLine,
                             s.notANumber,
                             s.otherSeparatorReads,
                             s.ambiguous,
                             s.firstAmbiguousLine,
                             s.disagreeingLine,
                             static_cast<unsigned char>(s.disagreeing)};
    for (int i = 0; i < 10; ++i) {
        stats[i] = static_cast<int>(values[i]);
    }
}

void Give(std::string text) {
    outText = std::move(text);
    out = outText;
}

}  // namespace

extern "C" {

// Room for `size` bytes that the next call reads.
EMSCRIPTEN_KEEPALIVE char *tb_list_in(int size) {
    in.resize(static_cast<std::size_t>(size));
    return in.data();
}

EMSCRIPTEN_KEEPALIVE const char *tb_list_out() {
    return out.data();
}
EMSCRIPTEN_KEEPALIVE int tb_list_out_size() {
    return static_cast<int>(out.size());
}
EMSCRIPTEN_KEEPALIVE const int *tb_list_messages() {
    return messageFields.data();
}
EMSCRIPTEN_KEEPALIVE const char *tb_list_message_bytes() {
    return messageBytes.data();
}
EMSCRIPTEN_KEEPALIVE const int *tb_list_stats() {
    return stats;
}

}  // extern "C"

namespace {

// The texts the host put in the input buffer: `count` lengths (32-bit), then as many UTF-8 texts.
std::vector<std::string> InputTexts(int count) {
    std::vector<std::string> texts;
    const char *text = in.data() + 4 * count;
    for (int i = 0; i < count; ++i) {
        std::int32_t length = 0;
        std::memcpy(&length, in.data() + 4 * i, 4);
        texts.emplace_back(text, static_cast<std::size_t>(length));
        text += length;
    }
    return texts;
}

// Opens the list `file` (named `name` in the messages) with `options`, as the tool's Run begins.
// `encoding` is the list's when known (0 UTF-8, 1 Windows-1252), -1 to tell it as the tool does.
int Open(const batch::Options &options, const std::string &file, const std::string &name,
         int encoding) {
    MessageStream errors;
    if (const int error = web::OpenInput(file)) {
        std::fprintf(errors.File(), "tributello-batch: %s: %s\n", file.c_str(),
                     std::strerror(error));
        KeepText(errors.Text());
        return batch::kFailed;
    }
    list = std::make_unique<List>();
    list->options = options;
    if (encoding >= 0) {
        list->options.encoding = encoding == 0 ? batch::Encoding::kUtf8 : batch::Encoding::kCp1252;
    }
    list->reader = std::make_unique<batch::CsvReader>(list->input);
    batch::ByteBuffer head;
    MessageList messages;
    if (!batch::StartRun(list->options, *list->reader, name, nullptr, list->context, head,
                         errors.File(), &messages)) {
        KeepMessages(messages.messages, name);
        list.reset();
        return batch::kFailed;
    }
    list->chunks = std::make_unique<batch::ChunkReader>(*list->reader);
    list->cutter =
        std::make_unique<batch::BlockCutter>(list->context.delimiter, list->reader->Line());
    list->stage = std::make_unique<batch::RowStage>(list->context);
    Give(std::string(head.View()));
    KeepMessages({}, {});
    return -1;
}

}  // namespace

extern "C" {

// Opens a list as tributello-batch with this command line would (the Node tool): the input
// buffer holds `count` texts (InputTexts): the system's decimal symbol, then the arguments; the
// date is the default of --date. The input is the host's (binding_io.h). Gives -1 when the list
// is open, its output's first bytes in the output buffer; else the run is over, with this exit
// status (--help and --version: their text in the output buffer).
EMSCRIPTEN_KEEPALIVE int tb_list_open(int count, int year, int month, int day) {
    list.reset();
    out = {};
    advice = batch::kGiveTheSeparator;
    std::vector<std::string> args = InputTexts(count);
    MessageStream errors;
    if (args.empty()) {
        KeepText({});
        return batch::kFailed;
    }
    const std::string symbol = args.front();
    args.erase(args.begin());
    const auto command = batch::ParseArguments(args, model::SeparatorOf(symbol),
                                               Date{year, month, day}, 1, errors.File());
    if (!command) {
        KeepText(errors.Text());
        return batch::kFailed;
    }
    if (command->help || command->version) {
        Give(command->help ? batch::UsageText(false) : batch::VersionText());
        KeepText({});
        return batch::kAllAccepted;
    }
    if (!command->pdf.empty() || !command->output.empty()) {
        std::fputs("tributello-batch: --pdf e --output non ci sono qui\n", errors.File());
        KeepText(errors.Text());
        return batch::kFailed;
    }
    return Open(command->options, command->file,
                command->file == "-" ? "(standard input)" : command->file, -1);
}

// Opens a list for the page, its options as data: the input buffer holds the file's name as one
// text (InputTexts). The reports' date; `decimal` the decimal separator chosen (an ASCII byte), or
// 0 for the system's, `systemDecimal`, where the list's numbers do not tell; `report` for the
// reports instead of the CSV; `encoding` as Open takes it. The output is UTF-8. Gives what
// tb_list_open gives; the messages that ask for the decimal separator (kind 1) leave the asking to
// the page.
EMSCRIPTEN_KEEPALIVE int tb_list_open_page(int year, int month, int day, int decimal,
                                           int systemDecimal, int report, int encoding) {
    list.reset();
    out = {};
    advice = {};
    const std::string name = InputTexts(1)[0];
    batch::Options options;
    options.date = Date{year, month, day};
    options.separator = static_cast<char>(decimal != 0 ? decimal : systemDecimal);
    options.separatorFromSystem = decimal == 0;
    options.report = report != 0;
    options.outputEncoding = batch::OutputEncoding{batch::Encoding::kUtf8, false};
    if (!batch::IsCalendarDate(options.date) || !batch::AllowedSeparator(options.separator)) {
        KeepText("tributello-batch: data o separatore decimale non validi");
        return batch::kFailed;
    }
    return Open(options, name, name, encoding);
}

// How the open list is read: 0 UTF-8, 1 Windows-1252.
EMSCRIPTEN_KEEPALIVE int tb_list_encoding() {
    return list && list->context.input == batch::Encoding::kCp1252 ? 1 : 0;
}

// The open list's decimal separator, and where it comes from: the separator's byte, plus 256 when
// the list's own numbers told it, 512 when it is the system's (the page's choice), 0 when given.
EMSCRIPTEN_KEEPALIVE int tb_list_separator() {
    if (!list) {
        return 0;
    }
    const int source = list->context.source == batch::SeparatorSource::kList     ? 256
                       : list->context.source == batch::SeparatorSource::kSystem ? 512
                                                                                 : 0;
    return static_cast<unsigned char>(list->context.decimal) + source;
}

// Cuts the next block of whole records from the open list: 0 at the end of the list; 1 with the
// block's bytes in the output buffer, the line of its first record and, where a record too long
// to read comes first, that record's line (else 0); 2 when the list cannot be read on, the
// message saying why, which ends the run once the blocks before it are written.
EMSCRIPTEN_KEEPALIVE int tb_list_next(int *firstLine, int *overlongLine) {
    KeepMessages({}, {});
    batch::Block &block = list->block;
    // The native pipeline's first two stages, in turn.
    if (list->read || !batch::NextBlock(*list->chunks, *list->cutter, block)) {
        list->read = true;
        out = {};
        return 0;
    }
    *firstLine = static_cast<int>(block.firstLine);
    *overlongLine = static_cast<int>(block.overlongLine);
    out = block.Bytes();
    if (block.readError) {
        KeepMessages({*block.readError}, list->context.name);
        return 2;
    }
    return 1;
}

// The row stage on the block in the input buffer (whole records from line `firstLine`, after the
// record too long to read on `overlongLine` where that is not 0): its output in the output
// buffer, its messages, its RunStats in tb_list_stats. 1 when the run ends after this block,
// else 0.
EMSCRIPTEN_KEEPALIVE int tb_list_rows(int firstLine, int overlongLine) {
    // The block as the page's worker has it: its records in the input buffer.
    batch::Block &block = list->block;
    block.buffer.swap(in);
    block.readError.reset();
    block.begin = 0;
    block.end = block.buffer.size();
    block.firstLine = firstLine;
    block.overlongLine = overlongLine;
    batch::DoBlock(*list->stage, block);
    const batch::BlockResult &result = block.result;
    out = result.out.View();
    KeepMessages(result.messages, list->context.name);
    KeepStats(result.stats);
    return result.fatal ? 1 : 0;
}

// Adds a written block's RunStats (as tb_list_stats gave them), in input order.
EMSCRIPTEN_KEEPALIVE void tb_list_add(int rows, int accepted, int refused, int firstRefusedLine,
                                      int notANumber, int otherSeparatorReads, int ambiguous,
                                      int firstAmbiguousLine, int disagreeingLine,
                                      int disagreeing) {
    batch::RunStats block;
    block.rows = rows;
    block.accepted = accepted;
    block.refused = refused;
    block.firstRefusedLine = firstRefusedLine;
    block.notANumber = notANumber;
    block.otherSeparatorReads = otherSeparatorReads;
    block.ambiguous = ambiguous;
    block.firstAmbiguousLine = firstAmbiguousLine;
    block.disagreeingLine = disagreeingLine;
    block.disagreeing = static_cast<char>(disagreeing);
    list->stats.Add(block);
}

// The end of a run whose blocks were all written: the summary in the messages (none with
// --quiet), the run's RunStats, and the exit status.
EMSCRIPTEN_KEEPALIVE int tb_list_finish() {
    MessageStream errors;
    if (!list->options.quiet) {
        batch::WriteSummary(list->context, list->stats, errors.File());
    }
    KeepText(errors.Text());
    KeepStats(list->stats);
    return list->stats.refused > 0 ? batch::kSomeRefused : batch::kAllAccepted;
}

// The other decimal separator where it would read the rows the run's one does not (the
// summary's hint), else 0.
EMSCRIPTEN_KEEPALIVE int tb_list_hint() {
    return list ? static_cast<unsigned char>(batch::SeparatorHint(list->context, list->stats)) : 0;
}

// Closes the open list.
EMSCRIPTEN_KEEPALIVE void tb_list_close() {
    list.reset();
}

}  // extern "C"
