// SPDX-License-Identifier: EUPL-1.2
#include "rows.h"

#include <cstring>

#include "checks.h"
#include "number.h"

namespace tributello::batch {

void RunStats::Add(const RunStats &other) {
    if (firstRefusedLine == 0) {
        firstRefusedLine = other.firstRefusedLine;
    }
    rows += other.rows;
    accepted += other.accepted;
    refused += other.refused;
    notANumber += other.notANumber;
    otherSeparatorReads += other.otherSeparatorReads;
}

void BlockResult::Clear() {
    out.Clear();
    messages.clear();
    pages.clear();
    stats = {};
    lineEnds = 0;
    fatal = false;
}

namespace {

// A number's UTF-8 text in Windows-1252, where the narrow no-break space U+202F, which groups
// thousands in some locales and has no place there, becomes the no-break space.
bool NumberInCp1252(std::string &out, std::string_view text) {
    constexpr std::string_view kNarrowNoBreakSpace = "\xE2\x80\xAF";
    for (std::size_t at; (at = text.find(kNarrowNoBreakSpace)) != std::string_view::npos;) {
        if (!AppendConverted(out, text.substr(0, at), Encoding::kUtf8, Encoding::kCp1252)) {
            return false;
        }
        out.push_back('\xA0');
        text.remove_prefix(at + kNarrowNoBreakSpace.size());
    }
    return AppendConverted(out, text, Encoding::kUtf8, Encoding::kCp1252);
}

constexpr const char *kNoPlaceInOutput =
    "un carattere non ha posto in Windows-1252, la codifica dell'uscita";

// The checks name the numbers in the window's reading order, which the numeric columns share.
constexpr int ColumnOf(NumberField field) {
    return static_cast<int>(field);
}
static_assert(kNumericColumns == kNumberFields);
static_assert(ColumnOf(NumberField::kRendita) == kRendita &&
              ColumnOf(NumberField::kAliquota) == kAliquota &&
              ColumnOf(NumberField::kDetrazione) == kDetrazione &&
              ColumnOf(NumberField::kPercentuale) == kPercentuale &&
              ColumnOf(NumberField::kMesi) == kMesi &&
              ColumnOf(NumberField::kRivalutazione) == kRivalutazione);

Verdict VerdictOf(const CheckOutcome &outcome) {
    Verdict v;
    switch (outcome.stop) {
        case CheckStop::kNotANumber:
            v.esito = std::string(kColumnNames[ColumnOf(outcome.field)]) + ": non \u00E8 un numero";
            v.notANumber = true;
            break;
        case CheckStop::kOverflow:
            v.esito = "importo fuori scala";
            break;
        case CheckStop::kNomeEmpty:
            v.esito = "nome vuoto";
            break;
        case CheckStop::kCognomeEmpty:
            v.esito = "cognome vuoto";
            break;
        case CheckStop::kCodiceFiscaleEmpty:
            v.esito = "codice fiscale vuoto";
            break;
        case CheckStop::kSaldoNotAboveZero:
            v.esito = "importo zero o negativo";
            break;
        case CheckStop::kReport:
            if (outcome.percentualeTooHigh) {
                v.esito = "percentuale superiore a 100";
            }
            if (outcome.mesiTooMany) {
                v.esito += v.esito.empty() ? "" : "; ";
                v.esito += "mesi superiori a 12";
            }
            if (v.esito.empty()) {
                v.accepted = true;
                v.esito = "ok";
            }
            break;
    }
    return v;
}

// The line and column (in characters) of `offset` inside a record that begins on `line`.
void Locate(std::string_view record, std::size_t offset, long line, Encoding encoding, long &atLine,
            long &atColumn) {
    std::size_t lineStart = 0;
    atLine = line;
    for (std::size_t i = 0; i < offset && i < record.size(); ++i) {
        if (record[i] == '\n' ||
            (record[i] == '\r' && (i + 1 >= record.size() || record[i + 1] != '\n'))) {
            ++atLine;
            lineStart = i + 1;
        }
    }
    atColumn =
        static_cast<long>(CharacterCount(record.substr(lineStart, offset - lineStart), encoding)) +
        1;
}

}  // namespace

void RowStage::Message(BlockResult &result, long line, long column, const std::string &text) {
    if (!context_.options->quiet) {
        result.messages.push_back({line, column, text});
    }
}

void RowStage::Process(std::string_view bytes, long firstLine, BlockResult &result) {
    long line = firstLine;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::string_view rest = bytes.substr(done);
        // The block holds whole records: its end ends the last one, a CR there included. Only
        // the input's end can leave a quote open.
        ScanRecord(rest, context_.delimiter, true, record_);
        const std::string_view text = rest.substr(0, record_.length);
        done += record_.length;
        if (record_.problem == RecordProblem::kUnterminated) {
            // Nothing after the quote can be read: the run ends, quiet or not.
            result.messages.push_back({line + record_.problemLineEnds, 0, kQuoteNeverClosed, true});
            result.fatal = true;
            result.lineEnds += record_.lineEnds;
            return;
        }
        // An empty line is no row.
        if (!(record_.fields.size() == 1 && record_.fields[0].empty() && !record_.quoted)) {
            Row(record_, text, line, result);
            if (result.fatal) {
                return;
            }
        }
        line += record_.lineEnds;
        result.lineEnds += record_.lineEnds;
    }
}

void RowStage::Overlong(long line, BlockResult &result) {
    result.stats.rows++;
    Message(result, line, 0, kRecordTooLong);
    Refuse("riga " + std::to_string(line) + ": " + kRecordTooLong, line, result, {});
}

std::size_t RowStage::FieldsInOutput(const std::vector<std::string_view> &fields) {
    // The fields in the output's encoding: as they are, or converted.
    outputFields_.assign(fields.begin(), fields.end());
    if (context_.input == context_.output.encoding) {
        return kAllInOutput;
    }
    converted_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (IsAscii(fields[i])) {
            continue;
        }
        converted_[i].clear();
        if (!AppendConverted(converted_[i], fields[i], context_.input, context_.output.encoding)) {
            return i;
        }
        outputFields_[i] = converted_[i];
    }
    return kAllInOutput;
}

void RowStage::Refuse(const std::string &reason, long line, BlockResult &result,
                      const std::vector<std::string_view> &fields) {
    result.stats.refused++;
    if (result.stats.firstRefusedLine == 0) {
        result.stats.firstRefusedLine = line;
    }
    if (context_.options->report) {
        return;
    }
    // The row's fields as far as they were read, the amounts empty, and the reason with its line.
    const std::size_t count = context_.header.size();
    std::vector<std::string_view> shown(fields.begin(),
                                        fields.begin() + std::min(fields.size(), count));
    if (FieldsInOutput(shown) != kAllInOutput) {
        outputFields_.assign(shown.size(), std::string_view());
    }
    ByteBuffer &out = result.out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i < outputFields_.size()) {
            AppendField(out, outputFields_[i], context_.delimiter);
        }
        out.Room(1);
        out.Put(context_.delimiter);
    }
    RefusedTail(out, reason);
}

void RowStage::RefusedTail(ByteBuffer &out, const std::string &reason) {
    out.Room(5 + context_.lineEnd.size());
    for (int i = 0; i < 5; ++i) {
        out.Put(context_.delimiter);
    }
    esito_.clear();
    AppendConverted(esito_, reason, Encoding::kUtf8, context_.output.encoding);
    AppendField(out, esito_, context_.delimiter);
    out.Room(context_.lineEnd.size());
    out.Write(context_.lineEnd);
}

bool RowStage::Malformed(const ScannedRecord &record, std::string_view bytes, long line, bool ascii,
                         bool controls, BlockResult &result) {
    const std::vector<std::string_view> &fields = record.fields;
    const std::size_t count = context_.header.size();
    std::string problem;
    long problemLine = line, problemColumn = 0;
    if (record.length > kMaxRecordBytes) {
        std::size_t quote = 0;
        if (InsideQuotesAt(bytes, context_.delimiter, kMaxRecordBytes, quote)) {
            // A quote that stays open so long is a broken one: what follows cannot be read.
            long quoteLine = line, quoteColumn = 0;
            Locate(bytes, quote, line, context_.input, quoteLine, quoteColumn);
            result.messages.push_back({quoteLine, 0, kQuoteNotClosedInTime, true});
            result.fatal = true;
            return true;
        }
        problem = kRecordTooLong;
    } else if (record.problem != RecordProblem::kNone) {
        problem = ProblemText(record.problem);
        Locate(bytes, record.problemOffset, line, context_.input, problemLine, problemColumn);
    }
    if (problem.empty() && !ascii) {
        for (std::size_t i = 0; i < fields.size() && problem.empty(); ++i) {
            const std::size_t bad = FirstInvalidByte(fields[i], context_.input);
            if (bad == std::string_view::npos) {
                continue;
            }
            const std::string column =
                i < count ? " (colonna " + context_.header[i] + ")" : std::string();
            if (context_.input == Encoding::kUtf8) {
                problem = "il testo non \u00E8 UTF-8 valido" + column +
                          "; se il file \u00E8 Windows-1252: --encoding windows-1252";
            } else {
                char code[8];
                std::snprintf(code, sizeof code, "0x%02X",
                              static_cast<unsigned char>(fields[i][bad]));
                problem = std::string("il byte ") + code +
                          " non \u00E8 un carattere di Windows-1252" + column;
            }
            const char *at = fields[i].data() + bad;
            if (at >= bytes.data() && at < bytes.data() + bytes.size()) {
                Locate(bytes, at - bytes.data(), line, context_.input, problemLine, problemColumn);
            }
        }
    }
    if (problem.empty() && fields.size() != count) {
        problem = "la riga ha " + std::to_string(fields.size()) + " camp" +
                  (fields.size() == 1 ? "o" : "i") + ", l'intestazione ne ha " +
                  std::to_string(count);
        if (fields.size() < count) {
            const std::size_t missing = count - fields.size();
            problem += missing == 1 ? ": ne manca 1" : ": ne mancano " + std::to_string(missing);
        }
    }
    if (problem.empty() && (controls || !ascii)) {
        for (const Column c : {kNome, kCognome, kCodiceFiscale}) {
            const int i = context_.columns[c];
            if (i >= 0 && HasControlCharacter(fields[i], context_.input)) {
                problem = std::string(c == kNome      ? "nome"
                                      : c == kCognome ? "cognome"
                                                      : "codice fiscale") +
                          ": contiene un a capo o un carattere di controllo";
                break;
            }
        }
    }
    if (problem.empty()) {
        return false;
    }
    Message(result, problemLine, problemColumn, problem);
    Refuse("riga " + std::to_string(problemLine) + ": " + problem, line, result, fields);
    return true;
}

bool RowStage::OtherSeparatorReads(const std::vector<std::string_view> &fields, bool ascii) {
    auto text = [&](int c) {
        const int i = context_.columns[c];
        return i < 0 ? std::string_view() : fields[i];
    };
    std::string_view again[kNumericColumns];
    std::string plain[kNumericColumns];
    for (int c = 0; c < kNumericColumns; ++c) {
        const std::string_view t =
            ascii || IsAscii(text(c)) ? text(c) : std::string_view(numbers_[c]);
        again[c] = SpreadsheetNumber(t, context_.otherSeparator, true, plain[c]);
    }
    const ComputeTexts other{again[0],    again[1],       again[2],
                             again[3],    again[4],       again[5],
                             text(kNome), text(kCognome), text(kCodiceFiscale)};
    return CheckComputation(other, context_.otherSeparator).stop != CheckStop::kNotANumber;
}

bool RowStage::ReportFieldsInOutput(const std::string_view (&shown)[5],
                                    std::string_view (&inOutput)[5], std::string &esito) {
    static const char *const kNames[5] = {"nome", "cognome", "codice fiscale", "aliquota",
                                          "rendita"};
    for (int i = 0; i < 5; ++i) {
        reportFields_[i].clear();
        if (!AppendConverted(reportFields_[i], shown[i], context_.input,
                             context_.output.encoding)) {
            esito = std::string(kNames[i]) + ": " + kNoPlaceInOutput;
            return false;
        }
        inOutput[i] = reportFields_[i];
    }
    return true;
}

void RowStage::Page(const std::string_view (&shown)[5], const IciAmounts &amounts,
                    BlockResult &result) {
    std::string_view utf8[5];
    for (int i = 0; i < 5; ++i) {
        utf8[i] = shown[i];
        if (context_.input != Encoding::kUtf8 && !IsAscii(shown[i])) {
            pageFields_[i].clear();
            AppendConverted(pageFields_[i], shown[i], context_.input, Encoding::kUtf8);
            utf8[i] = pageFields_[i];
        }
    }
    page_.Clear();
    context_.pages->Compose(page_, utf8, amounts);
    result.pages.append(page_.View());
}

void RowStage::Row(const ScannedRecord &record, std::string_view bytes, long line,
                   BlockResult &result) {
    result.stats.rows++;
    const std::vector<std::string_view> &fields = record.fields;
    const Options &options = *context_.options;

    // One look at the record's bytes (without its line end): most rows are plain ASCII without
    // control characters, with as many fields as the header, and need no look at each field.
    bool ascii = true, controls = false;
    const std::string_view last = fields.back();
    const std::size_t contentLength =
        record.quoted ? bytes.size()
                      : static_cast<std::size_t>(last.data() + last.size() - bytes.data());
    LookAt(bytes.substr(0, contentLength), ascii, controls);
    if ((record.length > kMaxRecordBytes || record.problem != RecordProblem::kNone || !ascii ||
         controls || fields.size() != context_.header.size()) &&
        Malformed(record, bytes, line, ascii, controls, result)) {
        return;
    }

    // The window's checks, on the numbers in the program's own Windows-1252.
    auto text = [&](Column c) {
        const int i = context_.columns[c];
        return i < 0 ? std::string_view() : fields[i];
    };
    auto number = [&](Column c) {
        std::string_view t = text(c);
        if (!ascii && !IsAscii(t)) {
            numbers_[c].clear();
            if (context_.input == Encoding::kCp1252) {
                numbers_[c].assign(t);
            } else if (!NumberInCp1252(numbers_[c], t)) {
                numbers_[c] = "\x01";  // no number: a character outside the code page
            }
            t = numbers_[c];
        }
        return SpreadsheetNumber(t, context_.decimal, context_.grouping, plain_[c]);
    };
    const CheckOutcome outcome = CheckComputation(
        {number(kRendita), number(kAliquota), number(kDetrazione), number(kPercentuale),
         number(kMesi), number(kRivalutazione), text(kNome), text(kCognome), text(kCodiceFiscale)},
        context_.decimal);
    Verdict verdict = VerdictOf(outcome);
    if (verdict.notANumber) {
        result.stats.notANumber++;
        if (context_.otherSeparator != 0 && OtherSeparatorReads(fields, ascii)) {
            result.stats.otherSeparatorReads++;
        }
    }

    // The texts the report repeats, in the output's encoding (and in UTF-8 for the pages).
    const std::string_view shown[5] = {text(kNome), text(kCognome), text(kCodiceFiscale),
                                       text(kAliquota), text(kRendita)};
    std::string_view inOutput[5] = {shown[0], shown[1], shown[2], shown[3], shown[4]};
    if (verdict.accepted && options.report && context_.input != context_.output.encoding &&
        !ReportFieldsInOutput(shown, inOutput, verdict.esito)) {
        verdict.accepted = false;
    }
    if (!options.report) {
        if (const std::size_t i = FieldsInOutput(fields); i != kAllInOutput) {
            const std::string reason = std::string(kNoPlaceInOutput) + " (colonna " +
                                       (i < context_.header.size() ? context_.header[i] : "") + ")";
            Message(result, line, 0, reason);
            Refuse(reason, line, result, {});
            return;
        }
    }
    if (!verdict.accepted) {
        Message(result, line, 0, verdict.esito);
        if (options.report) {
            Refuse(verdict.esito, line, result, fields);
            return;
        }
    }
    if (verdict.accepted && context_.pages) {
        Page(shown, outcome.amounts, result);
    }

    ByteBuffer &out = result.out;
    if (options.report) {
        context_.report->Compose(out, inOutput, outcome.amounts);
        result.stats.accepted++;
        return;
    }

    // The CSV row: the input's fields, the five amounts and the verdict.
    if (verdict.accepted) {
        result.stats.accepted++;
    } else {
        result.stats.refused++;
        if (result.stats.firstRefusedLine == 0) {
            result.stats.firstRefusedLine = line;
        }
    }
    if (!record.quoted && context_.input == context_.output.encoding) {
        // Unquoted fields come out as they came in: the record's own bytes, without its line end.
        out.Room(contentLength + 1);
        out.Write(bytes.substr(0, contentLength));
        out.Put(context_.delimiter);
    } else {
        for (const std::string_view field : outputFields_) {
            AppendField(out, field, context_.delimiter);
            out.Room(1);
            out.Put(context_.delimiter);
        }
    }
    if (!verdict.accepted) {
        RefusedTail(out, verdict.esito);
        return;
    }
    out.Room(5 * (kMostAmountBytes + 1) + 2 + context_.lineEnd.size());
    const IciAmounts &a = outcome.amounts;
    for (const double amount :
         {a.saldo, a.detrazioneSpettante, a.acconto, a.saldoRata, a.detrazioneRata}) {
        out.Advance(WriteRoundedAmount(out.End(), amount, context_.separator));
        out.Put(context_.delimiter);
    }
    out.Write("ok");
    out.Write(context_.lineEnd);
}

}  // namespace tributello::batch
