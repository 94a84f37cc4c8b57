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

// Runs one CSV list from input to exit status. Run has StartRun read the start of the list, fill
// the RowContext that the rows share and build the output's first bytes. It then writes those
// bytes, passes the rows through the pipeline and sums up. The steps of the start depend on each
// other: the delimiter is needed for the header, the encoding for the column names, and the
// columns for the decimal separator. A failure there travels as a ListError with its line, and is
// reported before anything is written to the output.
std::string Plural(long n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The index of the first byte outside ASCII in `bytes`, or npos.
std::size_t FirstNonAscii(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast, a byte such as 0xE8 would be negative where char is signed, and would
        // never be found.
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Used by both ReadHeader and MakeContext. The figure is written out in the text and not made from
// kMaxFields, so the two must be changed together.
constexpr const char *kTooManyColumns = "l'intestazione ha pi\u00F9 di 4096 colonne";

// The encoding is told by the first byte outside ASCII within this much of the input.
constexpr std::size_t kEncodingLookahead = 2 << 20;

// The start of a list: its delimiter, header and encoding.
struct ListStart {
    char delimiter = ';';
    // The fields are still bytes in the list's encoding; MakeContext converts them to UTF-8.
    CsvRecord header;
    // OpenList relies on this default when a byte-order mark is found, and returns without setting
    // the encoding.
    Encoding encoding = Encoding::kUtf8;
};

// A failure of the whole list, at a line.
struct ListError {
    long line = 1;
    std::string message;
};

// UTF-16, with a byte-order mark or without one (ASCII text with every other byte 0).
bool LooksLikeUtf16(std::string_view start) {
    // The two marks are those of little-endian and big-endian UTF-16.
    if (start.size() >= 2 &&
        (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF")) {
        return true;
    }
    const auto zero = [&](std::size_t i) { return start[i] == '\0'; };
    // For the bytes 'a', 0, 'b', 0 the zeros are at 1 and 3 but not at 0 and 2, so the test holds.
    // The size is tested first because the lambda indexes without a check.
    return start.size() >= 4 && zero(0) != zero(1) && zero(0) == zero(2) && zero(1) == zero(3);
}

// The header record, with the message of a header over kMaxFields fields about its columns.
bool ReadHeader(CsvReader &reader, CsvRecord &header) {
    try {
        return reader.Next(header);
    } catch (const CsvError &e) {
        // The problem reaches this point only as the error's text, so it is recognised by
        // comparing with ProblemText. Rewording that text is harmless, as both sides take it from
        // there.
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
        // rfind from position 0 can match only at the start, so marks further on in the name are
        // left alone.
        while (first.rfind("\xEF\xBB\xBF", 0) == 0) {
            first.erase(0, 3);
        }
    }
}

// Reads the header and tells the encoding: given, or told by a byte-order mark, or by the first
// byte outside ASCII within kEncodingLookahead.
std::optional<ListError> OpenList(const Options &options, CsvReader &reader, ListStart &list) {
    try {
        // Makes room for 64 KiB and reads once; a pipe may deliver less.
        reader.ReadMore(1 << 16);
        const std::string_view start = reader.Pending();
        // Tested before the delimiter and header are read, while `start` still points at valid
        // bytes: the reader's next fill may move or enlarge its buffer.
        if (LooksLikeUtf16(start)) {
            return ListError{1,
                             "il file \u00E8 in UTF-16: salvarlo come \"CSV UTF-8\" o come \"CSV "
                             "(delimitato dal separatore di elenco)\""};
        }
        if (options.delimiter) {
            list.delimiter = *options.delimiter;
            // Besides setting the delimiter, this skips a byte-order mark and empty lines.
            // DetectDelimiter does the same through its own call.
            reader.UseDelimiter(list.delimiter);
        } else {
            list.delimiter = reader.DetectDelimiter();
        }
        if (!ReadHeader(reader, list.header)) {
            return ListError{reader.Line(), "il file \u00E8 vuoto: manca l'intestazione"};
        }
        // A given encoding outranks a byte-order mark. Under Windows-1252 the three bytes are
        // ordinary characters, so they are not stripped from the name.
        if (options.encoding) {
            list.encoding = *options.encoding;
            if (list.encoding == Encoding::kUtf8) {
                StripByteOrderMarks(list.header);
            }
            return std::nullopt;
        }
        if (reader.HadByteOrderMark()) {
            StripByteOrderMarks(list.header);
            return std::nullopt;
        }
        std::optional<Encoding> told;
        // The header has already been taken from the reader and is no longer in Pending(), so its
        // fields are searched first.
        for (const std::string &field : list.header.fields) {
            if (!told) {
                told = EncodingOfFirstNonAscii(field);
            }
        }
        // `scanned` is the number of leading bytes known to be ASCII. It stays right between
        // rounds because no record is taken, so Pending() keeps beginning at the same byte.
        for (std::size_t scanned = 0; !told;) {
            // The view is taken anew each round, since ReadMore may move the bytes.
            const std::string_view pending = reader.Pending();
            const std::size_t at = FirstNonAscii(pending.substr(scanned));
            // Four bytes are the longest UTF-8 character. With 100 bytes pending and the byte
            // found at 98, more is read before judging, unless the input has ended.
            if (at != std::string_view::npos &&
                (scanned + at + 4 <= pending.size() || reader.AtEnd())) {
                told = EncodingOfFirstNonAscii(pending.substr(scanned + at));
                break;
            }
            if (at == std::string_view::npos) {
                // Advances only when everything pending is ASCII; a byte found too near the end is
                // found again in the next round.
                scanned = pending.size();
            }
            if (reader.AtEnd() || pending.size() >= kEncodingLookahead) {
                break;
            }
            // The room asked for grows from round to round: with 65536 bytes pending it is 196608.
            // The cap keeps a long ASCII list from being read whole into memory.
            reader.ReadMore(std::min(2 * pending.size() + (1 << 16), kEncodingLookahead + 16));
        }
        // Where nothing was told, UTF-8 is taken; text that is all ASCII reads the same in both
        // encodings.
        list.encoding = told.value_or(Encoding::kUtf8);
        if (list.encoding == Encoding::kUtf8) {
            StripByteOrderMarks(list.header);
        }
        return std::nullopt;
    } catch (const CsvError &e) {
        return ListError{e.line, e.what()};
    }
}

// The decimal separator: --decimal where it is given (the person's word, even against the list:
// the summary then hints at the other); otherwise what the list's numbers tell, and the system's
// separator only where they tell nothing. Thousands are grouped only with a separator that is
// known, and a list whose numbers are all ambiguous ("4,750") is not guessed at.
std::optional<ListError> DecideSeparator(const Options &options, CsvReader &reader,
                                         const ListStart &list, RowContext &context) {
    if (!options.separatorFromSystem) {
        context.decimal = options.separator;
        context.source = SeparatorSource::kOption;
        return std::nullopt;
    }
    ListSeparator told;
    try {
        // Needs context.columns, so MakeContext must have found the columns before it calls this
        // function.
        told = ReadListSeparator(reader, list.delimiter, context.columns);
    } catch (const CsvError &e) {
        return ListError{e.line, e.what()};
    }
    if (told.told != 0) {
        context.decimal = told.told;
        context.source = SeparatorSource::kList;
        return std::nullopt;
    }
    // Comes before the system's separator is tried: "4,750" may be 4.75 or 4750, and a wrong
    // choice would change the amounts without notice.
    if (told.ambiguousLine != 0) {
        std::string shown;
        // The text is quoted from the list in the list's encoding, so it is converted before it
        // joins the message.
        AppendConverted(shown, told.ambiguous, list.encoding, Encoding::kUtf8);
        return ListError{list.header.line,
                         "i numeri dell'elenco non dicono quale sia il separatore decimale (\"" +
                             shown + "\" alla riga " + std::to_string(told.ambiguousLine) +
                             " pu\u00F2 essere letto in due modi): indicarlo con --decimal , "
                             "o --decimal ."};
    }
    context.decimal = options.separator;
    context.source = SeparatorSource::kSystem;
    context.grouping = false;
    return std::nullopt;
}

// What every row shares: the header's columns, the encodings, the separator, the reports' texts.
std::optional<ListError> MakeContext(const Options &options, CsvReader &reader,
                                     const ListStart &list, PageSink *pages, RowContext &context) {
    const CsvRecord &header = list.header;
    // Only the pointer is kept, so the options must outlive the context.
    context.options = &options;
    context.delimiter = list.delimiter;
    context.input = list.encoding;
    // Without --output-encoding the output follows the input, and has a byte-order mark only where
    // a UTF-8 list had one.
    context.output = options.outputEncoding.value_or(OutputEncoding{
        list.encoding, list.encoding == Encoding::kUtf8 && reader.HadByteOrderMark()});
    // The reader learns this from the first record, so the header must have been read. A list with
    // CRLF gives an output with CRLF.
    context.lineEnd = std::string(reader.FirstLineEnd());
    if (header.fields.size() > kMaxFields) {
        return ListError{header.line, kTooManyColumns};
    }
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string &field = header.fields[i];
        // Checking first gives the error a column number, counted from 1, and lets the conversion
        // below go without a check.
        if (FirstInvalidByte(field, list.encoding) != std::string_view::npos) {
            return ListError{header.line, std::string("il testo dell'intestazione non \u00E8 ") +
                                              EncodingName(list.encoding) + " valido (colonna " +
                                              std::to_string(i + 1) + ")"};
        }
        std::string utf8;
        AppendConverted(utf8, field, list.encoding, Encoding::kUtf8);
        context.header.push_back(std::move(utf8));
    }
    std::string error;
    const auto columns = FindColumns(context.header, list.delimiter, error);
    if (!columns) {
        return ListError{header.line, error};
    }
    context.columns = *columns;
    // Runs after the columns are stored and before anything that uses context.decimal.
    if (const auto error = DecideSeparator(options, reader, list, context)) {
        return error;
    }
    // ParseArguments can compare only what was typed. Here the delimiter may have been detected,
    // or the separator read from the list, so the final pair is compared.
    if (context.decimal == list.delimiter) {
        const std::string shown = list.delimiter == '\t' ? "tab" : std::string(1, list.delimiter);
        return ListError{header.line, "il separatore decimale \"" + shown +
                                          "\" \u00E8 anche il delimitatore dei campi: indicare "
                                          "l'altro con --decimal (o il delimitatore con "
                                          "--delimiter)"};
    }
    // The hint knows only the pair comma and point; for another separator the zero means that
    // there is nothing to suggest.
    context.otherSeparator = context.decimal == ',' ? '.' : context.decimal == '.' ? ',' : '\0';
    // The separator is one Windows-1252 byte, but can be longer in the output: 0xB7 becomes the
    // two bytes C2 B7 in UTF-8.
    AppendConverted(context.separator, std::string_view(&context.decimal, 1), Encoding::kCp1252,
                    context.output.encoding);
    if (options.report) {
        context.report.emplace(options.date, context.decimal, context.output.encoding,
                               context.lineEnd);
    }
    // The pages are in UTF-8 with plain line feeds whatever the output's encoding and line ends
    // are.
    if (pages != nullptr) {
        context.pages.emplace(options.date, context.decimal, Encoding::kUtf8, "\n");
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
    // Reports have no header line, so the byte-order mark, if there is one, is all they start
    // with.
    if (context.options->report) {
        return std::nullopt;
    }
    for (const std::string &field : header.fields) {
        std::string converted;
        // Fails for a name from a UTF-8 list with a letter that Windows-1252 lacks, such as a
        // Greek one.
        if (!AppendConverted(converted, field, context.input, context.output.encoding)) {
            return ListError{header.line,
                             "un nome di colonna non ha posto in Windows-1252, la codifica "
                             "dell'uscita"};
        }
        AppendField(head, converted, context.delimiter);
        head.Room(1);
        // Every input column is followed by a delimiter because the result columns come after it;
        // among those, the last has none.
        head.Put(context.delimiter);
    }
    for (std::size_t i = 0; i < kResultColumns.size(); ++i) {
        // The room must cover the name and its delimiter, so a longer result column needs a larger
        // figure. The names are written without conversion and must be the same bytes in both
        // encodings.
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

// Suggests the other separator when more than half the rows have an unreadable number and it would
// read more than half of those. With 10 rows, 6 unreadable and 4 readable the other way, 12 > 10
// and 8 > 6 give the hint; 5 unreadable rows do not. An empty list gives none, as 0 > 0 is false.
char SeparatorHint(const RowContext &context, const RunStats &stats) {
    return context.otherSeparator != 0 && 2 * stats.notANumber > stats.rows &&
                   2 * stats.otherSeparatorReads > stats.notANumber
               ? context.otherSeparator
               : '\0';
}

// Rows read, accepted and refused, the first refused line, the decimal separator and where it
// came from, and the other separator where it would read most of the rows that are refused.
void WriteSummary(const RowContext &context, const RunStats &stats, std::FILE *errors) {
    const char *const from = context.source == SeparatorSource::kList     ? " (dall'elenco)"
                             : context.source == SeparatorSource::kSystem ? " (quello del sistema)"
                                                                          : "";
    const std::string separator = Cp1252ToUtf8(std::string_view(&context.decimal, 1));
    std::string summary = "tributello-batch: " + context.name + ": " +
                          Plural(stats.rows, "riga letta", "righe lette") + ", " +
                          Plural(stats.accepted, "accettata", "accettate") + ", " +
                          Plural(stats.refused, "rifiutata", "rifiutate");
    // The first refused line has a meaning only when a row was refused.
    if (stats.refused > 0) {
        summary += " (la prima alla riga " + std::to_string(stats.firstRefusedLine) + ")";
    }
    summary += "; separatore decimale \"" + separator + "\"" + from;
    std::fprintf(errors, "%s\n", summary.c_str());
    if (SeparatorHint(context, stats) != 0) {
        // The other separator is a comma or a point, so %c can print it; the one in use may be
        // several bytes in UTF-8 and is printed as a string.
        std::fprintf(errors,
                     "tributello-batch: %s: in %s un numero non si legge con il separatore "
                     "decimale \"%s\"%s, ma con \"%c\" s\u00EC: provare --decimal %c\n",
                     context.name.c_str(), Plural(stats.notANumber, "riga", "righe").c_str(),
                     separator.c_str(), from, context.otherSeparator, context.otherSeparator);
    }
}

// Takes the three steps in order, each only if the one before gave no error, and returns false
// after reporting the first error. On success the context is ready for the rows and `head` holds
// the bytes to write before them.
bool StartRun(const Options &options, CsvReader &reader, std::string_view inputName,
              PageSink *pages, RowContext &context, ByteBuffer &head, std::FILE *errors,
              MessageSink *messages) {
    // Set first, because the error line below uses the name.
    context.name = std::string(inputName);
    ListStart list;
    std::optional<ListError> error = OpenList(options, reader, list);
    if (!error) {
        error = MakeContext(options, reader, list, pages, context);
    }
    if (!error) {
        error = Head(context, list.header, head);
    }
    if (error) {
        const ListMessage message{error->line, 0, error->message, true};
        // The same error goes to `errors` as a line and, where there is a sink, to it as a value.
        std::fputs(MessageLine(context.name, message).c_str(), errors);
        if (messages != nullptr) {
            messages->Message(message);
        }
        return false;
    }
    return true;
}

// Returns kFailed when the start of the list or the writing fails, otherwise a status that depends
// on the refused rows. `pages`, `readAs` and `messages` may be null.
int Run(const Options &options, std::FILE *input, std::string_view inputName, std::FILE *output,
        std::FILE *errors, PageSink *pages, Encoding *readAs, MessageSink *messages) {
    CsvReader reader(input);
    RowContext context;
    ByteBuffer head;
    if (!StartRun(options, reader, inputName, pages, context, head, errors, messages)) {
        return kFailed;
    }
    // Set once the encoding is known, even if writing fails later; after a failed start it is left
    // untouched.
    if (readAs != nullptr) {
        *readAs = context.input;
    }

    BlockWriter writer(output, errors, pages, context.name, messages);
    // Written before the pipeline starts, so that the header comes ahead of the rows.
    if (!writer.WriteBytes(head.View())) {
        return kFailed;
    }
    RunPipeline(context, reader, writer, options.jobs);
    // Finish is called only if no write has failed; its own failure counts as well.
    if (writer.Failed() || !writer.Finish()) {
        return kFailed;
    }
    if (!options.quiet) {
        WriteSummary(context, writer.Stats(), errors);
    }
    std::fflush(errors);
    // Refused rows change the status even with --quiet, which leaves out only the summary here.
    return writer.Stats().refused > 0 ? kSomeRefused : kAllAccepted;
}

}  // namespace tributello::batch
