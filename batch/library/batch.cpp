// SPDX-License-Identifier: EUPL-1.2
#include "batch.h"

#include <cstring>

#include "columns.h"
#include "cp1252.h"
#include "csv.h"
#include "pipeline.h"
#include "rows.h"
#include "separator.h"

namespace tributello::batch {
namespace {

std::string Plural(long n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

constexpr const char *kTooManyColumns = "l'intestazione ha pi\u00F9 di 4096 colonne";

// The decimal separator of a run, and where it comes from.
struct SeparatorChoice {
    char decimal = ',';
    SeparatorSource source = SeparatorSource::kOption;
    bool grouping = true;  // thousands may be grouped: the separator is known
};

// The start of a list: its delimiter, header and columns, its encoding where it is told before
// the rows (by --encoding, a byte-order mark or the header itself), its decimal separator.
struct ListStart {
    char delimiter = ';';
    CsvRecord header;
    std::optional<Encoding> encoding;
    std::vector<std::string> names;  // the header in UTF-8
    ColumnIndex columns{};
    SeparatorChoice separator;
};

// A failure of the whole list, at a line.
struct ListError {
    long line = 1;
    std::string message;
    bool separatorUnknown = false;  // the list's numbers do not tell its decimal separator
};

// UTF-16, with a byte-order mark or without one (ASCII text with every other byte 0).
bool LooksLikeUtf16(std::string_view start) {
    if (start.size() >= 2 &&
        (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF")) {
        return true;
    }
    const auto zero = [&](std::size_t i) { return start[i] == '\0'; };
    return start.size() >= 4 && zero(0) != zero(1) && zero(0) == zero(2) && zero(1) == zero(3);
}

// The header record, with the message of a header over kMaxFields fields about its columns.
bool ReadHeader(CsvReader &reader, CsvRecord &header) {
    try {
        return reader.Next(header);
    } catch (const CsvError &e) {
        if (std::strcmp(e.what(), ProblemText(RecordProblem::kTooManyFields)) == 0) {
            throw CsvError(e.line, kTooManyColumns);
        }
        throw;
    }
}

// A byte-order mark after empty lines, or a second one, is no part of the first column's name.
void StripByteOrderMarks(CsvRecord &header) {
    if (!header.fields.empty()) {
        std::string &first = header.fields.front();
        while (first.rfind("\xEF\xBB\xBF", 0) == 0) {
            first.erase(0, 3);
        }
    }
}

// Reads the header, and the encoding where it is told before the rows: given, or told by a
// byte-order mark or by the header's first byte outside ASCII.
std::optional<ListError> OpenList(const Options &options, CsvReader &reader, ListStart &list) {
    try {
        while (reader.Pending().size() < 4 && reader.ReadMore(1 << 16)) {
        }
        if (LooksLikeUtf16(reader.Pending())) {
            return ListError{1,
                             "il file \u00E8 in UTF-16: salvarlo come \"CSV UTF-8\" o come \"CSV "
                             "(delimitato dal separatore di elenco)\""};
        }
        if (options.delimiter) {
            list.delimiter = *options.delimiter;
            reader.UseDelimiter(list.delimiter);
        } else {
            list.delimiter = reader.DetectDelimiter();
        }
        if (!ReadHeader(reader, list.header)) {
            return ListError{reader.Line(), "il file \u00E8 vuoto: manca l'intestazione"};
        }
    } catch (const CsvError &e) {
        return ListError{e.line, e.what()};
    }
    if (options.encoding) {
        list.encoding = options.encoding;
    } else if (reader.HadByteOrderMark()) {
        list.encoding = Encoding::kUtf8;
    } else {
        for (const std::string &field : list.header.fields) {
            if (!list.encoding) {
                list.encoding = EncodingOfFirstNonAscii(field);
            }
        }
    }
    if (list.encoding.value_or(Encoding::kUtf8) == Encoding::kUtf8) {
        StripByteOrderMarks(list.header);
    }
    return std::nullopt;
}

// The header's names and the columns they give. An encoding still open leaves an ASCII header,
// which reads alike in both.
std::optional<ListError> ReadColumns(ListStart &list) {
    const CsvRecord &header = list.header;
    const Encoding encoding = list.encoding.value_or(Encoding::kUtf8);
    if (header.fields.size() > kMaxFields) {
        return ListError{header.line, kTooManyColumns};
    }
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string &field = header.fields[i];
        if (FirstInvalidByte(field, encoding) != std::string_view::npos) {
            return ListError{header.line, std::string("il testo dell'intestazione non \u00E8 ") +
                                              EncodingName(encoding) + " valido (colonna " +
                                              std::to_string(i + 1) + ")"};
        }
        std::string utf8;
        AppendConverted(utf8, field, encoding, Encoding::kUtf8);
        list.names.push_back(std::move(utf8));
    }
    std::string error;
    const auto columns = FindColumns(list.names, list.delimiter, error);
    if (!columns) {
        return ListError{header.line, error};
    }
    list.columns = *columns;
    return std::nullopt;
}

// Reads on until `watch` tells the encoding, within its window: for the runs that want it known
// before the rows (the page's), and for a message that shows a text of the list.
Encoding TellEncoding(CsvReader &reader, EncodingWatch &watch) {
    watch.Look(reader.Pending(), 0);
    while (!watch.Told()) {
        if (reader.AtEnd()) {
            watch.End();
            break;
        }
        const std::size_t pending = reader.Pending().size();
        reader.ReadMore(std::min(2 * pending + (1 << 16), kEncodingWindow));
        watch.Look(reader.Pending(), 0);
    }
    return *watch.Told();
}

// What every row shares, the list read in `encoding`: the header's columns, the encodings, the
// separator, the reports' texts.
RowContext MakeContext(const Options &options, const CsvReader &reader, const ListStart &list,
                       Encoding encoding, std::string_view name, bool pages) {
    RowContext context;
    context.options = &options;
    context.name = std::string(name);
    context.delimiter = list.delimiter;
    context.input = encoding;
    context.output = options.outputEncoding.value_or(
        OutputEncoding{encoding, encoding == Encoding::kUtf8 && reader.HadByteOrderMark()});
    context.lineEnd = std::string(reader.FirstLineEnd());
    context.header = list.names;
    context.columns = list.columns;
    context.decimal = list.separator.decimal;
    context.source = list.separator.source;
    context.grouping = list.separator.grouping;
    context.otherSeparator = context.decimal == ',' ? '.' : context.decimal == '.' ? ',' : '\0';
    AppendConverted(context.separator, std::string_view(&context.decimal, 1), Encoding::kCp1252,
                    context.output.encoding);
    if (options.report) {
        context.report.emplace(options.date, context.decimal, context.output.encoding,
                               context.lineEnd);
    }
    if (pages) {
        context.pages.emplace(options.date, context.decimal, Encoding::kUtf8, "\n");
    }
    return context;
}

// The decimal separator: --decimal where it is given (the person's word, even against the list:
// the summary then hints at the other); otherwise what the list's numbers tell, and the system's
// separator only where they tell nothing. Thousands are grouped only with a separator that is
// known, and a list whose numbers are all ambiguous ("4,750") is not guessed at.
std::optional<ListError> DecideSeparator(const Options &options, CsvReader &reader, ListStart &list,
                                         EncodingWatch &watch) {
    SeparatorChoice &choice = list.separator;
    choice = {options.separator, SeparatorSource::kOption, true};
    if (options.separatorFromSystem) {
        try {
            // The rows' own checks say which records and numbers may tell.
            const RowContext utf8 = MakeContext(options, reader, list, Encoding::kUtf8, "", false);
            const RowContext cp1252 =
                MakeContext(options, reader, list, Encoding::kCp1252, "", false);
            RowStage utf8Rows(utf8), cp1252Rows(cp1252);
            const ListSeparator told = ReadListSeparator(reader, list.delimiter, utf8Rows,
                                                         cp1252Rows, list.encoding, watch);
            if (told.told != 0) {
                choice = {told.told, SeparatorSource::kList, true};
            } else if (told.ambiguousLine != 0) {
                const Encoding encoding =
                    list.encoding ? *list.encoding : TellEncoding(reader, watch);
                std::string shown;
                AppendConverted(shown, told.ambiguous, encoding, Encoding::kUtf8);
                return ListError{
                    list.header.line,
                    "i numeri dell'elenco non dicono quale sia il separatore decimale (\"" + shown +
                        "\" alla riga " + std::to_string(told.ambiguousLine) +
                        " pu\u00F2 essere letto in due modi)",
                    true};
            } else {
                choice = {options.separator, SeparatorSource::kSystem, false};
            }
        } catch (const CsvError &e) {
            return ListError{e.line, e.what()};
        }
    }
    if (choice.decimal == list.delimiter) {
        const std::string shown = list.delimiter == '\t' ? "tab" : std::string(1, list.delimiter);
        return ListError{list.header.line, "il separatore decimale \"" + shown +
                                               "\" \u00E8 anche il delimitatore dei campi: "
                                               "indicare l'altro con --decimal (o il "
                                               "delimitatore con --delimiter)"};
    }
    return std::nullopt;
}

// The output's first bytes: the byte-order mark, and in CSV the header with the added columns.
std::optional<ListError> Head(const RowContext &context, const CsvRecord &header,
                              ByteBuffer &head) {
    if (context.output.encoding == Encoding::kUtf8 && context.output.byteOrderMark) {
        head.Room(3);
        head.Write("\xEF\xBB\xBF");
    }
    if (context.options->report) {
        return std::nullopt;
    }
    for (const std::string &field : header.fields) {
        std::string converted;
        if (!AppendConverted(converted, field, context.input, context.output.encoding)) {
            return ListError{header.line,
                             "un nome di colonna non ha posto in Windows-1252, la codifica "
                             "dell'uscita"};
        }
        AppendField(head, converted, context.delimiter);
        head.Room(1);
        head.Put(context.delimiter);
    }
    for (std::size_t i = 0; i < kResultColumns.size(); ++i) {
        head.Room(32);
        head.Write(kResultColumns[i]);
        if (i + 1 < kResultColumns.size()) {
            head.Put(context.delimiter);
        }
    }
    head.Room(2);
    head.Write(context.lineEnd);
    return std::nullopt;
}

}  // namespace

char SeparatorHint(const RowContext &context, const RunStats &stats) {
    return context.otherSeparator != 0 && 2 * stats.notANumber > stats.rows &&
                   2 * stats.otherSeparatorReads > stats.notANumber
               ? context.otherSeparator
               : '\0';
}

// Rows read, accepted and refused, the first refused line, the decimal separator and where it
// came from, and the other separator where it would read most of the rows that are refused.
void WriteSummary(const RowContext &context, const RunStats &stats, std::FILE *errors) {
    const std::string separator = Cp1252ToUtf8(std::string_view(&context.decimal, 1));
    const char *const source = context.source == SeparatorSource::kList ? " (dall'elenco)"
                               : context.source == SeparatorSource::kSystem
                                   ? " (quello del sistema)"
                                   : "";
    std::string from = source;
    if (context.source == SeparatorSource::kOption && stats.disagreeingLine != 0) {
        from = std::string(" (indicato, ma i numeri dell'elenco dicono \"") + stats.disagreeing +
               "\" alla riga " + std::to_string(stats.disagreeingLine) + ")";
    }
    std::string summary = "tributello-batch: " + context.name + ": " +
                          Plural(stats.rows, "riga letta", "righe lette") + ", " +
                          Plural(stats.accepted, "accettata", "accettate") + ", " +
                          Plural(stats.refused, "rifiutata", "rifiutate");
    if (stats.refused > 0) {
        summary += " (la prima alla riga " + std::to_string(stats.firstRefusedLine) + ")";
    }
    summary += "; separatore decimale \"" + separator + "\"" + from;
    std::fprintf(errors, "%s\n", summary.c_str());
    if (stats.ambiguous > 0) {
        std::fprintf(errors,
                     "tributello-batch: %s: in %s un numero pu\u00F2 essere letto in due modi "
                     "(la prima alla riga %ld) e l'elenco non dice quale sia il separatore "
                     "decimale: %s\n",
                     context.name.c_str(), Plural(stats.ambiguous, "riga", "righe").c_str(),
                     stats.firstAmbiguousLine, kGiveTheSeparator);
    }
    if (SeparatorHint(context, stats) != 0) {
        std::fprintf(errors,
                     "tributello-batch: %s: in %s un numero non si legge con il separatore "
                     "decimale \"%s\"%s, ma con \"%c\" s\u00EC: provare --decimal %c\n",
                     context.name.c_str(), Plural(stats.notANumber, "riga", "righe").c_str(),
                     separator.c_str(), source, context.otherSeparator, context.otherSeparator);
    }
}

namespace {

// Writes a failure of the whole list.
void Fail(const ListError &error, std::string_view name, std::FILE *errors, MessageSink *messages) {
    const ListMessage message{error.line, 0, error.message, true, error.separatorUnknown};
    std::fputs(MessageLine(name, message).c_str(), errors);
    if (messages != nullptr) {
        messages->Message(message);
    }
}

// The steps before the rows, where the encoding may stay open: the list's start, or why not.
std::optional<ListError> Begin(const Options &options, CsvReader &reader, ListStart &list,
                               EncodingWatch &watch) {
    std::optional<ListError> error = OpenList(options, reader, list);
    if (!error) {
        error = ReadColumns(list);
    }
    if (!error) {
        error = DecideSeparator(options, reader, list, watch);
    }
    return error;
}

}  // namespace

bool StartRun(const Options &options, CsvReader &reader, std::string_view inputName,
              PageSink *pages, RowContext &context, ByteBuffer &head, std::FILE *errors,
              MessageSink *messages) {
    ListStart list;
    EncodingWatch watch;
    std::optional<ListError> error = Begin(options, reader, list, watch);
    if (!error) {
        try {
            const Encoding encoding = list.encoding ? *list.encoding : TellEncoding(reader, watch);
            context = MakeContext(options, reader, list, encoding, inputName, pages != nullptr);
            error = Head(context, list.header, head);
        } catch (const CsvError &e) {
            error = ListError{e.line, e.what()};
        }
    }
    if (error) {
        Fail(*error, inputName, errors, messages);
        return false;
    }
    return true;
}

int Run(const Options &options, InputSource &input, std::string_view inputName, std::FILE *output,
        std::FILE *errors, PageSink *pages, MessageSink *messages) {
    CsvReader reader(input);
    ListStart list;
    EncodingWatch watch;
    std::optional<ListError> error = Begin(options, reader, list, watch);
    // The encoding where what was read of the list tells it; else it stays open and the rows
    // stream (EncodingChoice).
    if (!error && !list.encoding) {
        watch.Look(reader.Pending(), 0);
        if (reader.AtEnd()) {
            watch.End();
        }
        list.encoding = watch.Told();
    }
    std::optional<EncodingChoice> choice;
    ByteBuffer head;
    if (!error) {
        const auto context = [&](Encoding encoding) {
            return MakeContext(options, reader, list, encoding, inputName, pages != nullptr);
        };
        if (list.encoding) {
            choice.emplace(context(*list.encoding));
        } else {
            choice.emplace(context(Encoding::kUtf8), context(Encoding::kCp1252), watch);
        }
        // The same bytes in both, where the encoding is open: the header is ASCII, a
        // byte-order mark would have told it.
        error = Head(choice->Current(), list.header, head);
    }
    if (error) {
        Fail(*error, inputName, errors, messages);
        return kFailed;
    }

    BlockWriter writer(output, errors, pages, std::string(inputName), messages);
    if (!writer.WriteBytes(head.View())) {
        return kFailed;
    }
    RunPipeline(*choice, reader, writer, options.jobs);
    if (writer.Failed() || !writer.Finish()) {
        return kFailed;
    }
    if (!options.quiet) {
        WriteSummary(choice->Current(), writer.Stats(), errors);
    }
    std::fflush(errors);
    return writer.Stats().refused > 0 ? kSomeRefused : kAllAccepted;
}

bool IsCalendarDate(const Date &date) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.month < 1 || date.month > 12 || date.day < 1) {
        return false;
    }
    const int year = date.year;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return date.day <= kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
}

bool AllowedSeparator(char separator) {
    const auto c = static_cast<unsigned char>(separator);
    // Not the euro sign (0x80) either: a number may carry it as its currency.
    if (c <= 0x20 || c == 0x7F || c == 0x80 || c == 0xA0 || (c >= '0' && c <= '9')) {
        return false;
    }
    if (IsUndefinedInCp1252(c)) {
        return false;
    }
    return separator != '+' && separator != '-' && separator != 'E' && separator != 'e' &&
           separator != '"';
}

bool AllowedDelimiter(char delimiter) {
    const auto c = static_cast<unsigned char>(delimiter);
    if (delimiter == '\t') {
        return true;
    }
    const bool punctuation = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
                             (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
    return punctuation && delimiter != '"';
}

}  // namespace tributello::batch
