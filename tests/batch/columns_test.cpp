// SPDX-License-Identifier: EUPL-1.2
// The columns of a header, found by the names people give them.
#include "columns.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tributello::batch {
namespace {
// Puts each spelling into a header beside the plain names of the other numeric columns, then
// checks that FindColumns maps the expected column to the position of that spelling.
TEST(Columns, FoundAsAPersonNamesThem) {
    const std::vector<std::pair<std::string, Column>> names = {
        {"Codice Fiscale", kCodiceFiscale},
        {"CF", kCodiceFiscale},
        {"cod.fiscale", kCodiceFiscale},
        {"Rendita catastale", kRendita},
        {"RENDITA_CATASTALE", kRendita},
        {"Mesi possesso", kMesi},
        {"mesi di possesso", kMesi},
        {"Quota %", kPercentuale},
        {"%", kPercentuale},
        {"Percentuale possesso", kPercentuale},
        {"Aliquota ICI", kAliquota},
        {"Detrazione annua", kDetrazione},
        {"Rivalutazione %", kRivalutazione},
        {"Rivalutazióne", kRivalutazione},
        {"Rendita\u00A0catastale", kRendita},
        {" Nome ", kNome},
        {"cognome-proprietario", kCognome},
    };
    for (const auto &[name, column] : names) {
        // The order has to follow the values of the numeric Column constants, because the erase
        // below uses the column itself as an index into this list.
        std::vector<std::string> header = {"rendita",     "aliquota", "detrazione",
                                           "percentuale", "mesi",     "rivalutazione"};
        // Erasing the plain name leaves the spelling under test as the column's only entry; a
        // column from kNumericColumns up has none here, so its header grows to seven names.
        if (column < kNumericColumns) {
            header.erase(header.begin() + column);
        }
        header.push_back(name);
        std::string error;
        const auto index = FindColumns(header, ';', error);
        // Stops the whole test on failure, since the next line dereferences index.
        ASSERT_TRUE(index) << name << ": " << error;
        EXPECT_EQ(header[(*index)[column]], name);
    }
}

}  // namespace
}  // namespace tributello::batch
