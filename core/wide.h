// SPDX-License-Identifier: EUPL-1.2
// The wide number format of the computation.
//
// Every value read from a field and every intermediate result is an IEEE 754 double-extended
// number: 80 bits, a 64-bit significand with an explicit leading bit and a 15-bit exponent,
// each operation rounded to nearest, ties to even. The whole program names the type only through
// `Wide` and the functions below, and the build chooses how it is computed
// (TRIBUTELLO_WIDE=native|software):
//   - native: `long double` evaluated by the x87 unit at its default (extended) precision, where
//     the compiler's long double is that format (x86-64 Linux);
//   - software: SoftWide (soft_wide.h), the same bits from integer arithmetic, everywhere else.
// Both give the same bits for every operation; the tests prove it.
#pragma once

#include <cstdint>

#include "soft_wide.h"

#if TRIBUTELLO_WIDE_SOFTWARE

namespace tributello {

using Wide = SoftWide;

constexpr Wide WideFromBits(WideBits bits) {
    return SoftWide::FromBits(bits);
}
constexpr WideBits BitsOf(Wide x) {
    return x.Bits();
}

}  // namespace tributello

#else

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace tributello {

using Wide = long double;

static_assert(std::numeric_limits<Wide>::digits == 64,
              "TRIBUTELLO_WIDE=native needs the 80-bit extended format (64-bit significand) as "
              "long double; this platform's long double is different: configure with "
              "-DTRIBUTELLO_WIDE=software.");
static_assert(std::numeric_limits<Wide>::max_exponent == 16384,
              "TRIBUTELLO_WIDE=native needs the 15-bit exponent of the extended format.");
static_assert(std::numeric_limits<Wide>::round_style == std::round_to_nearest,
              "TRIBUTELLO_WIDE=native needs long double to round to nearest.");

// The x87 unit's memory image of a long double: the ten bytes of the format, then padding.
struct NativeWideImage {
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::uint16_t padding[3];
};
static_assert(sizeof(NativeWideImage) == sizeof(Wide));

constexpr Wide WideFromBits(WideBits bits) {
    return std::bit_cast<Wide>(NativeWideImage{bits.significand, bits.signExponent, {}});
}
inline WideBits BitsOf(Wide x) {
    NativeWideImage image;
    std::memcpy(&image, &x, sizeof image);
    return {image.significand, image.signExponent};
}

inline bool IsNaN(Wide x) {
    return std::isnan(x);
}
inline bool IsInf(Wide x) {
    return std::isinf(x);
}
inline bool IsFinite(Wide x) {
    return std::fabs(x) <= std::numeric_limits<Wide>::max();
}
inline Wide Abs(Wide x) {
    return std::fabs(x);
}
inline Wide CopySign(Wide magnitude, Wide sign) {
    return std::copysign(magnitude, sign);
}
// rint and llrint round to nearest, ties to even, in the default rounding mode.
inline Wide RoundToInteger(Wide x) {
    return std::rint(x);
}
inline std::int64_t RoundToInt64(Wide x) {
    return std::llrint(x);
}

}  // namespace tributello

#endif
