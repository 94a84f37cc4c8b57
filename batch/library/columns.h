// SPDX-License-Identifier: EUPL-1.2
// The columns of a list: which header field holds each of the nine texts of a computation, found
// as a person names them ("Codice Fiscale", "Rendita catastale", "Mesi possesso", "Quota %").
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tributello::batch {

// The columns the tool reads: the six numbers in the window's reading order, then the names.
enum Column {
    kRendita,
    kAliquota,
    kDetrazione,
    kPercentuale,
    kMesi,
    kRivalutazione,
    kNome,
    kCognome,
    kCodiceFiscale,
    kColumnCount
};
inline constexpr int kNumericColumns = 6;

// Each column's own name: "rendita", ..., "codice_fiscale".
extern const std::array<const char *, kColumnCount> kColumnNames;

// The columns the tool adds to the CSV, in order.
inline constexpr std::array<const char *, 6> kResultColumns = {
    "saldo", "detrazione_spettante", "acconto", "saldo_rata", "detrazione_rata", "esito"};

// A header name as it is compared: lower case, without accents, blanks, underscores, hyphens and
// dots. UTF-8 in and out.
std::string NormalizedName(std::string_view name);

// Where each column stands in the header (-1 for a name column that is absent).
using ColumnIndex = std::array<int, kColumnCount>;

// Finds the columns in `header` (UTF-8 fields). Nothing, with `error` saying why in Italian, when
// a numeric column is missing (the error names what was looked for and the header read, its
// fields joined by `delimiter`), when two header fields match one column, or when a header field
// has the name of a column that the tool adds.
std::optional<ColumnIndex> FindColumns(const std::vector<std::string> &header, char delimiter,
                                       std::string &error);

}  // namespace tributello::batch
