// SPDX-License-Identifier: EUPL-1.2
#include "number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "errors.h"
#include "wide_operations.h"

namespace tributello {
namespace {

struct ReadCase {
    const char *text;
    char separator;
    Wide expected;
};

// Texts that follow the number rule, with the value they give.
const ReadCase kReadable[] = {
    {"  1000  ", ',', 1000},
    {"+7", ',', 7},
    {"7 ", ',', 7},
    {",", ',', 0},
    {"+,", ',', 0},
    {"5,", ',', 5},
    {",5", ',', 0.5},
    {"1e", ',', 1},
    {"12E", ',', 12},
    {"1E+2", ',', 100},
    {"1,5e3", ',', 1500},
    // Eighteen zeros keep the running exponent at 0, so all are taken before the 3.
    {"1E0000000000000000003", ',', 1000},
    {"1000,00", ',', 1000},
    {"-10", ',', -10},
    {"6,5", ',', 6.5},
    {"1000.50", '.', 1000.5},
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
    EXPECT_TRUE(IsFinite(ReadNumber("1,1E4932", ',')));
}

TEST(ReadNumber, AnOverflowInTheDigitsFailsEvenIfScalingWouldShrinkIt) {
    // 5000 digits overflow the accumulation although the exponent would bring the value back.
    const std::string text = "1" + std::string(5000, '0') + "E-499";
    EXPECT_THROW(ReadNumber(text, ','), ConversionError);
}

TEST(ReadNumber, AccumulatesNineteenDigitsExactly) {
    EXPECT_EQ(ReadNumber("9999999999999999999", ','), Wide(9999999999999999999ULL));
}

TEST(ReadNumber, NegativeZeroKeepsItsSign) {
    EXPECT_EQ(BitsOf(ReadNumber("-0", ',')).signExponent, 0x8000);
}

// 10^k rounded to the nearest extended value, ties to even, from exact integer arithmetic:
// 10^k = 5^k * 2^k, and 5^k is built as a big integer, its top 64 bits rounded on the rest.
WideBits RoundedPowerOfTen(int k) {
    std::vector<std::uint32_t> five{1};  // 5^k, little-endian 32-bit words
    for (int i = 0; i < k; ++i) {
        std::uint64_t carry = 0;
        for (std::uint32_t &word : five) {
            const std::uint64_t product = std::uint64_t{word} * 5 + carry;
            word = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            five.push_back(static_cast<std::uint32_t>(carry));
        }
    }
    auto bit = [&](long i) { return (five[i / 32] >> (i % 32)) & 1; };
    long top = static_cast<long>(five.size()) * 32 - 1;
    while (bit(top) == 0) {
        --top;
    }
    // The 64 bits from the top one down, then the first bit below them and whether any other
    // below is set.
    std::uint64_t significand = 0;
    for (long i = top; i > top - 64; --i) {
        significand = significand << 1 | (i >= 0 ? bit(i) : 0);
    }
    const bool half = top - 64 >= 0 && bit(top - 64);
    bool below = false;
    for (long i = top - 65; i >= 0; --i) {
        below = below || bit(i);
    }
    int exponent = static_cast<int>(top) + k;  // the value is in [2^exponent, 2^(exponent+1))
    if (half && (below || (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = 1ULL << 63;
            ++exponent;
        }
    }
    return {significand, static_cast<std::uint16_t>(16383 + exponent)};
}

// Each factor of the scaling must be the correctly rounded power of ten: checked against exact
// integer arithmetic on every platform, and where long double is the x87 format against the C
// library's conversion of the decimal text too.
TEST(ScalePowerOfTen, FactorsAreCorrectlyRoundedPowers) {
    std::vector<int> factors;
    for (int k = 0; k < 32; ++k) {
        factors.push_back(k);
    }
    for (int k = 32; k < 512; k += 32) {
        factors.push_back(k);
    }
    for (int k = 512; k < 5120; k += 512) {
        factors.push_back(k);
    }
    for (const int k : factors) {
        SCOPED_TRACE(k);
        const WideBits factor = BitsOf(ScalePowerOfTen(1, k));
        EXPECT_EQ(testing::Hex(factor), testing::Hex(RoundedPowerOfTen(k)));
#if TRIBUTELLO_HAVE_X87_REFERENCE
        const long double text = std::strtold(("1e" + std::to_string(k)).c_str(), nullptr);
        EXPECT_EQ(testing::Hex(factor), testing::Hex(testing::BitsOfWide(text)));
#endif
    }
}

TEST(ScalePowerOfTen, AppliesTheFactorsInOrder) {
    // m = 600 is 10^24, then 10^64, then 10^512, each step rounded.
    const Wide f24 = ScalePowerOfTen(1, 24), f64 = ScalePowerOfTen(1, 64),
               f512 = ScalePowerOfTen(1, 512);
    EXPECT_EQ(ScalePowerOfTen(3, 600), Wide(3) * f24 * f64 * f512);
    EXPECT_EQ(ScalePowerOfTen(3, -600), Wide(3) / f24 / f64 / f512);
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
        Wide expected = 0;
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

// A number as spreadsheets write it, made plain for the number rule.
TEST(SpreadsheetNumber, TakesTheStrictFormsOnly) {
    struct Case {
        const char *text;
        char separator;
        const char *plain;  // what the number rule reads
    };
    const Case cases[] = {
        {"1.234,56", ',', "1234,56"},
        {"\x80 1.234,56", ',', "1234,56"},
        {"1.234,56 \x80", ',', "1234,56"},
        {"  \x80\x31.234.567", ',', "1234567"},
        {"-1.000", ',', "-1000"},
        {"1,234.56", '.', "1234.56"},
        {"\x80 12", ',', "12"},
        {"12\x80", '.', "12"},
        // it-IT currency (ICU, spreadsheets): no-break spaces; a narrow one as grouping; Excel's
        // negative currency, the sign before the euro sign.
        {"1.234,56\xA0\x80", ',', "1234,56"},
        {"\x80\xA0\x31.234,56", ',', "1234,56"},
        {"1\xA0\x32\x33\x34,56", ',', "1234,56"},
        {"-\x80 1.234,56", ',', "-1234,56"},
        {"- \x80 1.234,56", ',', "-1234,56"},
        {"\x80 -1.234,56", ',', "-1234,56"},
        // Looser forms stay as they are, and the number rule refuses them.
        {"1.23,4", ',', "1.23,4"},
        {"1.23.456,7", ',', "1.23.456,7"},
        {"1.234.56,7", ',', "1.234.56,7"},
        {"1234.567,8", ',', "1234.567,8"},
        {"1.2345", ',', "1.2345"},
        {".123", ',', ".123"},
        {"1,234.5", ',', "1,234.5"},
        {"1.234,5.6", ',', "1.234,5.6"},
        {"1.234\xA0\x35\x36\x37", ',', "1.234\xA0\x35\x36\x37"},
        {"\x80 1 \x80", ',', "\x80 1 \x80"},
        {"1\x80\x32", ',', "1\x80\x32"},
        {"-\x80 -1", ',', "-\x80 -1"},
        {"\x80 x,5", '.', "\x80 x,5"},
        {"1.234", '\xB7', "1.234"},
        {"1234,5", ',', "1234,5"},
        // No spreadsheet writes a leading 0 group.
        {"0.500", ',', "0.500"},
        {"\x80 0.250", ',', "\x80 0.250"},
        {"000.001", ',', "000.001"},
        {"0,500", '.', "0,500"},
    };
    for (const Case &c : cases) {
        std::string scratch;
        EXPECT_EQ(SpreadsheetNumber(c.text, c.separator, true, scratch), c.plain) << c.text;
    }
    // Without a known separator the euro sign goes, and the grouping stays for the rule to refuse.
    std::string scratch;
    EXPECT_EQ(SpreadsheetNumber("\x80 1.234,56", ',', false, scratch), "\x80 1.234,56");
    EXPECT_EQ(SpreadsheetNumber("\x80 1234,56", ',', false, scratch), "1234,56");
}

TEST(DecimalSeparatorClue, TellsTheSeparatorWhereOnlyOneReading) {
    const std::pair<const char *, SeparatorClue> cases[] = {
        {"4,75", SeparatorClue::kComma},
        {"4,7500", SeparatorClue::kComma},
        {"1000,00", SeparatorClue::kComma},
        {",750", SeparatorClue::kComma},
        {"0,750", SeparatorClue::kComma},
        {"1234,567", SeparatorClue::kComma},
        {"1.234,56", SeparatorClue::kComma},
        {"\x80 1.234.567", SeparatorClue::kComma},
        {"103.29 \x80", SeparatorClue::kFullStop},
        {"1,234.56", SeparatorClue::kFullStop},
        {"1,234,567", SeparatorClue::kFullStop},
        {"1,5e3", SeparatorClue::kComma},
        {"1\xA0\x32\x33\x34,56", SeparatorClue::kComma},
        {"1\xA0\x32\x33\x34.5", SeparatorClue::kFullStop},
        {".5", SeparatorClue::kFullStop},
        {"0.500", SeparatorClue::kFullStop},
        {"4,750", SeparatorClue::kAmbiguous},
        {"-1.234", SeparatorClue::kAmbiguous},
        {"\x80 12,000", SeparatorClue::kAmbiguous},
        {"1000", SeparatorClue::kNone},
        {"", SeparatorClue::kNone},
        {"x", SeparatorClue::kNone},
        {"1,234.5,6", SeparatorClue::kNone},
        {"1.23.456", SeparatorClue::kNone},
        // Texts that the number rule reads with neither separator, or alike with both.
        {"n.d.", SeparatorClue::kNone},
        {"N.D.", SeparatorClue::kNone},
        {".", SeparatorClue::kNone},
        {" , ", SeparatorClue::kNone},
        {"12, da verificare", SeparatorClue::kNone},
        {"3,5 mq", SeparatorClue::kNone},
        {"1,5E9999", SeparatorClue::kNone},
        {"1E3", SeparatorClue::kNone},
    };
    for (const auto &[text, clue] : cases) {
        EXPECT_EQ(DecimalSeparatorClue(text), clue) << text;
    }
}

// The one-pass path (up to 19 digits and a separator, nothing else) against the general one,
// which a leading blank forces: the same bits for every text.
TEST(ReadNumber, TheOnePassPathReadsAsTheGeneralOne) {
    std::vector<std::string> texts = {"0",
                                      "7",
                                      ",",
                                      ",5",
                                      "5,",
                                      "00,00",
                                      "1,05",
                                      "0,005",
                                      "1000,00",
                                      "9999999999999999999",
                                      "99999999999999999999",
                                      "1844674407370955161,6",
                                      ",0000000000000000001",
                                      "1,2,3"};
    // 19 digits with the separator at every place, and 0,005 steps around every power of ten.
    const std::string nines(19, '9');
    for (std::size_t at = 0; at <= nines.size(); ++at) {
        texts.push_back(nines.substr(0, at) + "," + nines.substr(at));
    }
    for (int power = 0; power <= 18; ++power) {
        for (const char *step : {"995", "000", "005", "010"}) {
            texts.push_back((power == 0 ? std::string("0") : "9" + std::string(power - 1, '9')) +
                            "," + step);
            texts.push_back("1" + std::string(power, '0') + "," + step);
        }
    }
    std::mt19937_64 random(1993);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 20);
        for (int k = 0; k < length; ++k) {
            text.push_back(static_cast<char>('0' + random() % 10));
        }
        if (random() % 4 != 0) {
            text.insert(random() % (text.size() + 1), 1, ',');
        }
        texts.push_back(text);
    }
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        bool fast = true, general = true;
        Wide a = 0, b = 0;
        try {
            a = ReadNumber(text, ',');
        } catch (const ConversionError &) {
            fast = false;
        }
        try {
            b = ReadNumber(" " + text, ',');
        } catch (const ConversionError &) {
            general = false;
        }
        ASSERT_EQ(fast, general);
        ASSERT_EQ(testing::Hex(BitsOf(a)), testing::Hex(BitsOf(b)));
    }
}

}  // namespace
}  // namespace tributello
