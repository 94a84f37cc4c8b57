// SPDX-License-Identifier: EUPL-1.2
// The decimal separator of a list, as its numbers, --decimal and the system tell it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_support.h"

namespace tributello::batch {
namespace {
// The decimal separator, case by case: a list's own numbers tell it (the first number under
// exactly one reading, in a numeric column, of a row not refused for its shape, within 2 MiB
// after the header), --decimal stands against them but the first that disagrees is named, and
// where nothing tells it a number that reads both ways is never read.
TEST(Batch, SeparatorCases) {
    const std::string header = kHeader.substr(0, kHeader.size() - 1) + ";note\n";
    const std::string integers = "A;B;C;1000;5;7;0;100;12;x\n";
    std::string past;  // whole numbers past the look-ahead
    while (past.size() <= (2u << 20)) {
        past += integers;
    }
    const long pastLines = static_cast<long>(past.size() / integers.size());
    const std::string after = std::to_string(pastLines + 2);  // the line after them
    // "12.345" reads both ways: 12,345 or 12345.
    const std::string ambiguous = "A;B;C;12.345;5;7;0;100;12;x\n";
    const std::string untold = "(\"12.345\" alla riga 3 pu\u00F2 essere letto in due modi)";
    struct Case {
        std::string rows;  // after the header (with a note column)
        std::vector<std::string> arguments;
        char system;  // the system's decimal separator
        int status;
        std::vector<std::string> out;  // pieces the output must hold
        std::vector<std::string> err;  // pieces standard error must hold, each exactly once
    };
    const Case cases[] = {
        // The list tells: "0,5" and "1.234,56 €" the comma, whatever the system's separator,
        // with the grouping of the list's own separator; "103.29" the full stop.
        {"A;B;C;1000;5;7;0,5;100;12;x\n" + ambiguous,
         {},
         '.',
         0,
         {";9073,58;"},
         {"separatore decimale \",\" (dall'elenco)\n"}},
        {"A;B;C;1.234,56 \u20AC;5;7;0;100;12;x\n", {}, '.', 0, {";907,4;"}, {"(dall'elenco)"}},
        {"A;B;C;1\u202F234,5;5;7;0;100;12;x\n", {}, '.', 0, {";907,36;"}, {"(dall'elenco)"}},
        {"A;B;C;1,234,567;5;7;103.29;100;12;x\n", {}, ',', 0, {}, {"\".\" (dall'elenco)"}},
        // Texts that are no number tell nothing, nor does a number in a row refused for its
        // shape or in a note: "12.345" is then not guessed.
        {"A;B;C;1000;5;7;n.d.;100;12;x\n" + ambiguous, {}, '.', 2, {}, {untold}},
        {"A;B;C;1000;5;7;N.D.;100;12;x\n" + ambiguous, {}, '.', 2, {}, {untold}},
        {"A;B;C;1000;5;7;.;100;12;x\n" + ambiguous, {}, '.', 2, {}, {untold}},
        {"A;B;C;1000;5;7;12, da verificare;100;12;x\n" + ambiguous, {}, '.', 2, {}, {untold}},
        {"A;B;C;1000;5;7;0;100;0,5\n" + ambiguous, {}, '.', 2, {}, {untold}},  // a field short
        {"A;B;C;1000;5;7;0,5;100;12;" + std::string(1100 << 10, 'x') + "\n" + ambiguous,
         {},
         '.',
         2,
         {},
         {untold}},
        {"A;B;C;1000;5;7;0;100;12;3,5 mq\n", {}, '.', 0, {}, {"\".\" (quello del sistema)\n"}},
        // Past the look-ahead nothing tells: a number that reads both ways refuses its row and
        // asks for the separator, on either system.
        {past + ambiguous + integers,
         {},
         '.',
         1,
         {"A;B;C;12.345;5;7;0;100;12;x;;;;;;rendita: pu\u00F2 essere letto in due modi "
          "(separatore decimale non indicato)\n",
          "A;B;C;1000;5;7;0;100;12;x;735;"},
         {"elenco.csv:" + after +
              ": rendita: \"12.345\" pu\u00F2 essere letto in due modi e "
              "l'elenco non dice quale sia il separatore decimale: "
              "indicarlo con --decimal , o --decimal .\n",
          "separatore decimale \".\" (quello del sistema)\n",
          "elenco.csv: in 1 riga un numero pu\u00F2 essere letto in due modi (la prima alla riga " +
              after + ")"}},
        {past + ambiguous,
         {"-j", "3"},
         ',',
         1,
         {},
         {"elenco.csv:" + after + ": rendita: \"12.345\""}},
        // --decimal stands, "1.000" is 1; the first number that tells otherwise is named, once.
        {"A;B;C;1.000;5;7;0;100;12;x\nA;B;C;1.234,56;5;7;0;100;12;x\n" + past +
             "A;B;C;1000;5;0,5;0;100;12;x\n",
         {"--decimal", ".", "-j", "3"},
         ',',
         1,
         {"A;B;C;1.000;5;7;0;100;12;x;0.73;"},
         {"elenco.csv:3: rendita: \"1.234,56\" \u00E8 scritto con il separatore decimale \",\", "
          "non con quello indicato, \".\"\n",
          " con il separatore decimale \",\", non con quello indicato",
          "separatore decimale \".\" (indicato, ma i numeri dell'elenco dicono \",\" alla riga "
          "3)\n"}},
        {"A;B;C;1.000;5;7;0;100;12;x\n", {"--decimal", "."}, ',', 0, {";0.73;"}, {"\".\"\n"}},
    };
    for (const Case &c : cases) {
        const Outcome o = RunWith(c.arguments, header + c.rows, c.system);
        SCOPED_TRACE(c.rows.substr(0, 80) + "\n" + o.err.substr(0, 600));
        EXPECT_EQ(o.status, c.status);
        for (const std::string &piece : c.out) {
            EXPECT_NE(o.out.find(piece), std::string::npos) << piece;
        }
        for (const std::string &piece : c.err) {
            const std::size_t at = o.err.find(piece);
            EXPECT_NE(at, std::string::npos) << piece;
            EXPECT_EQ(o.err.find(piece, at + 1), std::string::npos) << piece << " again";
        }
    }
}

}  // namespace
}  // namespace tributello::batch
