// SPDX-License-Identifier: EUPL-1.2
#include "separator.h"

#include <algorithm>

#include "number.h"
#include "rows.h"

namespace tributello::batch {

// Scans the records after the header one at a time, leaving them pending, until a number tells
// whether the list writes decimals with a comma or a full stop. ScanRecord finds each record's
// end, the caller's encoding or the watch picks the RowStage, and that stage gives the clue. If no
// number tells, `told` stays 0 and the first ambiguous number, if any, is returned with its line.
ListSeparator ReadListSeparator(CsvReader &reader, char delimiter, RowStage &utf8, RowStage &cp1252,
                                std::optional<Encoding> encoding, EncodingWatch &watch) {
    ListSeparator list;
    ScannedRecord record;
    std::string ambiguous;
    std::size_t offset = 0;
    long line = reader.Line();
    while (offset < kSeparatorLookahead) {
        const std::string_view pending = reader.Pending();
        if (offset == pending.size() && reader.AtEnd()) {
            break;
        }
        if (!ScanRecord(pending.substr(offset), delimiter, reader.AtEnd(), record)) {
            // Only a record's start is held to the lookahead, so the last record may run past it
            // by kMaxRecordBytes. From an empty buffer the sizes asked for are 65536, then 196608
            // if that was filled, up to this cap.
            const std::size_t most = kSeparatorLookahead + kMaxRecordBytes;
            if (pending.size() >= most) {
                break;
            }
            reader.ReadMore(std::min(2 * pending.size() + (1 << 16), most));
            continue;
        }
        if (record.length == 0 || record.problem == RecordProblem::kUnterminated) {
            break;
        }
        const std::size_t end = offset + record.length;
        // An empty line is no row.
        if (!(record.fields.size() == 1 && record.fields[0].empty() && !record.quoted)) {
            if (!encoding) {
                watch.Look(pending.substr(0, end), 0);
                if (reader.AtEnd() && end == pending.size()) {
                    watch.End();
                }
            }
            // Until the watch has decided, the record is read as UTF-8.
            const Encoding in = encoding ? *encoding : watch.Told().value_or(Encoding::kUtf8);
            RowStage &stage = in == Encoding::kUtf8 ? utf8 : cp1252;
            switch (
                stage.ListClue(record, pending.substr(offset, record.length), line, ambiguous)) {
                case SeparatorClue::kComma:
                    list.told = ',';
                    return list;
                case SeparatorClue::kFullStop:
                    list.told = '.';
                    return list;
                case SeparatorClue::kAmbiguous:
                    if (list.ambiguousLine == 0) {
                        list.ambiguousLine = line;
                        list.ambiguous = ambiguous;
                    }
                    break;
                case SeparatorClue::kNone:
                    break;
            }
        }
        offset = end;
        // A quoted field may hold line breaks, so one record can advance several lines.
        line += record.lineEnds;
    }
    return list;
}

}  // namespace tributello::batch
