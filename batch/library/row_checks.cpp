// SPDX-License-Identifier: EUPL-1.2
// The checks of a row's record before its numbers: its length and quoting, its bytes in the
// list's encoding and its number of fields. (Control characters in the names are the
// computation's check, in its order: CheckComputation.)
#include <cstdio>

#include "rows.h"

namespace tributello::batch {
namespace {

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

// The first check that fails gives the row's one problem: length, quoting, encoding, then field
// count. ListClue also calls this, with a result it throws away, just to learn whether the record
// is refused; so whatever is counted or reported has to go into `result`.
bool RowStage::Malformed(const ScannedRecord &record, std::string_view bytes, long line, bool ascii,
                         BlockResult &result) {
    std::string problem;
    long problemLine = line, problemColumn = 0;
    // An overlong record is refused by itself if the limit falls outside quotes, since its end can
    // then be trusted to be a real line end. Inside quotes the run stops, and the row is not
    // counted as refused.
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
    // ASCII bytes are valid in both encodings, so such a record skips the search field by field.
    if (problem.empty() && !ascii) {
        problem = EncodingProblem(record.fields, bytes, line, problemLine, problemColumn);
    }
    // Later steps rely on this count: Text indexes `fields` by the header's column without
    // checking the bound.
    if (problem.empty()) {
        problem = FieldCountProblem(record.fields.size());
    }
    if (problem.empty()) {
        return false;
    }
    Message(result, problemLine, problemColumn, problem);
    // The reason names the line of the problem, but the row is counted under the line its record
    // begins on. The two differ when a quoted field spans lines.
    Refuse("riga " + std::to_string(problemLine) + ": " + problem, line, result, record.fields);
    return true;
}

std::string RowStage::EncodingProblem(const std::vector<std::string_view> &fields,
                                      std::string_view bytes, long line, long &atLine,
                                      long &atColumn) const {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t bad = FirstInvalidByte(fields[i], context_.input);
        if (bad == std::string_view::npos) {
            continue;
        }
        const char *at = fields[i].data() + bad;
        // A field whose view does not point into `bytes` has no offset there: the caller's values
        // stay, the record's first line and column 0.
        if (at >= bytes.data() && at < bytes.data() + bytes.size()) {
            Locate(bytes, at - bytes.data(), line, context_.input, atLine, atColumn);
        }
        const std::string column =
            i < context_.header.size() ? " (colonna " + context_.header[i] + ")" : std::string();
        if (context_.input == Encoding::kUtf8) {
            return "il testo non \u00E8 UTF-8 valido" + column +
                   "; se il file \u00E8 Windows-1252: --encoding windows-1252";
        }
        // The cast keeps a byte above 0x7F from being sign-extended where char is signed: 0x81
        // prints as "0x81", not as the start of "0xFFFFFF81".
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(fields[i][bad]));
        return std::string("il byte ") + code + " non \u00E8 un carattere di Windows-1252" + column;
    }
    return {};
}

std::string RowStage::FieldCountProblem(std::size_t fields) const {
    const std::size_t count = context_.header.size();
    if (fields == count) {
        return {};
    }
    std::string problem = "la riga ha " + std::to_string(fields) + " camp" +
                          (fields == 1 ? "o" : "i") + ", l'intestazione ne ha " +
                          std::to_string(count);
    // Subtracting inside this test keeps the unsigned difference from wrapping. One field under a
    // header of three ends in "ne mancano 2"; a row with too many fields gets the two counts
    // alone.
    if (fields < count) {
        const std::size_t missing = count - fields;
        problem += missing == 1 ? ": ne manca 1" : ": ne mancano " + std::to_string(missing);
    }
    return problem;
}

}  // namespace tributello::batch
