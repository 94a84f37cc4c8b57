// SPDX-License-Identifier: EUPL-1.2
// The decimal separator of a list, told by the list's own numbers as its encoding is told by its
// bytes: so that "4,750" is never read as 4750 because the machine's settings say ".".
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "columns.h"
#include "csv.h"
#include "encoding.h"

namespace tributello::batch {

// The numbers of a list tell its decimal separator within this much of it after the header.
inline constexpr std::size_t kSeparatorLookahead = 2 << 20;

// What the numbers of a list tell.
struct ListSeparator {
    char told = 0;           // "," or ".", from the first number that tells (DecimalSeparatorClue)
    long ambiguousLine = 0;  // where the first ambiguous number ("4,750") stands, 0 for none
    std::string ambiguous;   // that number's text, as in the list
};

// Looks at the records that follow the header in `reader`, within kSeparatorLookahead bytes,
// reading more of the input as it needs (the records stay pending), and stops at the first
// number that tells the separator. Only the rows' own rule may tell it: a number under exactly
// one reading, in a numeric column, of a record that the rows do not refuse for its shape
// (RowStage::ListClue, with `utf8` or `cp1252` for a record in that encoding: `encoding` where it
// is known, else as `watch` tells it from the bytes so far). Throws CsvError for a read error.
class RowStage;
ListSeparator ReadListSeparator(CsvReader &reader, char delimiter, RowStage &utf8, RowStage &cp1252,
                                std::optional<Encoding> encoding, EncodingWatch &watch);

}  // namespace tributello::batch
