// SPDX-License-Identifier: EUPL-1.2
// A block's records, row by row: each row looked at once, checked, computed and written out (the
// checks of its record in row_checks.cpp, its numbers in row_numbers.cpp, its output in
// row_output.cpp).
#include "rows.h"

#include <cstring>

namespace tributello::batch {

void RunStats::Add(const RunStats &other) {
    if (firstRefusedLine == 0) {
        firstRefusedLine = other.firstRefusedLine;
    }
    if (firstAmbiguousLine == 0) {
        firstAmbiguousLine = other.firstAmbiguousLine;
    }
    if (disagreeingLine == 0) {
        disagreeingLine = other.disagreeingLine;
        disagreeing = other.disagreeing;
    }
    ambiguous += other.ambiguous;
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
    fatal = false;
}

std::size_t BlockResult::Bytes() const {
    std::size_t bytes =
        out.Capacity() + pages.capacity() + messages.capacity() * sizeof(ListMessage);
    for (const ListMessage &message : messages) {
        bytes += message.text.capacity();
    }
    return bytes;
}

void RowStage::Message(BlockResult &result, long line, long column, const std::string &text) {
    if (!context_.options->quiet) {
        result.messages.push_back({line, column, text});
    }
}

void RowStage::Process(std::string_view bytes, long firstLine, BlockResult &result) {
    ProcessSome(bytes, firstLine, result, static_cast<std::size_t>(-1));
}

std::size_t RowStage::ProcessSome(std::string_view bytes, long &line, BlockResult &result,
                                  std::size_t enough) {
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
            return bytes.size();
        }
        // An empty line is no row.
        if (!(record_.fields.size() == 1 && record_.fields[0].empty() && !record_.quoted)) {
            Row(record_, text, line, result);
            if (result.fatal) {
                return bytes.size();
            }
        }
        line += record_.lineEnds;
        if (result.out.Size() >= enough) {
            break;
        }
    }
    return done;
}

void RowStage::Overlong(long line, BlockResult &result) {
    result.stats.rows++;
    Message(result, line, 0, kRecordTooLong);
    Refuse("riga " + std::to_string(line) + ": " + kRecordTooLong, line, result, {});
}

[[gnu::always_inline]] inline bool RowStage::NeedsChecks(const ScannedRecord &record,
                                                         std::string_view bytes, bool &ascii,
                                                         bool &controls,
                                                         std::string_view &content) const {
    // Most rows are plain ASCII without control characters, with as many fields as the header,
    // and need no look at each field (`controls` tells whether the names may need a look). The
    // scan of the record told the kind of its bytes; those outside ASCII are checked here at
    // once, and field by field only when they break the encoding, for the message.
    ascii = record.ascii;
    controls = record.controls;
    const std::string_view last = record.fields.back();
    content = bytes.substr(
        0, record.quoted ? bytes.size()
                         : static_cast<std::size_t>(last.data() + last.size() - bytes.data()));
    bool valid = true;
    if (!ascii) {
        bool c1 = false;
        valid = ValidInEncoding(content, context_.input, c1);
        controls = controls || c1;
    }
    return record.length > kMaxRecordBytes || record.problem != RecordProblem::kNone || !valid ||
           record.fields.size() != context_.header.size();
}

void RowStage::Row(const ScannedRecord &record, std::string_view bytes, long line,
                   BlockResult &result) {
    result.stats.rows++;
    const std::vector<std::string_view> &fields = record.fields;

    bool ascii = true, controls = false;
    std::string_view content;
    if (NeedsChecks(record, bytes, ascii, controls, content) &&
        Malformed(record, bytes, line, ascii, result)) {
        return;
    }

    const CheckOutcome outcome = Check(fields, ascii, controls);
    // Nothing told the separator: a number that reads both ways is not read. Such a number
    // either holds the separator or is not one with it ("12.345" with ",", thousands not grouped).
    if (context_.source == SeparatorSource::kSystem &&
        (outcome.stop == CheckStop::kNotANumber ||
         std::memchr(content.data(), context_.decimal, content.size()) != nullptr)) {
        if (const int column = AmbiguousColumn(fields, outcome, ascii); column >= 0) {
            RefuseAmbiguous(fields, column, line, result);
            return;
        }
    }
    Verdict verdict = VerdictOf(outcome);
    if (verdict.notANumber) {
        result.stats.notANumber++;
        if (context_.otherSeparator != 0 && OtherSeparatorReads(fields, ascii)) {
            result.stats.otherSeparatorReads++;
        }
    }
    if (context_.options->report) {
        ReportRow(fields, line, outcome, verdict, result);
    } else {
        CsvRow(record, content, line, outcome, verdict, result);
    }
    // A number that tells another separator than --decimal reads with no other: its row is one
    // of these, and is named after its refusal.
    if (verdict.notANumber && context_.source == SeparatorSource::kOption &&
        result.stats.disagreeingLine == 0) {
        Disagreement(fields, line, ascii, result);
    }
}

SeparatorClue RowStage::ListClue(const ScannedRecord &record, std::string_view bytes, long line,
                                 std::string &ambiguous) {
    bool ascii = true, controls = false;
    std::string_view content;
    if (NeedsChecks(record, bytes, ascii, controls, content)) {
        BlockResult refused;
        if (Malformed(record, bytes, line, ascii, refused)) {
            return SeparatorClue::kNone;
        }
    }
    // A name with a control character refuses the row for its text, as the shape does.
    if (controls) {
        for (const Column c : {kNome, kCognome, kCodiceFiscale}) {
            if (HasControlCharacter(Text(record.fields, c), context_.input)) {
                return SeparatorClue::kNone;
            }
        }
    }
    SeparatorClue told = SeparatorClue::kNone;
    for (int c = 0; c < kNumericColumns; ++c) {
        const SeparatorClue clue = DecimalSeparatorClue(NumberText(record.fields, c, ascii));
        if (clue == SeparatorClue::kComma || clue == SeparatorClue::kFullStop) {
            return clue;
        }
        if (clue == SeparatorClue::kAmbiguous && told == SeparatorClue::kNone) {
            told = clue;
            ambiguous.assign(Text(record.fields, c));
        }
    }
    return told;
}

}  // namespace tributello::batch
