// SPDX-License-Identifier: EUPL-1.2
// Hand-picked cases of the software extended format, each with the arithmetic that decides it,
// and the 128-bit steps beneath it. The random and golden comparisons with the x87 unit are in
// wide_differential_test.cpp and wide_vectors_test.cpp.
#include "soft_wide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "uint128.h"
#include "wide_operations.h"

namespace tributello {
namespace {

using testing::Hex;

SoftWide W(std::uint16_t signExponent, std::uint64_t significand) {
    return SoftWide::FromBits({significand, signExponent});
}

struct Case {
    const char *what;
    SoftWide result;
    WideBits expected;
};

TEST(SoftWide, RoundsEachOperationOnce) {
    const SoftWide one = 1, three = 3;
    const SoftWide smallest = W(0x0000, 1);                 // 2^-16445, the smallest subnormal
    const SoftWide smallestNormal = W(0x0001, 1ULL << 63);  // 2^-16382
    const SoftWide largest = W(0x7FFE, ~0ULL);
    const Case cases[] = {
        // 1/7 = 1.001001...b x 2^-3: 64 bits 0x9249...249, then 0.001001... of the last place,
        // below half: cut.
        {"1/7", one / SoftWide(7), {0x9249249249249249ULL, 0x3FFC}},
        // 1/3 = 1.0101...b x 2^-2: 64 bits 0xAAAA...AAA, then 0.1010... of the last place, above
        // half: rounded up.
        {"1/3", one / three, {0xAAAAAAAAAAAAAAABULL, 0x3FFD}},
        // 2^64 + 1 needs 65 bits; the 1 is exactly half the last place and the significand even:
        // ties to even keep 2^64.
        {"2^64 + 1", SoftWide(1ULL << 63) * SoftWide(2) + one, {1ULL << 63, 0x403F}},
        // 2^64 + 3: half again, now on an odd significand, so it rounds up to 2^64 + 4.
        {"2^64 + 3", SoftWide(1ULL << 63) * SoftWide(2) + three, {(1ULL << 63) | 2, 0x403F}},
        // (2^64 - 1) + 1 carries out of the significand: 2^64, one binade up.
        {"carry", SoftWide(~0ULL) + one, {1ULL << 63, 0x403F}},
        // 1 - (1 - 2^-64) = 2^-64: total cancellation, renormalised by 63 places.
        {"cancellation", one - W(0x3FFE, ~0ULL), {1ULL << 63, 0x3FFF - 64}},
        // Half the smallest normal is an exact subnormal: gradual underflow.
        {"subnormal", smallestNormal / SoftWide(2), {1ULL << 62, 0x0000}},
        // Half the smallest subnormal is exactly halfway between 0 and it: ties to even give 0.
        {"underflow to zero", smallest / SoftWide(2), {0, 0x0000}},
        // Three quarters of it lie above the half: rounded up to the smallest subnormal.
        {"underflow up", smallest * SoftWide(3) / SoftWide(4), {1, 0x0000}},
        // A subnormal that rounds up into the smallest normal.
        {"into the normals", W(0x0000, ~0ULL >> 1) + W(0x0000, 1), {1ULL << 63, 0x0001}},
        // Beyond the largest value: an infinity.
        {"overflow", largest * SoftWide(2), {1ULL << 63, 0x7FFF}},
        {"overflow by rounding", largest + W(0x7FFE - 64, 1ULL << 63), {1ULL << 63, 0x7FFF}},
        // x - x is +0, -0 + -0 is -0, -0 * 5 is -0.
        {"x - x", three - three, {0, 0x0000}},
        {"-0 + -0", -SoftWide() + -SoftWide(), {0, 0x8000}},
        {"-0 * 5", -SoftWide() * SoftWide(5), {0, 0x8000}},
        // Invalid operations give the x87 unit's default NaN.
        {"0 / 0", SoftWide() / SoftWide(), {0xC000000000000000ULL, 0xFFFF}},
        // rint: ties to even, and the sign of a result of zero kept.
        {"rint 2.5", RoundToInteger(SoftWide(2.5)), {1ULL << 63, 0x4000}},
        {"rint -0.5", RoundToInteger(SoftWide(-0.5)), {0, 0x8000}},
        {"rint 3.5", RoundToInteger(SoftWide(3.5)), {1ULL << 63, 0x4001}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Hex(c.result.Bits()), Hex(c.expected)) << c.what;
    }
}

TEST(SoftWide, ConvertsToDoubleOnce) {
    struct DoubleCase {
        const char *what;
        SoftWide from;
        double expected;
    };
    const DoubleCase cases[] = {
        // 1 + 2^-53 is halfway between two doubles: even, 1.
        {"half, even", SoftWide(1) + W(0x3FFF - 53, 1ULL << 63), 1.0},
        // 1 + 3 * 2^-53 is halfway on an odd significand: up.
        {"half, odd", W(0x3FFF, (1ULL << 63) | (3ULL << 10)), 1.0 + 0x1p-51},
        // Just above 2^-1075, half the smallest subnormal double: up to it.
        {"to the smallest subnormal", W(0x3FFF - 1075, (1ULL << 63) | 1), 0x1p-1074},
        // Exactly 2^-1075: halfway to zero, even, +0.
        {"to zero", W(0x3FFF - 1075, 1ULL << 63), 0.0},
        // Beyond the largest double after rounding: an infinity.
        {"overflow", W(0x3FFF + 1023, ~0ULL), HUGE_VAL},
    };
    for (const DoubleCase &c : cases) {
        EXPECT_EQ(static_cast<double>(c.from), c.expected) << c.what;
    }
    EXPECT_TRUE(std::signbit(static_cast<double>(-SoftWide())));
}

TEST(SoftWide, ComparesAsIeee754) {
    const SoftWide nan = SoftWide() / SoftWide();
    EXPECT_TRUE(SoftWide() == -SoftWide());
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < SoftWide(1) || nan >= SoftWide(1));
    EXPECT_TRUE(-SoftWide(2) < -SoftWide(1));
    EXPECT_TRUE(W(0x0000, 1) > SoftWide());
    EXPECT_TRUE(SoftWide(101) <= SoftWide(101.0));
    EXPECT_EQ(RoundToInt64(SoftWide(1e19)), INT64_MIN);  // beyond int64: integer indefinite
    EXPECT_EQ(RoundToInt64(SoftWide(-123456789.5)), -123456790);
}

// The 128-bit steps in use and the portable ones: each quotient multiplied back gives the
// dividend, and where the compiler has a 128-bit type both agree with its arithmetic.
TEST(Uint128, StepsAreExact) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t a = random() >> (i % 64), b = random() >> (i / 64 % 64);
        const std::uint64_t d = b | 1;
        const Uint128 n{random() % d, random()};
        for (const Division x : {PortableDivide(n, d), Divide(n, d)}) {
            ASSERT_LT(x.remainder, d);
            Uint128 back = PortableMultiplyFull(x.quotient, d);
            back.low += x.remainder;
            back.high += back.low < x.remainder ? 1 : 0;
            ASSERT_EQ(back.high, n.high) << n.high << " " << n.low << " / " << d;
            ASSERT_EQ(back.low, n.low);
        }
#ifdef __SIZEOF_INT128__
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        for (const Uint128 p : {PortableMultiplyFull(a, b), MultiplyFull(a, b)}) {
            ASSERT_EQ(p.high, static_cast<std::uint64_t>(product >> 64));
            ASSERT_EQ(p.low, static_cast<std::uint64_t>(product));
        }
#endif
    }
}

}  // namespace
}  // namespace tributello
