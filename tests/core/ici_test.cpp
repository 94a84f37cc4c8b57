// SPDX-License-Identifier: EUPL-1.2
#include "ici.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include "errors.h"
#include "number.h"

namespace tributello {
namespace {

// True when the value's exact decimal expansion begins with the given digits, the last one
// either cut or rounded: within one unit of the last place shown.
bool HasDigits(double value, const char *digits) {
    const std::string text = digits;
    const int decimals = static_cast<int>(text.size() - text.find('.') - 1);
    const long double difference = std::fabs(std::strtold(digits, nullptr) - value);
    return difference <= std::pow(10.0L, -decimals);
}

IciInput Input(const char *rendita, const char *rivalutazione, const char *aliquota,
               const char *detrazione, const char *percentuale, const char *mesi) {
    IciInput in;
    in.rendita = ReadNumber(rendita, ',');
    in.rivalutazione = ReadNumber(rivalutazione, ',');
    in.aliquota = ReadNumber(aliquota, ',');
    in.detrazione = ReadNumber(detrazione, ',');
    in.percentuale = ReadNumber(percentuale, ',');
    in.mesi = ReadNumber(mesi, ',');
    return in;
}

TEST(ComputeAmounts, FieldDefaultsGiveNothingToPay) {
    const IciAmounts a = ComputeAmounts(Input("00,00", "0", "00,00", "00,00", "100", "12"));
    EXPECT_EQ(a.saldo, 0);
    EXPECT_EQ(a.detrazioneSpettante, 0);
    EXPECT_EQ(a.acconto, 0);
    EXPECT_EQ(a.saldoRata, 0);
    EXPECT_EQ(a.detrazioneRata, 0);
    EXPECT_FALSE(SaldoAboveZero(a));
}

struct AmountsCase {
    const char *name;
    IciInput input;
    // Leading digits of the exact binary values: saldo, detrazioneSpettante, acconto,
    // detrazioneRata.
    const char *saldo;
    const char *spettante;
    const char *acconto;
    const char *rata;
};

TEST(ComputeAmounts, AmountsHaveTheirExactBinaryValues) {
    const AmountsCase cases[] = {
        {"whole year", Input("1000,00", "5", "7", "103,29", "100", "12"), "631.71000000000003638",
         "103.29000000000000625", "315.85500000000001819", "51.64500000000000313"},
        // Exact decimal arithmetic would give 221.975; the wide steps stay just below it.
        {"half year", Input("1560,40", "0", "4,5", "258,23", "100", "6"), "221.97499999999999431",
         "129.11500000000000909", "110.98749999999999716", "64.55750000000000455"},
        {"half share, four months", Input("548,20", "0", "6", "103,29", "50", "4"),
         "37.60499999999999687", "17.21499999999999986", "18.80249999999999844",
         "8.60749999999999993"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const IciAmounts a = ComputeAmounts(c.input);
        EXPECT_PRED2(HasDigits, a.saldo, c.saldo);
        EXPECT_PRED2(HasDigits, a.detrazioneSpettante, c.spettante);
        EXPECT_PRED2(HasDigits, a.acconto, c.acconto);
        EXPECT_PRED2(HasDigits, a.detrazioneRata, c.rata);
        EXPECT_EQ(a.saldoRata, a.acconto);
    }
}

TEST(ComputeAmounts, TheWideFormatDecidesTheCent) {
    // The same fourteen steps in doubles land on the other side of the half cent.
    const double r = 1560.40, v = 0, al = 4.5, d = 258.23, p = 100, m = 6;
    const double g = ((((r * v / 100) + r) * (al / 10)) * (p / 100)) * (m / 12);
    const double ds = ((m / 12) * d) * (p / 100);
    EXPECT_EQ(RoundDecimals(g - ds, 2), 221.98);

    const IciAmounts a = ComputeAmounts(Input("1560,40", "0", "4,5", "258,23", "100", "6"));
    EXPECT_EQ(RoundDecimals(a.saldo, 2), 221.97);
}

TEST(ComputeAmounts, GroupingIsTheGivenOne) {
    // Step by step in the wide format, as the computation is defined.
    const IciInput in = Input("1560,40", "0", "4,5", "258,23", "100", "6");
    Wide t = in.rendita * in.rivalutazione;
    t = t / 100;
    t = t + in.rendita;
    const Wide a = in.aliquota / 10;
    t = t * a;
    const Wide p = in.percentuale / 100;
    t = t * p;
    const Wide m = in.mesi / 12;
    const Wide g = t * m;
    Wide ds = m * in.detrazione;
    ds = ds * p;
    const Wide s = g - ds;
    EXPECT_EQ(ComputeAmounts(in).saldo, static_cast<double>(s));
    // S itself lies below the wide value nearest 221.975.
    EXPECT_LT(s, ReadNumber("221,975", ','));
}

TEST(ComputeAmounts, NegativeDetraction) {
    const IciAmounts a = ComputeAmounts(Input("1000", "5", "7", "-10", "100", "12"));
    EXPECT_EQ(a.detrazioneSpettante, -10);
    EXPECT_EQ(a.detrazioneRata, -5);
    EXPECT_EQ(a.saldo, 745);
    EXPECT_EQ(a.acconto, 372.5);
    EXPECT_EQ(a.saldoRata, 372.5);
}

TEST(ComputeAmounts, HugeButFiniteAmounts) {
    const IciAmounts a = ComputeAmounts(Input("1E300", "0", "7", "0", "100", "12"));
    EXPECT_TRUE(std::isfinite(a.saldo));
    EXPECT_NEAR(a.saldo / 7e299, 1, 1e-15);
}

TEST(ComputeAmounts, OverflowIsAnError) {
    // Read without failure, but S does not fit a double.
    EXPECT_THROW(ComputeAmounts(Input("1E500", "0", "7", "0", "100", "12")), OverflowError);
    // Step 1 overflows the wide format itself.
    EXPECT_THROW(ComputeAmounts(Input("1E4000", "1E1000", "7", "0", "100", "12")), OverflowError);
    // Only the detraction overflows a double.
    EXPECT_THROW(ComputeAmounts(Input("0", "0", "0", "1E400", "100", "12")), OverflowError);
}

TEST(SaldoAboveZero, TinyPositiveSaldoPasses) {
    const IciAmounts a = ComputeAmounts(Input("0,01", "0", "1", "0", "100", "12"));
    EXPECT_TRUE(SaldoAboveZero(a));
    EXPECT_EQ(RoundDecimals(a.saldo, 2), 0);
    EXPECT_EQ(RoundDecimals(a.acconto, 2), 0);
    IciAmounts negative;
    negative.saldo = -0.0;
    EXPECT_FALSE(SaldoAboveZero(negative));
    negative.saldo = -DBL_MIN;
    EXPECT_FALSE(SaldoAboveZero(negative));
}

TEST(RoundDecimals, HalvesGoUpOnTheBinaryValue) {
    const std::pair<double, double> cases[] = {
        {-1.234, -1.23},   {-0.125, -0.12},  // exactly half a cent: toward plus infinity
        {0.125, 0.13},     {0.001, 0},      {50.105, 50.1},  // its double lies below the half cent
        {315.855, 315.86},                                   // its double lies above
        {631.71, 631.71},  {-10, -10},      {1e300, 1e300}, {0, 0},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(RoundDecimals(value, 2), expected);
    }
    EXPECT_EQ(RoundDecimals(2.5, 0), 3);
    EXPECT_EQ(RoundDecimals(-2.5, 0), -2);
    EXPECT_EQ(RoundDecimals(0.25, 1), 0.3);
}

TEST(RoundDecimals, WholeCentsComeBackUnchanged) {
    for (long long cents = -100000; cents <= 100000; cents += 7) {
        const double value = static_cast<double>(cents) / 100;
        ASSERT_EQ(RoundDecimals(value, 2), value) << cents;
    }
}

}  // namespace
}  // namespace tributello
