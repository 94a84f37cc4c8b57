// SPDX-License-Identifier: EUPL-1.2
// The amounts and reports as the output writes them.
#include "output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cp1252.h"
#include "ici.h"

namespace tributello::batch {
namespace {
// Each amount or report is produced by two routes and the texts are compared byte for byte:
// WriteAmount against AmountText, WriteRoundedAmount against RoundDecimals followed by
// WriteAmount, and ReportTemplate against the lines of BuildPaymentReport. The two amount tests
// mix chosen edge values with random ones from fixed seeds, so a failure comes back on the next
// run. They stop at the first value that differs and print it.
TEST(Output, AmountsAsTheReportWritesThem) {
    // Whole cents below 10^13 from integer arithmetic, the report's rule above: the same text.
    std::mt19937_64 random(2006);
    std::vector<double> values = {
        0.0,  -0.0, 0.01,   -0.01, 0.05,    0.1, 1, 100, 50.1, 631.71, 9999999999999.99,
        1e13, 1e15, 1.5e20, 7e299, -3.5e299};
    for (int i = 0; i < 200000; ++i) {
        // From 1 to 10^15, so that the scaled values fall on both sides of 10^13.
        const double magnitude = std::pow(10.0, static_cast<double>(random() % 16));
        // The draw becomes a double before the subtraction: an unsigned 0 less 1000000 would wrap
        // round instead of giving -1000000, the fraction -1.
        values.push_back((static_cast<double>(random() % 2000001) - 1000000) / 1000000 * magnitude);
        // Whole cents, at most 99999999999999 of them: 999999999999,99.
        values.push_back(static_cast<double>(static_cast<long long>(random() % 100000000000000)) /
                         100);
    }
    for (const double value : values) {
        const double rounded = RoundDecimals(value, 2);
        for (const char separator : {',', '.'}) {
            char text[kMostAmountBytes];
            const std::size_t n = WriteAmount(text, rounded, std::string_view(&separator, 1));
            ASSERT_EQ(std::string(text, n), AmountText(rounded, separator)) << value;
        }
    }
}

// The amounts written from the double's bits against RoundDecimals then WriteAmount: half cents
// of either sign (RoundDecimals rounds them up: -0,125 is -0,12), 0,005 steps around every power
// of ten, the largest cents of the fast path and beyond it, and random values.
TEST(Output, RoundedAmountsAsRoundingThenWriting) {
    // 0.125 is an exact tie in binary, while 1.005 and 2.675 are stored just below theirs, so a
    // shortcut that multiplies by 100 and rounds can go wrong on them.
    std::vector<double> values = {0.0,   -0.0,   0.125, -0.125, 0.005,  -0.005,  1.005, -1.005,
                                  0.015, -0.015, 2.675, -2.675, 5e-324, -5e-324, 1e-300};
    for (double power = 1; power <= 1e13; power *= 10) {
        // Around 100 the steps run from 99,98 to 100,02; the odd ones, such as 99,985, are half
        // cents.
        for (int step = -4; step <= 4; ++step) {
            for (const double sign : {1.0, -1.0}) {
                values.push_back(sign * (power + step * 0.005));
                // The sign is applied after the step, so both signs get the neighbouring doubles
                // nearer to zero and farther from it.
                values.push_back(sign * std::nextafter(power + step * 0.005, 0.0));
                values.push_back(sign * std::nextafter(power + step * 0.005, 1e300));
            }
        }
    }
    for (const double edge : {9e12, 9e12 - 0.005, 8999999999999.995, 8999999999999.99}) {
        for (const double sign : {1.0, -1.0}) {
            values.push_back(sign * edge);
            values.push_back(sign * std::nextafter(edge, 0.0));
            values.push_back(sign * std::nextafter(edge, 1e300));
        }
    }
    std::mt19937_64 random(2011);
    for (int i = 0; i < 200000; ++i) {
        const long long cents =
            static_cast<long long>(random() % 1000000000000000ULL) - 500000000000000LL;
        // Adds nothing, half a cent or a whole cent.
        values.push_back(static_cast<double>(cents) / 100 +
                         0.005 * static_cast<double>(random() % 3));
        // The same integer read as thousandths: one ending in 5, as 1235 for 1,235, lies at half a
        // cent.
        values.push_back(static_cast<double>(cents) / 1000);
    }
    for (const double value : values) {
        // The second separator takes two bytes, so the length written cannot assume one.
        for (const std::string_view separator : {",", "\xC2\xB7"}) {
            char fast[kMostAmountBytes], slow[kMostAmountBytes];
            const std::size_t n = WriteRoundedAmount(fast, value, separator);
            const std::size_t m = WriteAmount(slow, RoundDecimals(value, 2), separator);
            ASSERT_EQ(std::string(fast, n), std::string(slow, m)) << value;
        }
    }
}

TEST(Output, ReportsAsTheWindowComposesThem) {
    // Text in Windows-1252, kept apart from the numbers below: the report shows the rate and the
    // rendita as typed.
    const ReportFields fields{"NICOL\xD2", "D'ARS\xC8", "ABCDEF12G34H567I", "6,5", "\x80 850,50"};
    IciInput input;
    input.rendita = 850.5;
    input.aliquota = 6.5;
    input.detrazione = 103.29;
    // Half the share for half the year leaves a quarter of the deduction: 103,29 gives 25,82.
    input.percentuale = 50;
    input.mesi = 6;
    input.rivalutazione = 5;
    const IciAmounts amounts = ComputeAmounts(input);
    const PaymentReport report = BuildPaymentReport(fields, amounts, {2010, 3, 1}, ',');
    for (const Encoding encoding : {Encoding::kCp1252, Encoding::kUtf8}) {
        std::string expected;
        for (const std::string &line : report) {
            expected += encoding == Encoding::kUtf8 ? Cp1252ToUtf8(line) : line;
            expected += "\r\n";
        }
        // The composed report also ends with one empty line.
        expected += "\r\n";
        std::string texts[5];
        // Compose takes the fields by position, so this order matters.
        const std::string_view raw[5] = {fields.nome, fields.cognome, fields.codiceFiscale,
                                         fields.aliquota, fields.rendita};
        std::string_view shown[5];
        for (int i = 0; i < 5; ++i) {
            AppendConverted(texts[i], raw[i], Encoding::kCp1252, encoding);
            // The view is taken after the append, which may move the string's bytes; texts must
            // then stay unchanged until Compose has run.
            shown[i] = texts[i];
        }
        ByteBuffer out;
        ReportTemplate(Date{2010, 3, 1}, ',', encoding, "\r\n").Compose(out, shown, amounts);
        EXPECT_EQ(std::string(out.View()), expected);
    }
}

}  // namespace
}  // namespace tributello::batch
