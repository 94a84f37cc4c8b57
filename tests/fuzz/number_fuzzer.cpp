// SPDX-License-Identifier: EUPL-1.2
// The number rule (ReadNumber) on any text. The first byte picks the separator (odd: the comma,
// even: the full stop); the rest is the text. Checks:
// - the rule accepts exactly the texts of its grammar, written out again below, except those
//   whose value overflows the wide format, and then the value is indeed that large;
// - an accepted value is finite and has the text's sign;
// - SpreadsheetNumber takes out no more than euro signs, no-break spaces, grouping marks and
//   blanks;
// - where the C library's strtold reads the text in the same way, both give the same value to
//   the bit: the full stop as separator, at most 19 digits (an exact integer) and a power of ten
//   within 10^27 either way (exact too), so that the rule's single multiplication or division is
//   correctly rounded, as strtold is.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "errors.h"
#include "fuzz_check.h"
#include "number.h"

using tributello::fuzzing::Check;
using tributello::fuzzing::Fail;

namespace {

// The text as the grammar sees it.
struct Grammar {
    bool matches = false;
    bool negative = false;
    std::string digits;               // every digit of the number, integer part and fraction
    std::int64_t fractionDigits = 0;  // of which after the separator
    bool hasExponentMark = false;
    int exponentDigits = 0;
    std::int64_t exponent = 0;
};

// blanks, [sign], digits, [separator digits] (a digit or the separator at least),
// [E|e [sign] digits, taken while the running exponent is below 500], blanks.
Grammar Parse(std::string_view text, char separator) {
    Grammar g;
    std::size_t i = 0;
    const auto at = [&](char c) { return i < text.size() && text[i] == c; };
    const auto digit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    while (at(' ')) {
        ++i;
    }
    if (at('+') || at('-')) {
        g.negative = text[i] == '-';
        ++i;
    }
    bool something = false;
    while (digit()) {
        g.digits.push_back(text[i++]);
        something = true;
    }
    if (at(separator)) {
        ++i;
        something = true;
        while (digit()) {
            g.digits.push_back(text[i++]);
            ++g.fractionDigits;
        }
    }
    if (!something) {
        return g;
    }
    if (at('E') || at('e')) {
        g.hasExponentMark = true;
        ++i;
        bool negativeExponent = false;
        if (at('+') || at('-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        while (digit() && g.exponent < 500) {
            g.exponent = g.exponent * 10 + (text[i++] - '0');
            ++g.exponentDigits;
        }
        if (negativeExponent) {
            g.exponent = -g.exponent;
        }
    }
    while (at(' ')) {
        ++i;
    }
    g.matches = i == text.size();
    return g;
}

bool SameBits(long double a, long double b) {
    // The 80-bit format's ten bytes; the padding after them carries nothing.
    return std::memcmp(&a, &b, 10) == 0;
}

// SpreadsheetNumber leaves a text without euro signs, no-break spaces and grouping marks as it is,
// and makes of any other either itself or the same text without them (and without blanks).
void CheckSpreadsheetForm(const std::string &text, char separator) {
    const std::string marks = std::string("\x80\xA0") + (separator == ',' ? '.' : ',');
    std::string scratch;
    const std::string_view plain = tributello::SpreadsheetNumber(text, separator, true, scratch);
    if (text.find_first_of(marks) == std::string::npos) {
        Check(plain == text, "a plain text was changed by SpreadsheetNumber");
        return;
    }
    if (plain == text) {
        return;
    }
    Check(plain.find_first_of(marks) == std::string_view::npos,
          "SpreadsheetNumber left a euro sign or a grouping mark");
    std::string stripped, made;
    for (const char c : text) {
        if (marks.find(c) == std::string::npos && c != ' ') {
            stripped.push_back(c);
        }
    }
    for (const char c : plain) {
        if (c != ' ') {
            made.push_back(c);
        }
    }
    Check(made == stripped, "SpreadsheetNumber changed more than its marks and blanks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char separator = (data[0] & 1) != 0 ? ',' : '.';
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const Grammar g = Parse(text, separator);
    CheckSpreadsheetForm(text, separator);
    tributello::DecimalSeparatorClue(text);

    long double value = 0;
    bool accepted = false;
    try {
        value = tributello::ReadNumber(text, separator);
        accepted = true;
    } catch (const tributello::ConversionError &) {
    } catch (...) {
        Fail("ReadNumber threw something other than ConversionError");
    }

    if (!g.matches) {
        Check(!accepted, "a text outside the grammar was accepted");
        return 0;
    }
    // The exact value is digits * 10^(exponent - fractionDigits); strtold rounds it correctly.
    const std::string normal = "0" + g.digits + "e" + std::to_string(g.exponent - g.fractionDigits);
    const long double exact = std::strtold(normal.c_str(), nullptr);
    if (!accepted) {
        // Only an overflow refuses a text of the grammar: of the value, or of its digits alone
        // before the power of ten brings them down.
        const std::string digitsAlone = "0" + g.digits;
        Check(std::fabs(exact) > 1e4900L || std::strtold(digitsAlone.c_str(), nullptr) > 1e4900L,
              "a text of the grammar was refused, and its value does not overflow");
        return 0;
    }
    Check(std::isfinite(value), "an accepted value is not finite");
    Check(std::signbit(value) == g.negative, "the value's sign is not the text's");

    const bool oneRounding = g.digits.size() <= 19 &&
                             std::llabs(g.exponent - g.fractionDigits) <= 27 &&
                             (!g.hasExponentMark || g.exponentDigits > 0) && !g.digits.empty();
    if (separator == '.' && oneRounding) {
        char *end = nullptr;
        const long double library = std::strtold(text.c_str(), &end);
        while (*end == ' ') {
            ++end;
        }
        Check(*end == '\0', "strtold stopped early on a text of the shared grammar");
        Check(SameBits(value, library), "ReadNumber and strtold differ");
    }
    return 0;
}
