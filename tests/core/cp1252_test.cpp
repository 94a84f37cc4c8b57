// SPDX-License-Identifier: EUPL-1.2
#include "cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace tributello {
namespace {

// Checks the conversion between Windows-1252 bytes and UTF-8 both ways: exact pairs and all 256
// bytes must round-trip, characters outside the code page become question marks, and malformed
// UTF-8 yields no value.
TEST(Cp1252, ToUtf8AndBack) {
    // The five bytes Windows-1252 leaves unassigned map to the control characters of the same
    // number, so no byte is lost.
    const std::pair<std::string, std::string> cases[] = {
        {"\x80", "\u20AC"},
        {"non pu\xF2", "non pu\u00F2"},
        {"\xE8", "\u00E8"},
        {"ASCII 123", "ASCII 123"},
        {"\x9F\xFF\xA0", "\u0178\u00FF\u00A0"},
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto &[cp1252, utf8] : cases) {
        EXPECT_EQ(Cp1252ToUtf8(cp1252), utf8);
        EXPECT_EQ(Utf8ToCp1252(utf8), cp1252);
    }
    // Every byte survives the round trip.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, UnrepresentableCharactersBecomeQuestionMarks) {
    // One mark per character, not per byte: these three take two, three and four bytes in UTF-8.
    EXPECT_EQ(Utf8ToCp1252("\u0100x\u4E2D\U0001F600"), "?x??");
}

TEST(Cp1252, InvalidUtf8IsRefused) {
    const std::string invalid[] = {
        "\xC3",              // truncated
        "\x80",              // lone continuation byte
        "\xC0\xAF",          // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF",
        "ok\xE2\x82",
    };
    for (const auto &text : invalid) {
        EXPECT_FALSE(IsValidUtf8(text));
        // A valid start such as "ok" gives no partial result.
        EXPECT_FALSE(Utf8ToCp1252(text).has_value());
    }
    EXPECT_TRUE(IsValidUtf8("gi\u00E0 \u20AC \U0001F600"));
}

}  // namespace
}  // namespace tributello
