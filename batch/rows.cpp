// SPDX-License-Identifier: EUPL-1.2
// A block's records, row by row: each row looked at once, checked, computed and written out (the
// checks of its record in row_checks.cpp, its numbers in row_numbers.cpp, its output in
// row_output.cpp).
#include "rows.h"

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
    fatal = false;
}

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
    }
}

void RowStage::Overlong(long line, BlockResult &result) {
    result.stats.rows++;
    Message(result, line, 0, kRecordTooLong);
    Refuse("riga " + std::to_string(line) + ": " + kRecordTooLong, line, result, {});
}

void RowStage::Row(const ScannedRecord &record, std::string_view bytes, long line,
                   BlockResult &result) {
    result.stats.rows++;
    const std::vector<std::string_view> &fields = record.fields;

    // One look at the record's bytes (without its line end): most rows are plain ASCII without
    // control characters, with as many fields as the header, and need no look at each field, nor
    // at the names for control characters.
    bool ascii = true, controls = false;
    const std::string_view last = fields.back();
    const std::string_view content = bytes.substr(
        0, record.quoted ? bytes.size()
                         : static_cast<std::size_t>(last.data() + last.size() - bytes.data()));
    LookAt(content, ascii, controls);
    if ((record.length > kMaxRecordBytes || record.problem != RecordProblem::kNone || !ascii ||
         fields.size() != context_.header.size()) &&
        Malformed(record, bytes, line, ascii, result)) {
        return;
    }

    const CheckOutcome outcome = Check(fields, ascii, controls || !ascii);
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
}

}  // namespace tributello::batch
