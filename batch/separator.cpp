// SPDX-License-Identifier: EUPL-1.2
#include "separator.h"

#include <algorithm>

#include "number.h"

namespace tributello::batch {

// Walks the pending records by `offset` alone, consuming nothing; `told` stays 0 when the walk
// ends without a telling number.
ListSeparator ReadListSeparator(CsvReader &reader, char delimiter, const ColumnIndex &columns) {
    ListSeparator list;
    ScannedRecord record;
    std::size_t offset = 0;
    long line = reader.Line();
    while (offset < kSeparatorLookahead) {
        const std::string_view pending = reader.Pending();
        if (offset == pending.size() && reader.AtEnd()) {
            break;
        }
        if (!ScanRecord(pending.substr(offset), delimiter, reader.AtEnd(), record)) {
            // A record may begin just short of the lookahead and still run to kMaxRecordBytes, so
            // the buffer may grow to the sum of both; past that the search ends undecided.
            const std::size_t most = kSeparatorLookahead + kMaxRecordBytes;
            if (pending.size() >= most) {
                break;
            }
            // The added 65536 lets an empty buffer grow too: 0 pending bytes ask for 65536, 100000
            // for 265536.
            reader.ReadMore(std::min(2 * pending.size() + (1 << 16), most));
            continue;
        }
        for (int c = 0; c < kNumericColumns; ++c) {
            const auto i = static_cast<std::size_t>(columns[c]);
            // Catches short records, and a negative column index as well, which the cast turns
            // into a huge one.
            if (i >= record.fields.size()) {
                continue;
            }
            switch (DecimalSeparatorClue(record.fields[i])) {
                case SeparatorClue::kComma:
                    list.told = ',';
                    return list;
                case SeparatorClue::kFullStop:
                    list.told = '.';
                    return list;
                case SeparatorClue::kAmbiguous:
                    // Only the first ambiguous number is kept, and the search goes on, since a
                    // later one may still tell.
                    if (list.ambiguousLine == 0) {
                        list.ambiguousLine = line;
                        list.ambiguous = std::string(record.fields[i]);
                    }
                    break;
                case SeparatorClue::kNone:
                    break;
            }
        }
        // An empty record would leave `offset` where it is and loop forever.
        if (record.length == 0) {
            break;
        }
        offset += record.length;
        line += record.lineEnds;
    }
    return list;
}

}  // namespace tributello::batch
