// SPDX-License-Identifier: EUPL-1.2
#include "number.h"

#include <algorithm>
#include <array>

#include "errors.h"

namespace tributello {
namespace {

// The factors of the scaling, each its power of ten rounded to the nearest extended value
// (10^0 to 10^27 are exact), as the bits that the compiler makes of the literals 1e0L to 1e4608L
// on x86-64; the tests check them against the C library's conversion of the same texts.
constexpr std::array<Wide, 32> kSmallPowers = {
    WideFromBits({0x8000000000000000ULL, 0x3FFF}),  // 10^0
    WideFromBits({0xA000000000000000ULL, 0x4002}),  // 10^1
    WideFromBits({0xC800000000000000ULL, 0x4005}),  // 10^2
    WideFromBits({0xFA00000000000000ULL, 0x4008}),  // 10^3
    WideFromBits({0x9C40000000000000ULL, 0x400C}),  // 10^4
    WideFromBits({0xC350000000000000ULL, 0x400F}),  // 10^5
    WideFromBits({0xF424000000000000ULL, 0x4012}),  // 10^6
    WideFromBits({0x9896800000000000ULL, 0x4016}),  // 10^7
    WideFromBits({0xBEBC200000000000ULL, 0x4019}),  // 10^8
    WideFromBits({0xEE6B280000000000ULL, 0x401C}),  // 10^9
    WideFromBits({0x9502F90000000000ULL, 0x4020}),  // 10^10
    WideFromBits({0xBA43B74000000000ULL, 0x4023}),  // 10^11
    WideFromBits({0xE8D4A51000000000ULL, 0x4026}),  // 10^12
    WideFromBits({0x9184E72A00000000ULL, 0x402A}),  // 10^13
    WideFromBits({0xB5E620F480000000ULL, 0x402D}),  // 10^14
    WideFromBits({0xE35FA931A0000000ULL, 0x4030}),  // 10^15
    WideFromBits({0x8E1BC9BF04000000ULL, 0x4034}),  // 10^16
    WideFromBits({0xB1A2BC2EC5000000ULL, 0x4037}),  // 10^17
    WideFromBits({0xDE0B6B3A76400000ULL, 0x403A}),  // 10^18
    WideFromBits({0x8AC7230489E80000ULL, 0x403E}),  // 10^19
    WideFromBits({0xAD78EBC5AC620000ULL, 0x4041}),  // 10^20
    WideFromBits({0xD8D726B7177A8000ULL, 0x4044}),  // 10^21
    WideFromBits({0x878678326EAC9000ULL, 0x4048}),  // 10^22
    WideFromBits({0xA968163F0A57B400ULL, 0x404B}),  // 10^23
    WideFromBits({0xD3C21BCECCEDA100ULL, 0x404E}),  // 10^24
    WideFromBits({0x84595161401484A0ULL, 0x4052}),  // 10^25
    WideFromBits({0xA56FA5B99019A5C8ULL, 0x4055}),  // 10^26
    WideFromBits({0xCECB8F27F4200F3AULL, 0x4058}),  // 10^27
    WideFromBits({0x813F3978F8940984ULL, 0x405C}),  // 10^28
    WideFromBits({0xA18F07D736B90BE5ULL, 0x405F}),  // 10^29
    WideFromBits({0xC9F2C9CD04674EDFULL, 0x4062}),  // 10^30
    WideFromBits({0xFC6F7C4045812296ULL, 0x4065}),  // 10^31
};
// 10^(32 * j), j = 0 .. 15.
constexpr std::array<Wide, 16> kMediumPowers = {
    WideFromBits({0x8000000000000000ULL, 0x3FFF}),  // 10^0
    WideFromBits({0x9DC5ADA82B70B59EULL, 0x4069}),  // 10^32
    WideFromBits({0xC2781F49FFCFA6D5ULL, 0x40D3}),  // 10^64
    WideFromBits({0xEFB3AB16C59B14A3ULL, 0x413D}),  // 10^96
    WideFromBits({0x93BA47C980E98CE0ULL, 0x41A8}),  // 10^128
    WideFromBits({0xB616A12B7FE617AAULL, 0x4212}),  // 10^160
    WideFromBits({0xE070F78D3927556BULL, 0x427C}),  // 10^192
    WideFromBits({0x8A5296FFE33CC930ULL, 0x42E7}),  // 10^224
    WideFromBits({0xAA7EEBFB9DF9DE8EULL, 0x4351}),  // 10^256
    WideFromBits({0xD226FC195C6A2F8CULL, 0x43BB}),  // 10^288
    WideFromBits({0x81842F29F2CCE376ULL, 0x4426}),  // 10^320
    WideFromBits({0x9FA42700DB900AD2ULL, 0x4490}),  // 10^352
    WideFromBits({0xC4C5E310AEF8AA17ULL, 0x44FA}),  // 10^384
    WideFromBits({0xF28A9C07E9B09C59ULL, 0x4564}),  // 10^416
    WideFromBits({0x957A4AE1EBF7F3D4ULL, 0x45CF}),  // 10^448
    WideFromBits({0xB83ED8DC0795A262ULL, 0x4639}),  // 10^480
};
// 10^(512 * j), j = 0 .. 9: 5120 > 9 * 512 + 511 covers every m that reaches the table.
constexpr std::array<Wide, 10> kLargePowers = {
    WideFromBits({0x8000000000000000ULL, 0x3FFF}),  // 10^0
    WideFromBits({0xE319A0AEA60E91C7ULL, 0x46A3}),  // 10^512
    WideFromBits({0xC976758681750C17ULL, 0x4D48}),  // 10^1024
    WideFromBits({0xB2B8353B3993A7E4ULL, 0x53ED}),  // 10^1536
    WideFromBits({0x9E8B3B5DC53D5DE5ULL, 0x5A92}),  // 10^2048
    WideFromBits({0x8CA554C020A1F0A6ULL, 0x6137}),  // 10^2560
    WideFromBits({0xF9895D25D88B5A8BULL, 0x67DB}),  // 10^3072
    WideFromBits({0xDD5DC8A2BF27F3F8ULL, 0x6E80}),  // 10^3584
    WideFromBits({0xC46052028A20979BULL, 0x7525}),  // 10^4096
    WideFromBits({0xAE3511626ED559F0ULL, 0x7BCA}),  // 10^4608
};

// Digits that an unsigned 64-bit integer holds exactly whatever they are: 10^19 - 1 < 2^64.
constexpr int kExactDigits = 19;

// The exponent's digits are taken while its running value stays below this.
constexpr int kExponentLimit = 500;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The euro sign and the no-break space in Windows-1252.
constexpr char kEuro = '\x80';
constexpr char kNoBreakSpace = '\xA0';

bool IsBlank(char c) {
    return c == ' ' || c == kNoBreakSpace;
}

bool IsSign(char c) {
    return c == '+' || c == '-';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The grouping character other than the no-break space that goes with a decimal separator.
char GroupingMark(char separator) {
    return separator == ',' ? '.' : separator == '.' ? ',' : '\0';
}

bool IsGrouping(char c, char mark) {
    return c == kNoBreakSpace || (mark != '\0' && c == mark);
}

// True when `whole` (digits and one kind of grouping character) is grouped strictly: one to
// three digits not beginning with 0, then groups of exactly three.
bool StrictlyGrouped(std::string_view whole, char group) {
    std::size_t groups = 0, digits = 0;
    for (const char c : whole) {
        if (c == group) {
            if (digits == 0 || digits > 3 || (groups > 0 && digits != 3) ||
                (groups == 0 && whole.front() == '0')) {
                return false;
            }
            ++groups;
            digits = 0;
        } else if (IsDigit(c)) {
            ++digits;
        } else {
            return false;  // a second kind of grouping character
        }
    }
    return groups > 0 && digits == 3;
}

// The euro and grouped forms of SpreadsheetNumber, apart from its quick look.
[[gnu::noinline]] std::string_view SpreadsheetForm(std::string_view text, char mark, bool grouping,
                                                   std::string &scratch) {
    std::string_view s = TrimBlanks(text);
    std::string_view sign;
    if (!s.empty() && IsSign(s.front()) &&
        TrimBlanks(s.substr(1)).substr(0, 1) == std::string_view(&kEuro, 1)) {
        sign = s.substr(0, 1);
        s = TrimBlanks(s.substr(1));
    }
    bool euro = false;
    if (!s.empty() && s.front() == kEuro) {
        s = TrimBlanks(s.substr(1));
        euro = true;
    } else if (!s.empty() && s.back() == kEuro) {
        s = TrimBlanks(s.substr(0, s.size() - 1));
        euro = true;
    }
    if (s.find(kEuro) != std::string_view::npos || (!sign.empty() && !s.empty() && IsSign(s[0]))) {
        return text;
    }
    std::size_t i = !s.empty() && IsSign(s[0]) ? 1 : 0;
    const std::size_t start = i;
    while (i < s.size() && (IsDigit(s[i]) || IsGrouping(s[i], mark))) {
        ++i;
    }
    const std::string_view whole = s.substr(start, i - start);
    const std::string_view rest = s.substr(i);
    std::size_t group = 0;
    while (group < whole.size() && IsDigit(whole[group])) {
        ++group;
    }
    const bool groupingInRest =
        std::any_of(rest.begin(), rest.end(), [&](char c) { return IsGrouping(c, mark); });
    if (group == whole.size()) {
        if (!euro || groupingInRest) {
            return text;  // a grouping character elsewhere: not a number, as it stands
        }
        scratch.assign(sign);
        scratch.append(s);
        return scratch;
    }
    if (!grouping || !StrictlyGrouped(whole, whole[group]) || groupingInRest) {
        return text;
    }
    scratch.assign(sign);
    scratch.append(s.substr(0, start));
    for (const char c : whole) {
        if (IsDigit(c)) {
            scratch.push_back(c);
        }
    }
    scratch.append(rest);
    return scratch;
}

}  // namespace

std::string_view SpreadsheetNumber(std::string_view text, char separator, bool grouping,
                                   std::string &scratch) {
    const char mark = GroupingMark(separator);
    for (const char c : text) {
        if (c == kEuro || c == kNoBreakSpace || (grouping && mark != '\0' && c == mark)) {
            return SpreadsheetForm(text, mark, grouping, scratch);
        }
    }
    return text;
}

namespace {

// Whether the number rule reads `text` with `separator`, thousands grouped: its value then.
bool ReadsAsNumber(std::string_view text, char separator, Wide &value) {
    std::string scratch;
    return TryReadNumber(SpreadsheetNumber(text, separator, true, scratch), separator, value);
}

}  // namespace

SeparatorClue DecimalSeparatorClue(std::string_view text) {
    if (text.find_first_of(",.") == std::string_view::npos ||
        std::none_of(text.begin(), text.end(), IsDigit)) {
        return SeparatorClue::kNone;  // read alike with both, or no number
    }
    Wide comma = 0, fullStop = 0;
    const bool withComma = ReadsAsNumber(text, ',', comma);
    const bool withFullStop = ReadsAsNumber(text, '.', fullStop);
    if (withComma != withFullStop) {
        return withComma ? SeparatorClue::kComma : SeparatorClue::kFullStop;
    }
    return withComma && comma != fullStop ? SeparatorClue::kAmbiguous : SeparatorClue::kNone;
}

Wide ScalePowerOfTen(Wide x, std::int64_t n) {
    if (n == 0) {
        return x;
    }
    if (n <= -5120) {
        return CopySign(Wide(0), x);
    }
    const std::uint64_t m = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
    const std::uint64_t medium = (m / 32) % 16;
    const std::uint64_t large = m / 512;
    if (n > 0) {
        x *= kSmallPowers[m % 32];
        if (medium != 0) {
            x *= kMediumPowers[medium];
        }
        if (large != 0) {
            x *= kLargePowers[large];
        }
    } else {
        x /= kSmallPowers[m % 32];
        if (medium != 0) {
            x /= kMediumPowers[medium];
        }
        if (large != 0) {
            x /= kLargePowers[large];
        }
    }
    return x;
}

bool TryReadNumber(std::string_view text, char separator, Wide &number) {
    // The common text, up to 19 digits with or without a separator and nothing else ("1234,56",
    // "7", "100"), in one pass: the same exact integer and the same scaling as below.
    if (!text.empty() && text.size() <= kExactDigits + 1) {
        std::uint64_t exact = 0;
        std::size_t digits = 0, fraction = 0;
        bool separated = false, plain = true;
        for (const char c : text) {
            if (IsDigit(c) && digits < kExactDigits) {
                exact = exact * 10 + static_cast<std::uint64_t>(c - '0');
                ++digits;
                fraction += separated;
            } else if (c == separator && !separated) {
                separated = true;
            } else {
                plain = false;
                break;
            }
        }
        if (plain && digits > 0) {
            number =
                ScalePowerOfTen(static_cast<Wide>(exact), -static_cast<std::int64_t>(fraction));
            return true;
        }
    }

    std::size_t i = 0;
    const std::size_t size = text.size();
    auto skipBlanks = [&] {
        while (i < size && text[i] == ' ') {
            ++i;
        }
    };

    skipBlanks();
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // value * 10 + digit, each step rounded to the wide format. The first 19 digits stay below
    // 10^19 < 2^64, where every step is exact, so they are gathered as an integer first.
    std::uint64_t exact = 0;
    int exactDigits = 0;
    Wide value = 0;
    bool widened = false;
    auto takeDigit = [&](char c) {
        const int digit = c - '0';
        if (!widened) {
            if (exactDigits < kExactDigits) {
                exact = exact * 10 + static_cast<std::uint64_t>(digit);
                ++exactDigits;
                return;
            }
            value = static_cast<Wide>(exact);
            widened = true;
        }
        value = value * 10;
        value = value + digit;
    };

    bool tookSomething = false;
    while (i < size && IsDigit(text[i])) {
        takeDigit(text[i]);
        tookSomething = true;
        ++i;
    }
    std::int64_t fractionDigits = 0;
    if (i < size && text[i] == separator) {
        tookSomething = true;
        ++i;
        while (i < size && IsDigit(text[i])) {
            takeDigit(text[i]);
            ++fractionDigits;
            ++i;
        }
    }
    if (!widened) {
        value = static_cast<Wide>(exact);
    }
    if (!tookSomething) {
        return false;
    }

    std::int64_t exponent = 0;
    if (i < size && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < size && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        while (i < size && IsDigit(text[i]) && exponent < kExponentLimit) {
            exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }

    skipBlanks();
    if (i != size) {
        return false;
    }

    // An overflow anywhere fails the text, even when a large negative power of ten would
    // bring the value back into range (or scale it to zero).
    if (IsInf(value)) {
        return false;
    }
    value = ScalePowerOfTen(value, exponent - fractionDigits);
    if (IsInf(value)) {
        return false;
    }
    number = negative ? -value : value;
    return true;
}

Wide ReadNumber(std::string_view text, char separator) {
    Wide number = 0;
    if (!TryReadNumber(text, separator, number)) {
        throw ConversionError();
    }
    return number;
}

namespace {

bool Reads(std::string_view text, char separator) {
    Wide value = 0;
    return TryReadNumber(text, separator, value);
}

}  // namespace

NumberCause WhyNotANumber(std::string_view text, char separator) {
    if (Reads(text, separator)) {
        return NumberCause::kNumber;
    }
    const bool euro = text.find('\x80') != std::string_view::npos;
    std::string scratch;
    if (Reads(SpreadsheetNumber(text, separator, false, scratch), separator)) {
        return euro ? NumberCause::kCurrency : NumberCause::kOther;
    }
    if (Reads(SpreadsheetNumber(text, separator, true, scratch), separator)) {
        return euro ? NumberCause::kGroupingAndCurrency : NumberCause::kGrouping;
    }
    return NumberCause::kOther;
}

}  // namespace tributello
