// SPDX-License-Identifier: EUPL-1.2
#include "number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "errors.h"

namespace tributello {
namespace {

struct ReadCase {
    const char *text;
    char separator;
    long double expected;
};

// Texts that follow the number rule, with the value they give.
const ReadCase kReadable[] = {
    {"  1000  ", ',', 1000},
    {"+7", ',', 7},
    {"7 ", ',', 7},
    {",", ',', 0},
    {"+,", ',', 0},
    {"5,", ',', 5},
    {",5", ',', 0.5L},
    {"1e", ',', 1},
    {"12E", ',', 12},
    {"1E+2", ',', 100},
    {"1,5e3", ',', 1500},
    // Eighteen zeros keep the running exponent at 0, so all are taken before the 3.
    {"1E0000000000000000003", ',', 1000},
    {"1000,00", ',', 1000},
    {"-10", ',', -10},
    {"6,5", ',', 6.5L},
    {"1000.50", '.', 1000.5L},
    {"1E-4999", ',', 0},
    {"00,00", ',', 0},
};

TEST(ReadNumber, AcceptsTheNumberRule) {
    for (const auto &c : kReadable) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadNumber(c.text, c.separator), c.expected);
    }
}

TEST(ReadNumber, RefusesWhatBreaksTheRule) {
    const std::pair<const char *, char> refused[] = {
        {"", ','},         {" ", ','},     {"-", ','},   {"- 5", ','},
        {"\t5", ','},                       // a tab is not a blank
        {"1.000", ','},                     // no thousands separator
        {"1.000,5", ','},  {"00,00", '.'},  // the field default needs a comma
        {"1E5000", ','},                    // the fourth exponent digit is not taken
        {"1E4999", ','},                    // overflow while scaling
        {"1,2E4932", ','}, {"12a", ','},   {"--1", ','}, {"E5", ','},
    };
    for (const auto &[text, separator] : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReadNumber(text, separator), ConversionError);
    }
}

TEST(ReadNumber, ReadsNearTheTopOfTheWideRange) {
    EXPECT_EQ(ReadNumber("1,1E4932", ','), ScalePowerOfTen(11, 4931));
    EXPECT_TRUE(std::isfinite(ReadNumber("1,1E4932", ',')));
}

TEST(ReadNumber, AnOverflowInTheDigitsFailsEvenIfScalingWouldShrinkIt) {
    // 5000 digits overflow the accumulation although the exponent would bring the value back.
    const std::string text = "1" + std::string(5000, '0') + "E-499";
    EXPECT_THROW(ReadNumber(text, ','), ConversionError);
}

TEST(ReadNumber, AccumulatesNineteenDigitsExactly) {
    EXPECT_EQ(ReadNumber("9999999999999999999", ','), 9999999999999999999.0L);
}

TEST(ReadNumber, NegativeZeroKeepsItsSign) {
    EXPECT_TRUE(std::signbit(ReadNumber("-0", ',')));
}

// Each factor of the scaling must be the correctly rounded power of ten; the C library's
// conversion of the decimal text is an independent exact method.
TEST(ScalePowerOfTen, FactorsAreCorrectlyRoundedPowers) {
    for (int k = 0; k < 32; ++k) {
        const std::string text = "1e" + std::to_string(k);
        EXPECT_EQ(ScalePowerOfTen(1, k), std::strtold(text.c_str(), nullptr)) << text;
    }
    for (int k = 32; k < 512; k += 32) {
        const std::string text = "1e" + std::to_string(k);
        EXPECT_EQ(ScalePowerOfTen(1, k), std::strtold(text.c_str(), nullptr)) << text;
    }
    for (int k = 512; k < 5120; k += 512) {
        const std::string text = "1e" + std::to_string(k);
        const long double expected = std::strtold(text.c_str(), nullptr);
        if (std::isinf(expected)) {
            EXPECT_TRUE(std::isinf(ScalePowerOfTen(1, k))) << text;
        } else {
            EXPECT_EQ(ScalePowerOfTen(1, k), expected) << text;
        }
    }
}

TEST(ScalePowerOfTen, AppliesTheFactorsInOrder) {
    // m = 600 is 10^24, then 10^64, then 10^512, each step rounded.
    long double expected = 3;
    expected *= 1e24L;
    expected *= 1e64L;
    expected *= 1e512L;
    EXPECT_EQ(ScalePowerOfTen(3, 600), expected);
    long double divided = 3;
    divided /= 1e24L;
    divided /= 1e64L;
    divided /= 1e512L;
    EXPECT_EQ(ScalePowerOfTen(3, -600), divided);
    EXPECT_EQ(ScalePowerOfTen(3, -5120), 0);
    EXPECT_EQ(ScalePowerOfTen(3, 0), 3);
}

}  // namespace
}  // namespace tributello

namespace tributello {
namespace {

// Past 19 digits every step value * 10 + digit is rounded to the wide format; the same steps
// done here one by one must give the same value.
TEST(ReadNumber, LongDigitStringsRoundStepByStep) {
    const char *texts[] = {"123456789012345678901234567890", "99999999999999999999",
                           "18446744073709551617", "1,00000000000000000000000000001",
                           "0000000000000000000012345678901234567890123"};
    for (const char *text : texts) {
        long double expected = 0;
        int fraction = 0;
        bool afterSeparator = false;
        for (const char *c = text; *c; ++c) {
            if (*c == ',') {
                afterSeparator = true;
                continue;
            }
            expected = expected * 10;
            expected = expected + (*c - '0');
            fraction += afterSeparator ? 1 : 0;
        }
        expected = ScalePowerOfTen(expected, -fraction);
        EXPECT_EQ(ReadNumber(text, ','), expected) << text;
    }
}

}  // namespace
}  // namespace tributello
