// SPDX-License-Identifier: EUPL-1.2
// What a row becomes in the output: its CSV line (the input's fields, the five amounts and the
// verdict; empty amounts and the reason when refused), or its report and page.
#include "rows.h"

namespace tributello::batch {
namespace {

constexpr const char *kNoPlaceInOutput =
    "un carattere non ha posto in Windows-1252, la codifica dell'uscita";

}  // namespace

// The views left in outputFields_ point into the input or into converted_, so they hold until the
// next call or until the block's bytes go. After a failure they are a mix of converted and
// unconverted fields, not to be written out.
std::size_t RowStage::FieldsInOutput(const std::vector<std::string_view> &fields) {
    // The fields in the output's encoding: as they are, or converted.
    outputFields_.assign(fields.begin(), fields.end());
    if (context_.input == context_.output.encoding) {
        return kAllInOutput;
    }
    // Sized before any view is taken: growing the vector later would move the strings and leave
    // earlier views dangling.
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
    // A report has no line for a refused row, so counting it is enough.
    if (context_.options->report) {
        return;
    }
    // The row's fields as far as they were read, the amounts empty, and the reason with its line.
    const std::size_t count = context_.header.size();
    std::vector<std::string_view> shown(fields.begin(),
                                        fields.begin() + std::min(fields.size(), count));
    // One field that cannot be converted empties them all, so that the line never mixes encodings.
    if (FieldsInOutput(shown) != kAllInOutput) {
        outputFields_.assign(shown.size(), std::string_view());
    }
    ByteBuffer &out = result.out;
    // Each header column gets its delimiter, read or not, which keeps the amounts and the reason
    // in their columns. With four columns and the fields "a" and "b" this writes "a;b;;;", and
    // RefusedTail goes on from there.
    for (std::size_t i = 0; i < count; ++i) {
        if (i < outputFields_.size()) {
            AppendField(out, outputFields_[i], context_.delimiter);
        }
        out.Room(1);
        out.Put(context_.delimiter);
    }
    RefusedTail(out, reason);
}

// Expects the line to end in a delimiter already. `reason` is UTF-8 and must not be esito_ itself,
// which is cleared before the reason is read.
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

void RowStage::CsvRow(const ScannedRecord &record, std::string_view content, long line,
                      const CheckOutcome &outcome, const Verdict &verdict, BlockResult &result) {
    // Comes before any counting, so a row that computes well but cannot be written is counted
    // once, as refused. The call is needed even when the encodings agree, because it fills
    // outputFields_ for the loop below.
    if (const std::size_t i = FieldsInOutput(record.fields); i != kAllInOutput) {
        const std::string reason = std::string(kNoPlaceInOutput) + " (colonna " +
                                   (i < context_.header.size() ? context_.header[i] : "") + ")";
        Message(result, line, 0, reason);
        Refuse(reason, line, result, {});
        return;
    }
    if (verdict.accepted) {
        result.stats.accepted++;
        if (context_.pages) {
            Page(record.fields, outcome.amounts, result);
        }
    } else {
        // Counted here rather than through Refuse, which would write the fields a second time:
        // they are written below, for accepted and refused rows alike.
        Message(result, line, 0, verdict.esito);
        result.stats.refused++;
        if (result.stats.firstRefusedLine == 0) {
            result.stats.firstRefusedLine = line;
        }
    }
    ByteBuffer &out = result.out;
    if (!record.quoted && context_.input == context_.output.encoding) {
        // Unquoted fields come out as they came in: the record's own bytes, without its line end.
        out.Room(content.size() + 1);
        out.Write(content);
        out.Put(context_.delimiter);
    } else {
        std::size_t i = 0;
        if (context_.input == context_.output.encoding && record.firstQuoted > 0) {
            // So do those before the first field in quotes, with their delimiters.
            i = record.firstQuoted;
            const std::string_view last = record.fields[i - 1];
            // The field before the first quoted one lies in the record as it is, so its end plus
            // one delimiter closes the part to copy. In a;b;"c;d";e firstQuoted is 2, "b" ends at
            // byte 3, and the 4 bytes "a;b;" are copied.
            const std::string_view before =
                content.substr(0, last.data() + last.size() + 1 - content.data());
            out.Room(before.size());
            out.Write(before);
        }
        for (; i < outputFields_.size(); ++i) {
            AppendField(out, outputFields_[i], context_.delimiter);
            out.Room(1);
            out.Put(context_.delimiter);
        }
    }
    if (!verdict.accepted) {
        RefusedTail(out, verdict.esito);
        return;
    }
    // Room for the whole tail at once: five amounts with their delimiters, "ok" and the line end.
    // The amounts are written straight at the buffer's end, so a further column must be added to
    // this sum too, and to the five empty ones of RefusedTail.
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

void RowStage::ReportRow(const std::vector<std::string_view> &fields, long line,
                         const CheckOutcome &outcome, Verdict &verdict, BlockResult &result) {
    std::string_view inOutput[5];
    ReportTexts(fields, inOutput);
    // Unlike a CSV row, a report needs just these five texts in the output's encoding; other
    // fields may hold characters that have no place there.
    if (verdict.accepted && context_.input != context_.output.encoding &&
        !ReportFieldsInOutput(inOutput, verdict.esito)) {
        verdict.accepted = false;
    }
    if (!verdict.accepted) {
        Message(result, line, 0, verdict.esito);
        Refuse(verdict.esito, line, result, fields);
        return;
    }
    // After the conversion check, so that a refused row leaves no page. Page takes the original
    // fields, because it converts from the input's encoding to UTF-8, whatever the output's is.
    if (context_.pages) {
        Page(fields, outcome.amounts, result);
    }
    context_.report->Compose(result.out, inOutput, outcome.amounts);
    result.stats.accepted++;
}

void RowStage::ReportTexts(const std::vector<std::string_view> &fields,
                           std::string_view (&texts)[5]) const {
    // This order is shared with kNames in ReportFieldsInOutput and with both Compose calls, so a
    // change here must be made there too.
    const Column columns[5] = {kNome, kCognome, kCodiceFiscale, kAliquota, kRendita};
    for (int i = 0; i < 5; ++i) {
        texts[i] = Text(fields, columns[i]);
    }
}

bool RowStage::ReportFieldsInOutput(std::string_view (&texts)[5], std::string &esito) {
    static const char *const kNames[5] = {"nome", "cognome", "codice fiscale", "aliquota",
                                          "rendita"};
    for (int i = 0; i < 5; ++i) {
        reportFields_[i].clear();
        // On failure the texts before this one are already replaced; ReportRow then refuses the
        // row and does not use them. On success they point into reportFields_ until the next row
        // converted.
        if (!AppendConverted(reportFields_[i], texts[i], context_.input,
                             context_.output.encoding)) {
            esito = std::string(kNames[i]) + ": " + kNoPlaceInOutput;
            return false;
        }
        texts[i] = reportFields_[i];
    }
    return true;
}

void RowStage::Page(const std::vector<std::string_view> &fields, const IciAmounts &amounts,
                    BlockResult &result) {
    std::string_view shown[5], utf8[5];
    ReportTexts(fields, shown);
    for (int i = 0; i < 5; ++i) {
        utf8[i] = shown[i];
        if (context_.input != Encoding::kUtf8 && !IsAscii(shown[i])) {
            // Kept apart from reportFields_, since ReportRow still holds views into that when it
            // calls Page and composes its report afterwards.
            pageFields_[i].clear();
            AppendConverted(pageFields_[i], shown[i], context_.input, Encoding::kUtf8);
            utf8[i] = pageFields_[i];
        }
    }
    page_.Clear();
    context_.pages->Compose(page_, utf8, amounts);
    result.pages.append(page_.View());
}

}  // namespace tributello::batch
