#include "number.h"

#include <array>
#include <cmath>

#include "errors.h"

namespace tributello {
namespace {

// The factors of the scaling. The compiler converts each decimal literal to the nearest
// extended value (10^0 to 10^27 are exact; the larger ones are correctly rounded), which is
// the definition of the factors; the tests check them against the C library's conversion.
constexpr std::array<Wide, 32> kSmallPowers = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
    1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L};
// 10^(32 * j), j = 0 .. 15.
constexpr std::array<Wide, 16> kMediumPowers = {1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L,
                                                1e192L, 1e224L, 1e256L, 1e288L, 1e320L, 1e352L,
                                                1e384L, 1e416L, 1e448L, 1e480L};
// 10^(512 * j), j = 0 .. 9: 5120 > 9 * 512 + 511 covers every m that reaches the table.
constexpr std::array<Wide, 10> kLargePowers = {1e0L,    1e512L,  1e1024L, 1e1536L, 1e2048L,
                                               1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L};

// Digits that an unsigned 64-bit integer holds exactly whatever they are: 10^19 - 1 < 2^64.
constexpr int kExactDigits = 19;

// The exponent's digits are taken while its running value stays below this.
constexpr int kExponentLimit = 500;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

Wide ScalePowerOfTen(Wide x, std::int64_t n) {
    if (n == 0) {
        return x;
    }
    if (n <= -5120) {
        return std::copysign(Wide{0}, x);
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

Wide ReadNumber(std::string_view text, char separator) {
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
        throw ConversionError();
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
        throw ConversionError();
    }

    // An overflow anywhere fails the text, even when a large negative power of ten would
    // bring the value back into range (or scale it to zero).
    if (std::isinf(value)) {
        throw ConversionError();
    }
    value = ScalePowerOfTen(value, exponent - fractionDigits);
    if (std::isinf(value)) {
        throw ConversionError();
    }
    return negative ? -value : value;
}

}  // namespace tributello
