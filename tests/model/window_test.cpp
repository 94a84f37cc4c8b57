// SPDX-License-Identifier: EUPL-1.2
// The window's model: what each outcome of the Compute command does, the input-error handler,
// Reset, and the rules of names, separators and the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock.h"
#include "messages.h"
#include "window.h"

namespace tributello::model {
namespace {

// The date is fixed so that no outcome depends on the day the tests run. ComputeOn hands it to
// each Compute call.
const Date kDate{2006, 6, 16};

// The fields' texts of a building whose saldo is 631,71, in Field order.
struct Texts {
    // The defaults are good input with the comma as separator, so a case changes only the fields
    // it is about. The saldo agrees with 1000 raised by 5 percent, times 100, times 7 per
    // thousand, less the detrazione: 735,00 - 103,29 = 631,71.
    std::string nome = "ALFA", cognome = "BETA", codice = "CF", rendita = "1000,00", aliquota = "7",
                detrazione = "103,29", percentuale = "100", mesi = "12", rivalutazione = "5";
    // The list is positional and its members are all texts, so swapping two would still compile
    // and put each text in the wrong field. The order runs LEdit1 to LEdit3, then Edit1 to Edit6;
    // it is not the tab order, where Edit6 follows Edit1.
    FieldTexts View() const {
        return {nome,       cognome,     codice, rendita,      aliquota,
                detrazione, percentuale, mesi,   rivalutazione};
    }
};

// The comma is the default because the texts above are written with it; with a full stop,
// "1000,00" and "103,29" are input errors.
ComputeOutcome ComputeOn(const Texts &texts, char separator = ',') {
    return Compute(texts.View(), separator, kDate);
}

// Flattens the writes into one text, in list order, so that a single comparison covers fields,
// values, order and count. One write of 100 to Edit4 gives "Edit4=100 ", with the closing blank,
// and no writes give an empty text.
std::string Names(const std::vector<FieldWrite> &writes) {
    std::string out;
    for (const FieldWrite &w : writes) {
        out += std::string(InfoOf(w.field).name) + "=" + std::string(w.text) + " ";
    }
    return out;
}

TEST(Compute, EachOutcomeWithItsWarnings) {
    struct Case {
        const char *what;
        Texts texts;
        bool inputError;
        bool report;
        // Each warning: message, ding, writes, focus, report emptied.
        std::vector<std::tuple<const char *, bool, std::string, Field, bool>> warnings;
    };
    // Each case starts from a fresh set of good texts, so no change carries over from one case to
    // the next.
    auto with = [](auto change) {
        Texts t;
        change(t);
        return t;
    };
    // Names keeps the order of the writes, so this text also fixes that order: the names first,
    // then Edit1 to Edit6. Reset has another order and leaves Edit6 out.
    const std::string allDefaults =
        "LEdit1= LEdit2= LEdit3= Edit1=00,00 Edit2=00,00 Edit3=00,00 Edit4=100 Edit5=12 Edit6=0 ";
    // The cases that break two rules at once fix which rule wins. A bad number comes before an
    // empty name, the first empty name hides the next one, a saldo of zero comes before a control
    // character or a share out of range, and a control character comes before the range warnings.
    // Only the range warnings come together with a report, and both can appear at once. The NUL
    // case gives the length 5 because a string built from the bare literal would end before the
    // NUL.
    const Case cases[] = {
        {"report", Texts{}, false, true, {}},
        {"a number the rule refuses", with([](Texts &t) { t.mesi = "x"; }), true, false, {}},
        {"overflow", with([](Texts &t) { t.rendita = "1E4000"; }), true, false, {}},
        {"numbers before names",
         with([](Texts &t) { t.nome = "", t.detrazione = ""; }),
         true,
         false,
         {}},
        {"nome and cognome empty: only nome",
         with([](Texts &t) { t.nome = "", t.cognome = ""; }),
         false,
         false,
         {{messages::kNomeVuoto, false, "", Field::LEdit1, false}}},
        {"cognome",
         with([](Texts &t) { t.cognome = ""; }),
         false,
         false,
         {{messages::kCognomeVuoto, false, "", Field::LEdit2, false}}},
        {"codice fiscale",
         with([](Texts &t) { t.codice = ""; }),
         false,
         false,
         {{messages::kCodiceVuoto, false, "", Field::LEdit3, false}}},
        {"blanks are a name", with([](Texts &t) { t.nome = " "; }), false, true, {}},
        {"saldo zero, share too high: only the saldo",
         with([](Texts &t) { t.rendita = "0", t.percentuale = "101"; }),
         false,
         false,
         {{messages::kSaldoNonPositivo, true, allDefaults, Field::LEdit1, true}}},
        {"100,5 and 12,5 pass",
         with([](Texts &t) { t.percentuale = "100,5", t.mesi = "12,5"; }),
         false,
         true,
         {}},
        {"both ranges, the share first",
         with([](Texts &t) { t.percentuale = "101", t.mesi = "13"; }),
         false,
         true,
         {{messages::kPercentualeTroppoAlta, true, "Edit4=100 ", Field::Edit4, true},
          {messages::kMesiTroppi, true, "Edit5=12 ", Field::Edit5, true}}},
        {"a tab in nome",
         with([](Texts &t) { t.nome = "AL\tFA"; }),
         false,
         false,
         {{messages::kNomeControllo, false, "", Field::LEdit1, false}}},
        {"a line feed in cognome, after the saldo: the window's own warning",
         with([](Texts &t) { t.cognome = "B\nETA", t.rendita = "0"; }),
         false,
         false,
         {{messages::kSaldoNonPositivo, true, allDefaults, Field::LEdit1, true}}},
        {"a line feed in cognome takes the place of the report and its range warnings",
         with([](Texts &t) { t.cognome = "B\nETA", t.percentuale = "101"; }),
         false,
         false,
         {{messages::kCognomeControllo, false, "", Field::LEdit2, false}}},
        {"a C1 control (U+0085) in the codice fiscale",
         with([](Texts &t) { t.codice = "CF\xC2\x85"; }),
         false,
         false,
         {{messages::kCodiceControllo, false, "", Field::LEdit3, false}}},
        {"an empty name before a control in another",
         with([](Texts &t) { t.nome = "A\tB", t.codice = ""; }),
         false,
         false,
         {{messages::kCodiceVuoto, false, "", Field::LEdit3, false}}},
        {"a name that is not UTF-8", with([](Texts &t) { t.nome = "\xFF"; }), true, false, {}},
        {"a NUL in a number",
         with([](Texts &t) { t.rendita = std::string("1000\0", 5); }),
         true,
         false,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ComputeOutcome outcome = ComputeOn(c.texts);
        EXPECT_EQ(outcome.inputError, c.inputError);
        // The report is either whole, at 23 lines, or empty; no outcome leaves part of one.
        EXPECT_EQ(outcome.report.size(), c.report ? 23u : 0u);
        // This has to be an ASSERT: the loop below indexes the outcome's warnings by the expected
        // count and would read past their end if there were fewer. A failure here ends the whole
        // test, so the later cases do not run.
        ASSERT_EQ(outcome.warnings.size(), c.warnings.size());
        for (std::size_t i = 0; i < c.warnings.size(); ++i) {
            const Warning &w = outcome.warnings[i];
            const auto &[message, ding, writes, focus, empties] = c.warnings[i];
            EXPECT_STREQ(w.message, message);
            EXPECT_EQ(w.ding, ding);
            EXPECT_EQ(Names(w.writes), writes);
            EXPECT_EQ(w.focus, focus);
            EXPECT_EQ(w.emptiesReport, empties);
        }
    }
}

// Names must reach the report byte for byte in UTF-8, even characters without a Windows-1252 byte,
// and quotes and marks are not escaped. The line count is asserted first because the lines are
// then read by index.
TEST(Compute, NamesStayAsTypedInTheReport) {
    Texts t;
    t.nome = "\xC5\x81UKASZ";                // ŁUKASZ: no place in Windows-1252
    t.cognome = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
    t.codice = "\xC3\x88\"'<&";              // È and marks
    const ComputeOutcome outcome = ComputeOn(t);
    ASSERT_EQ(outcome.report.size(), 23u);
    EXPECT_EQ(outcome.report[1], " Signor \xC5\x81UKASZ  \xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(outcome.report[2], " Codice Fiscale  \xC3\x88\"'<&");
    // The fixed texts in UTF-8 too: the euro sign.
    EXPECT_EQ(outcome.report[3], " Aliquota ICI...7   Rendita Catastale \xE2\x82\xAC:..1000,00");
    EXPECT_EQ(outcome.report[9], " ICI saldo     \xE2\x82\xAC:...631,71");
    EXPECT_EQ(outcome.report[0], "--  Tributello   per l'anno  2006  --");
}

// The same separator governs reading and writing: 1000.00 is refused with the comma, but read with
// the full stop, and the saldo then comes out as 631.71. Only the rendita and the detrazione need
// changing, as the other default numbers have no decimals.
TEST(Compute, TheSeparatorReadsAndWrites) {
    Texts t;
    t.rendita = "1000.00", t.detrazione = "103.29";
    EXPECT_TRUE(ComputeOn(t, ',').inputError);
    const ComputeOutcome point = ComputeOn(t, '.');
    ASSERT_EQ(point.report.size(), 23u);
    EXPECT_EQ(point.report[9], " ICI saldo     \xE2\x82\xAC:...631.71");
    EXPECT_TRUE(ComputeOn(Texts{}, '.').inputError) << "\"1000,00\" is no number with a full stop";
}

// The causes the page names beside the fields: each field that is no number, with why, in tab
// order; the amount out of range where all are numbers; nothing without an input error.
TEST(InputProblems, NameTheFieldAndTheCause) {
    auto with = [](auto change) {
        Texts t;
        change(t);
        return t;
    };
    // The expected reasons are in Windows-1252, where \xE8 is "è" and \x80 the euro sign, while
    // the typed texts are in UTF-8, where the euro sign is \xE2\x82\xAC.
    const std::string comma = " (separatore decimale: virgola)";
    const std::string point = " (separatore decimale: punto)";
    struct Case {
        const char *what;
        Texts texts;
        char separator;
        std::string problems;  // "Edit1: reason; ..."
    };
    // The first long case sets its fields out of order, and the problems still come in tab order:
    // Edit1, Edit6, Edit2, Edit5. In the overflow cases 1E200 and 1E300 each fit a double, whose
    // limit is about 1.8E308, but their product 1E500 does not; the larger, Edit2, is the one
    // named. Size counts without the sign, so -1E4000 in the months is named as well.
    const Case cases[] = {
        {"a report", Texts{}, ',', ""},
        {"an empty name is no input error", with([](Texts &t) { t.nome = ""; }), ',', ""},
        {"grouping, the euro sign, both, and any other text, in tab order", with([](Texts &t) {
             t.rendita = "1.234,56", t.rivalutazione = "\xE2\x82\xAC 5",
             t.aliquota = "1.000,5 \xE2\x82\xAC", t.mesi = "dodici";
         }),
         ',',
         "Edit1: Non \xE8 un numero: il separatore delle migliaia non va scritto" + comma +
             "; Edit6: Non \xE8 un numero: il simbolo \x80 non va scritto" + comma +
             "; Edit2: Non \xE8 un numero: il simbolo \x80 e il separatore delle migliaia non "
             "vanno scritti" +
             comma + "; Edit5: Non \xE8 un numero" + comma + "; "},
        {"grouping with a full stop as the separator",
         with([](Texts &t) { t.rendita = "1,234.56", t.detrazione = "103.29"; }), '.',
         "Edit1: Non \xE8 un numero: il separatore delle migliaia non va scritto" + point + "; "},
        {"the separator's own texts with the other one", Texts{}, '.',
         "Edit1: Non \xE8 un numero" + point + "; Edit3: Non \xE8 un numero" + point + "; "},
        {"1E500 in the rendita: the amount out of range",
         with([](Texts &t) { t.rendita = "1E500", t.rivalutazione = "0"; }), ',',
         "Edit1: Importo fuori scala: troppo grande per il calcolo; "},
        {"the greatest of two that overflow together",
         with([](Texts &t) { t.rendita = "1E200", t.aliquota = "1E300"; }), ',',
         "Edit2: Importo fuori scala: troppo grande per il calcolo; "},
        {"the months alone", with([](Texts &t) { t.mesi = "-1E4000", t.rendita = "0"; }), ',',
         "Edit5: Importo fuori scala: troppo grande per il calcolo; "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string problems;
        for (const FieldProblem &p : InputProblems(c.texts.View(), c.separator)) {
            problems += std::string(InfoOf(p.field).name) + ": " + p.reason + "; ";
        }
        EXPECT_EQ(problems, c.problems);
        // Ties the two functions together: InputProblems must name a cause exactly when Compute
        // reports an input error. An empty name gives a warning instead, so its list of problems
        // stays empty.
        EXPECT_EQ(ComputeOn(c.texts, c.separator).inputError, !c.problems.empty());
    }
}

// The input-error handler rewrites the six number fields and leaves the names as typed. Reset also
// empties the names, after the numbers, but does not touch Edit6.
TEST(InputErrorAndReset, WhatTheyWrite) {
    const InputErrorOutcome error = InputError();
    EXPECT_STREQ(error.message, messages::kInputError);
    EXPECT_EQ(error.caption, "Tributello");
    EXPECT_TRUE(error.dingAfterBox);
    EXPECT_EQ(Names(error.writes),
              "Edit1=00,00 Edit2=00,00 Edit3=00,00 Edit4=100 Edit5=12 Edit6=0 ");

    const ResetOutcome reset = Reset();
    EXPECT_EQ(Names(reset.writes),
              "Edit1=00,00 Edit2=00,00 Edit3=00,00 Edit4=100 Edit5=12 LEdit1= LEdit2= LEdit3= ")
        << "Edit6 keeps its text";
    EXPECT_TRUE(reset.emptiesReport);
    EXPECT_EQ(reset.focus, Field::LEdit1);
}

TEST(Fields, TableInTabOrderWithTheDefaults) {
    std::string order;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        EXPECT_EQ(kFields[i].tabOrder, int(i));
        // Comparing addresses shows that InfoOf returns the table's own entry for the field, which
        // also rules out two entries for the same field.
        EXPECT_EQ(&InfoOf(kFields[i].field), &kFields[i]);
        order += std::string(kFields[i].name) + "=" + std::string(kFields[i].defaultText) + " ";
        EXPECT_EQ(kFields[i].kind, i < 3 ? FieldKind::kName : FieldKind::kNumber);
    }
    EXPECT_EQ(order,
              "LEdit1= LEdit2= LEdit3= Edit1=00,00 Edit6=0 Edit2=00,00 Edit3=00,00 Edit4=100 "
              "Edit5=12 ");
}

TEST(UpperCaseName, OnlyWhereWindows1252HoldsTheUpperCase) {
    // A letter changes only if its capital has a Windows-1252 byte: "ÿ" becomes "Ÿ", which has
    // one, while "ł" and "µ" stay because their capitals have none. The last literal is split
    // because "b" is a hexadecimal digit and would otherwise be read as part of the \xFF escape.
    const std::pair<const char *, const char *> cases[] = {
        {"rossi d'io", "ROSSI D'IO"},
        {"\xC3\xA8\xC3\xA0\xC3\xBF", "\xC3\x88\xC3\x80\xC5\xB8"},  // èàÿ: ÈÀŸ
        {"wei\xC3\x9F \xC2\xB5", "WEI\xC3\x9F \xC2\xB5"},          // ß and µ stay
        {"\xC3\xB7", "\xC3\xB7"},                                  // ÷ is no letter
        {"\xC5\x93\xC5\xA1\xC5\xBE", "\xC5\x92\xC5\xA0\xC5\xBD"},  // œšž
        {"\xC4\xB1\xC5\xBF", "IS"},                                // ı ſ
        {"\xC5\x82ukasz", "\xC5\x82UKASZ"},                        // ł has no place
        {"1e3 \xE4\xB8\xAD", "1E3 \xE4\xB8\xAD"},
        {"a\xFF"
         "b",
         "A\xFF"
         "B"},  // a byte that is not UTF-8 stays
    };
    for (const auto &[typed, shown] : cases) {
        EXPECT_EQ(UpperCaseName(typed), shown) << typed;
    }
}

TEST(SeparatorOf, FirstCharacterOrFullStop) {
    // The result is one Windows-1252 byte, so a character without one gives the full stop, as do
    // an empty text and broken UTF-8. A typed "?" must still come back as "?" and not be taken for
    // a character that could not be converted.
    const std::pair<const char *, char> cases[] = {
        {",", ','},
        {".", '.'},
        {"", '.'},
        {"\xD9\xAB", '.'},         // Arabic decimal separator
        {"\xC2\xB7", '\xB7'},      // middle dot, in Windows-1252
        {"\xE2\x80\x99", '\x92'},  // right single quote, byte 0x92
        {",.", ','},
        {"?", '?'},
        {"\xFF", '.'},
        {"\xF0\x9F\x98\x80", '.'},  // outside the basic plane
    };
    for (const auto &[symbol, separator] : cases) {
        EXPECT_EQ(SeparatorOf(symbol), separator) << symbol;
    }
}

TEST(ClockText, TheWindowsSentence) {
    const ClockSettings english;
    EXPECT_EQ(ClockText({2005, 11, 15, 9, 5, 3}, english),
              " Sono le  09:05:03   di  Tuesday 15/November/2005");
    EXPECT_EQ(ClockText({999, 12, 31, 0, 0, 0}, english),
              " Sono le  00:00:00   di  Tuesday 31/December/0999");
    // The days run from Monday to Sunday, so 1 January 2006, a Sunday, takes the last entry. Names
    // left empty, like the eleven months after "gennaio", fall back to English one by one, which
    // is why "lunedì" can stand beside "February".
    std::array<std::string, 7> days{"lunedì", "", "", "", "", "", "domenica"};
    std::array<std::string, 12> months{"gennaio"};
    const ClockSettings italian = ClockSettingsOf(".", "-", days, months);
    EXPECT_EQ(ClockText({2006, 1, 1, 23, 59, 59}, italian),
              " Sono le  23.59.59   di  domenica 01-gennaio-2006");
    EXPECT_EQ(ClockText({2006, 2, 6, 1, 2, 3}, italian),
              " Sono le  01.02.03   di  lunedì 06-February-2006")
        << "a name the system does not give is the English one";
    // A separator must be exactly one character: ". " has two and "" has none, so the defaults ":"
    // and "/" take their place. Characters are counted, not bytes, so the three-byte sign below is
    // kept.
    const ClockSettings longSeparators = ClockSettingsOf(". ", "", days, months);
    EXPECT_EQ(longSeparators.timeSeparator, ":");
    EXPECT_EQ(longSeparators.dateSeparator, "/");
    EXPECT_EQ(ClockSettingsOf("\xE2\x88\xB6", "\xD9\xAB", days, months).timeSeparator,
              "\xE2\x88\xB6")
        << "one character of several bytes";
}

TEST(ClockText, DayOfWeek) {
    // The fourth number is the expected weekday, with Monday as 1. The neighbours 29 February and
    // 1 March 2000 give 2 and 3, and 1 March 1900 gives 4, so both sides of the century leap-year
    // rule are covered.
    const int cases[][4] = {{2005, 11, 15, 2}, {2000, 2, 29, 2},  {2000, 3, 1, 3}, {1900, 3, 1, 4},
                            {2024, 12, 31, 2}, {2026, 12, 25, 5}, {1, 1, 1, 1},    {2100, 1, 1, 5}};
    for (const auto &c : cases) {
        EXPECT_EQ(DayOfWeek(c[0], c[1], c[2]), c[3]) << c[0] << "-" << c[1] << "-" << c[2];
    }
}

}  // namespace
}  // namespace tributello::model
