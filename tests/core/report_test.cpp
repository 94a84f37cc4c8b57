// SPDX-License-Identifier: EUPL-1.2
#include "report.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "number.h"

namespace tributello {
namespace {

// Checks the payment report as text, from typed fields and computed amounts down to single
// characters. Number texts go through ReadNumber and ComputeAmounts, and the amounts then reach
// BuildPaymentReport beside the raw field texts, so a test must keep the two in step itself. The
// later tests call the year and amount formatters directly, first with fixed cases, then against
// independently made texts over random cents and the binades of double.
const Date k2006{2006, 5, 10};

// Parses the texts with one separator, as for typed fields, and computes from the result. Six
// parameters in a row have the same type, so a swapped pair still compiles and only shows as wrong
// amounts. A text that breaks the number rule throws ConversionError and fails the calling test.
IciAmounts Amounts(const char *rendita, const char *rivalutazione, const char *aliquota,
                   const char *detrazione, const char *percentuale, const char *mesi,
                   char separator = ',') {
    IciInput in;
    in.rendita = ReadNumber(rendita, separator);
    in.rivalutazione = ReadNumber(rivalutazione, separator);
    in.aliquota = ReadNumber(aliquota, separator);
    in.detrazione = ReadNumber(detrazione, separator);
    in.percentuale = ReadNumber(percentuale, separator);
    in.mesi = ReadNumber(mesi, separator);
    return ComputeAmounts(in);
}

TEST(PaymentReport, FullReportLineByLine) {
    const ReportFields fields{"ALFA", "BETA", "ABCDEF12G34H567I", "7", "1000,00"};
    const PaymentReport report =
        BuildPaymentReport(fields, Amounts("1000,00", "5", "7", "103,29", "100", "12"), k2006, ',');
    // The saldo follows from 1000 * 1,05 = 1050, times 100 = 105000, times 7 per thousand = 735,
    // less 103,29 = 631,71. Half is 315,855, printed as 315,86 in both instalments, so together
    // they come to one cent more than the single payment. The detraction halves to 51,645 and
    // prints as 51,65.
    const PaymentReport expected = {
        "--  Tributello   per l'anno  2006  --",
        " Signor ALFA  BETA",
        " Codice Fiscale  ABCDEF12G34H567I",
        " Aliquota ICI...7   Rendita Catastale \x80:..1000,00",
        "================================",
        "=== Dati da riportare sul CCP ====",
        " Per pagamento in unica soluzione",
        " effettuare dal 1 al 30 giugno",
        " Anno d'imposta...06",
        " ICI saldo     \x80:...631,71",
        " Detrazione  \x80:...103,29",
        "================================",
        "     Dati per pagamento in 2 rate",
        "----------------",
        " Prima rata scadenza 30 giugno",
        " Anno d'imposta...06",
        " ICI acconto \x80:...315,86",
        " Detrazione  \x80:...51,65",
        "-----------------",
        " Seconda rata scadenza 20 dicembre",
        " Anno d'imposta...06",
        " ICI saldo    \x80:...315,86",
        " Detrazione \x80:...51,65",
    };
    // EXPECT rather than ASSERT lets one run show every line that differs.
    for (int i = 0; i < kReportLines; ++i) {
        EXPECT_EQ(report[i], expected[i]) << "line " << i + 1;
    }
}

// The rate and the rendita appear twice, as numbers inside amounts and as the texts to print. Both
// must be changed together, because the report does not compute from the texts.
struct AmountLinesCase {
    const char *name;
    IciAmounts amounts;
    const char *aliquota;
    const char *rendita;
    char separator;
    // The texts joined to lines 10, 11, 17, 18, 22 and 23.
    const char *expected[6];
};

TEST(PaymentReport, AmountLines) {
    // In the first case 850,50 * 1,05 * 100 * 6,5 / 1000 = 580,46625. Half the share for 6 of 12
    // months leaves a quarter, 145,1166, and the detraction shrinks alike to 25,8225, so the saldo
    // is 119,2941, printed as 119,29.
    const AmountLinesCase cases[] = {
        {"half share, half year",
         Amounts("850,50", "5", "6,5", "103,29", "50", "6"),
         "6,5",
         "850,50",
         ',',
         {"119,29", "25,82", "59,65", "12,91", "59,65", "12,91"}},
        // 50.105 per instalment lies below the half cent, and its trailing zero goes.
        {"trailing zero",
         Amounts("1234,56", "5", "4", "100,21", "100", "12"),
         "4",
         "1234,56",
         ',',
         {"418,31", "100,21", "209,15", "50,1", "209,15", "50,1"}},
        {"221,975 rounds down",
         Amounts("1560,40", "0", "4,5", "258,23", "100", "6"),
         "4,5",
         "1560,40",
         ',',
         {"221,97", "129,12", "110,99", "64,56", "110,99", "64,56"}},
        {"four months",
         Amounts("548,20", "0", "6", "103,29", "50", "4"),
         "6",
         "548,20",
         ',',
         {"37,6", "17,21", "18,8", "8,61", "18,8", "8,61"}},
        {"exponent form",
         Amounts("1E300", "0", "7", "0", "100", "12"),
         "7",
         "1E300",
         ',',
         {"7E299", "0", "3,5E299", "0", "3,5E299", "0"}},
        {"negative detraction",
         Amounts("1000", "5", "7", "-10", "100", "12"),
         "7",
         "1000",
         ',',
         {"745", "-10", "372,5", "-5", "372,5", "-5"}},
        {"below a cent",
         Amounts("0,01", "0", "1", "0", "100", "12"),
         "1",
         "0,01",
         ',',
         {"0", "0", "0", "0", "0", "0"}},
        {"full stop",
         Amounts("1000.00", "5", "7", "103.29", "100", "12", '.'),
         "7",
         "1000.00",
         '.',
         {"631.71", "103.29", "315.86", "51.65", "315.86", "51.65"}},
    };
    // Counted from 1 and in the order of expected: saldo and detraction of the single payment,
    // then of the first and of the second instalment.
    const int amountLines[6] = {10, 11, 17, 18, 22, 23};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ReportFields fields{"ALFA", "BETA", "ABCDEF12G34H567I", c.aliquota, c.rendita};
        const PaymentReport report = BuildPaymentReport(fields, c.amounts, k2006, c.separator);
        EXPECT_EQ(report[3], std::string(" Aliquota ICI...") + c.aliquota +
                                 "   Rendita Catastale \x80:.." + c.rendita);
        for (int k = 0; k < 6; ++k) {
            const std::string &line = report[amountLines[k] - 1];
            // The marker is five bytes long, the euro sign being the single byte 0x80, so adding 5
            // lands on the first character of the amount. Spacing before the marker differs
            // between lines and is left to the full report test.
            const std::string tail = line.substr(line.find("\x80:...") + 5);
            EXPECT_EQ(tail, c.expected[k]) << "line " << amountLines[k];
        }
    }
}

// Blanks and trailing zeros of the fields must reach the report untouched, even where the number
// read from the same text is plain. The three blanks after "fa" are one from the field and two
// from the template, with an empty second name after them.
TEST(PaymentReport, FieldTextsStandAsTyped) {
    const ReportFields fields{" al fa ", "", "  ", "7,0", "  1000"};
    const PaymentReport report =
        BuildPaymentReport(fields, Amounts("1000", "5", "7", "0", "100", "12"), k2006, ',');
    EXPECT_EQ(report[1], " Signor  al fa   ");
    EXPECT_EQ(report[2], " Codice Fiscale    ");
    EXPECT_EQ(report[3], " Aliquota ICI...7,0   Rendita Catastale \x80:..  1000");
}

// The long form pads to four digits but does not cut a longer year, as 987 and 12345 show; the
// short form keeps the last two digits with their leading zero.
TEST(YearText, FourAndTwoDigits) {
    const std::tuple<int, const char *, const char *> cases[] = {
        {2006, "2006", "06"}, {2010, "2010", "10"}, {1999, "1999", "99"},
        {2000, "2000", "00"}, {987, "0987", "87"},  {12345, "12345", "45"},
    };
    for (const auto &[year, four, two] : cases) {
        EXPECT_EQ(YearText4({year, 1, 1}), four);
        EXPECT_EQ(YearText2({year, 1, 1}), two);
    }
    const ReportFields fields{"A", "B", "C", "7", "1000"};
    const PaymentReport report = BuildPaymentReport(
        fields, Amounts("1000", "5", "7", "0", "100", "12"), Date{2010, 12, 31}, ',');
    // The year stands in four lines, once in full and three times short, so a date other than
    // k2006 shows that none of them is fixed text.
    EXPECT_EQ(report[0], "--  Tributello   per l'anno  2010  --");
    EXPECT_EQ(report[8], " Anno d'imposta...10");
    EXPECT_EQ(report[15], " Anno d'imposta...10");
    EXPECT_EQ(report[20], " Anno d'imposta...10");
}

// Plain notation holds while the value rounded to 15 significant digits stays below 10^15; from
// there the exponent form takes over, without a plus sign. Negative zero prints without its sign.
TEST(AmountText, Forms) {
    const std::tuple<double, char, const char *> cases[] = {
        {0.0, ',', "0"},
        {-0.0, ',', "0"},
        {100, ',', "100"},
        {50.1, ',', "50,1"},
        {0.05, ',', "0,05"},
        {0.01, '.', "0.01"},
        {-372.5, ',', "-372,5"},
        {1e15, ',', "1E15"},
        {1.5e20, ',', "1,5E20"},
        {-3.5e299, ',', "-3,5E299"},
        {999999999999999.0, ',', "999999999999999"},
        // 15 significant digits from 10^13 up: the last cent is lost.
        {12345678901234.56, ',', "12345678901234,6"},
        // Rounding to 15 digits carries out of the first digit into the exponent form.
        {9999999999999999.0, ',', "1E16"},
        {1e-5, ',', "0,00001"},
        {1.7976931348623157e308, ',', "1,79769313486232E308"},
    };
    for (const auto &[value, separator, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(AmountText(value, separator), expected);
    }
}

// Below 10^13 the text of a rounded amount is exactly its euros and cents; the decimal text of
// the whole number of cents is an independent method.
TEST(AmountText, EuroAndCentsBelowTenTo13) {
    std::mt19937_64 random(2006);
    // The bound is 9.999.999.999.999,99 euros, thirteen digits before the separator and two after,
    // just what 15 significant digits can hold.
    std::uniform_int_distribution<std::int64_t> cents(-999'999'999'999'999, 999'999'999'999'999);
    for (int i = 0; i < 200000; ++i) {
        std::int64_t c = cents(random);
        if (i % 3 == 0) {
            c /= 1'000'000'000;  // small amounts too
        }
        // The division above truncates draws smaller than 10^9 to zero, which the fixed cases of
        // Forms cover.
        if (c == 0) {
            continue;
        }
        // Sign and size are split because -5 cents has 0 whole euros, and the minus of "-0,05"
        // would be lost if it came from the whole part.
        const std::int64_t whole = (c < 0 ? -c : c) / 100;
        const std::int64_t fraction = (c < 0 ? -c : c) % 100;
        char expected[64];
        // Trailing zeros go, but a zero before the last cent stays: 12300 gives "123", 12350 gives
        // "123,5" and 12305 gives "123,05".
        if (fraction == 0) {
            std::snprintf(expected, sizeof expected, "%s%" PRId64, c < 0 ? "-" : "", whole);
        } else if (fraction % 10 == 0) {
            std::snprintf(expected, sizeof expected, "%s%" PRId64 ",%" PRId64, c < 0 ? "-" : "",
                          whole, fraction / 10);
        } else {
            std::snprintf(expected, sizeof expected, "%s%" PRId64 ",%02" PRId64, c < 0 ? "-" : "",
                          whole, fraction);
        }
        // The count of cents is below 2^53, so its conversion to double is exact and only the
        // division rounds before RoundDecimals.
        const double amount = RoundDecimals(static_cast<double>(c) / 100, 2);
        ASSERT_EQ(AmountText(amount, ','), expected) << c;
    }
}

}  // namespace
}  // namespace tributello

namespace tributello {
namespace {

// The first digit count comes from a fixed-point log10(2), one off at some binades; at both ends
// of every binade the text must still carry 15 correct significant digits (the C library's
// conversion checks it).
TEST(AmountText, EveryBinadeOfTheDoubleRange) {
    // From the smallest subnormal, 2^-1074, to the top binade of double.
    for (int e = -1074; e <= 1023; ++e) {
        const double low = std::ldexp(1.0, e);
        // The last double below the next power of two. In the top binade 2 * low would overflow,
        // so the largest double is written out. At -1074 low and high are the same value.
        const double high = e == 1023 ? 1.7976931348623157e308 : std::nextafter(2 * low, 0.0);
        for (const double value : {low, high}) {
            // The full stop is needed for strtold to read the text back in the default C locale.
            const std::string text = AmountText(value, '.');
            ASSERT_NE(text.find_first_of("0123456789"), std::string::npos);
            const long double back = std::strtold(text.c_str(), nullptr);
            // Rounding to 15 digits errs by at most half a unit of the last one. Relative to the
            // value this is largest when the digits start at 1,00: half of 10^-14, or 5e-15.
            ASSERT_LE(std::fabs(back - value), 5e-15L * value) << e << " " << text;
        }
    }
}

}  // namespace
}  // namespace tributello
