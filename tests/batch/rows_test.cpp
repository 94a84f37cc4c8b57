// SPDX-License-Identifier: EUPL-1.2
// The checks of a row's fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_support.h"

namespace tributello::batch {
namespace {
// A name, surname or tax code with a control character anywhere, in any column's place, at the
// end of the record too, quoted or not, before LF or CRLF: refused; in another column carried.
TEST(Rows, ControlCharactersInEveryColumn) {
    const std::vector<std::string> columns = {
        "nome",     "cognome",    "codice_fiscale", "rendita", "rivalutazione",
        "aliquota", "detrazione", "percentuale",    "mesi",    "note"};
    const std::vector<std::string> values = {
        "ALFA", "BETA", "ABCDEF12G34H567I", "1000,00", "5", "7", "103,29",
        "100",  "12",   "una nota lunga"};
    const char *const names[] = {"nome", "cognome", "codice fiscale"};
    for (std::size_t last = 0; last < columns.size(); ++last) {
        // The column `last` moved to the end of the header.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i != last) {
                order.push_back(i);
            }
        }
        order.push_back(last);
        for (const std::string lineEnd : {"\n", "\r\n"}) {
            std::string header;
            for (const std::size_t i : order) {
                header += (header.empty() ? "" : ";") + columns[i];
            }
            std::string list = header + lineEnd;
            std::vector<std::size_t> rowColumn;
            for (const std::size_t column : order) {
                // C0, DEL and, in UTF-8, C1 (U+0085).
                for (const char *control : {"\x01", "\t", "\x1F", "\x7F", "\xC2\x85"}) {
                    for (const int where : {0, 1, 2}) {  // start, middle, end of the field
                        for (const bool quoted : {false, true}) {
                            std::string row;
                            for (const std::size_t i : order) {
                                std::string value = values[i];
                                if (i == column) {
                                    value.insert(where == 0   ? 0
                                                 : where == 1 ? value.size() / 2
                                                              : value.size(),
                                                 control);
                                    value = quoted ? "\"" + value + "\"" : value;
                                }
                                row += (row.empty() ? "" : ";") + value;
                            }
                            list += row + lineEnd;
                            rowColumn.push_back(column);
                        }
                    }
                }
            }
            const Outcome o = RunWith({"--decimal", ","}, list);
            const std::vector<std::string> lines = Lines(o.out);
            ASSERT_EQ(lines.size(), rowColumn.size() + 1);
            for (std::size_t r = 0; r < rowColumn.size(); ++r) {
                SCOPED_TRACE(lines[r + 1]);
                const std::size_t column = rowColumn[r];
                const std::string expected =
                    column < 3 ? std::string(names[column]) +
                                     ": contiene un a capo o un carattere di controllo"
                    : column == 9 ? ";ok"
                                  : ": non \u00E8 un numero";
                EXPECT_NE(lines[r + 1].find(expected), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace tributello::batch
