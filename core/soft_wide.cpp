// SPDX-License-Identifier: EUPL-1.2
#include "soft_wide.h"

#include <bit>
#include <utility>

#include "uint128.h"

namespace tributello {
namespace {

constexpr int kBias = 16383;
constexpr int kMaxField = 0x7FFF;  // the infinities and NaNs
constexpr std::uint64_t kLeadingBit = 1ULL << 63;
constexpr std::uint64_t kQuietBit = 1ULL << 62;
// The rounding word below a significand holds the bits that did not fit, scaled so that half of
// the significand's last place is this value.
constexpr std::uint64_t kHalf = 1ULL << 63;

bool Negative(WideBits b) {
    return (b.signExponent >> 15) != 0;
}
int Field(WideBits b) {
    return b.signExponent & kMaxField;
}
bool IsNaNBits(WideBits b) {
    return Field(b) == kMaxField && (b.significand << 1) != 0;
}
bool IsInfBits(WideBits b) {
    return Field(b) == kMaxField && (b.significand << 1) == 0;
}
bool IsZeroBits(WideBits b) {
    return Field(b) == 0 && b.significand == 0;
}

SoftWide Pack(bool negative, int field, std::uint64_t significand) {
    return SoftWide::FromBits(
        {significand, static_cast<std::uint16_t>(field | (negative ? 0x8000 : 0))});
}
SoftWide Zero(bool negative) {
    return Pack(negative, 0, 0);
}
SoftWide One(bool negative) {
    return Pack(negative, kBias, kLeadingBit);
}
SoftWide Infinity(bool negative) {
    return Pack(negative, kMaxField, kLeadingBit);
}
// The x87 unit's answer to an invalid operation, the "real indefinite".
SoftWide DefaultNaN() {
    return Pack(true, kMaxField, kLeadingBit | kQuietBit);
}
SoftWide Quiet(WideBits b) {
    b.significand |= kQuietBit;
    return SoftWide::FromBits(b);
}

// The NaN that an operation with a NaN operand gives: of two NaNs the quiet one when only one
// is quiet, else the larger significand, the positive one when the significands are equal.
SoftWide PropagateNaN(WideBits a, WideBits b) {
    if (IsNaNBits(a) && IsNaNBits(b)) {
        const bool aQuiet = (a.significand & kQuietBit) != 0;
        const bool bQuiet = (b.significand & kQuietBit) != 0;
        if (aQuiet != bQuiet) {
            return Quiet(aQuiet ? a : b);
        }
        if (a.significand != b.significand) {
            return Quiet(a.significand > b.significand ? a : b);
        }
        return Quiet(Negative(a) ? b : a);
    }
    return Quiet(IsNaNBits(a) ? a : b);
}

// A finite non-zero value as significand * 2^(exponent - kBias - 63), the significand's leading
// bit set. Subnormals are normalised, so their exponent is 0 or below.
struct Unpacked {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

[[gnu::always_inline]] inline Unpacked Unpack(WideBits b) {
    // A subnormal has the exponent of the smallest normal, with its leading bit clear.
    const int field = Field(b) == 0 ? 1 : Field(b);
    const int shift = std::countl_zero(b.significand);
    return {Negative(b), field - shift, b.significand << shift};
}

// Shifts the 128 bits significand:extra right by n; a 1 shifted out of extra is kept as extra's
// last bit (the sticky bit), so that the rounding still sees that something lay below.
[[gnu::always_inline]] inline void ShiftRightJam(std::uint64_t &significand, std::uint64_t &extra,
                                                 int n) {
    if (n == 0) {
        return;
    }
    if (n < 64) {
        const bool lost = (extra << (64 - n)) != 0;
        extra = (significand << (64 - n)) | (extra >> n) | (lost ? 1 : 0);
        significand >>= n;
    } else if (n < 128) {
        const bool lost = ((n == 64 ? 0 : significand << (128 - n)) | extra) != 0;
        extra = (significand >> (n - 64)) | (lost ? 1 : 0);
        significand = 0;
    } else {
        extra = (significand | extra) != 0 ? 1 : 0;
        significand = 0;
    }
}

// Round to nearest, ties to even: up when what lies below is more than half the last place, or
// exactly half and the significand odd.
bool RoundsUp(std::uint64_t significand, std::uint64_t extra) {
    return extra > kHalf || (extra == kHalf && (significand & 1) != 0);
}

// The one rounding of every operation. The exact result is
// (significand + extra / 2^64) * 2^(exponent - kBias - 63), with the significand's leading bit
// set and extra exact or carrying a sticky bit.
[[gnu::always_inline]] inline SoftWide RoundPack(bool negative, int exponent,
                                                 std::uint64_t significand, std::uint64_t extra) {
    if (exponent <= 0) {
        // Below the normal range the value is denormalised to the smallest normal's exponent
        // and rounded there, once. A carry into the leading bit makes it that smallest normal.
        ShiftRightJam(significand, extra, 1 - exponent);
        if (RoundsUp(significand, extra)) {
            ++significand;
        }
        return Pack(negative, (significand >> 63) != 0 ? 1 : 0, significand);
    }
    // Added rather than branched on: which way a rounding goes is as good as random.
    significand += RoundsUp(significand, extra) ? 1 : 0;
    if (significand == 0) {
        significand = kLeadingBit;  // a carry out of all 64 bits: the next binade
        ++exponent;
    }
    if (exponent >= kMaxField) {
        return Infinity(negative);
    }
    return Pack(negative, exponent, significand);
}

SoftWide AddMagnitudes(Unpacked x, Unpacked y) {
    if (x.exponent < y.exponent) {
        std::swap(x, y);
    }
    std::uint64_t extra = 0;
    ShiftRightJam(y.significand, extra, x.exponent - y.exponent);
    std::uint64_t sum = x.significand + y.significand;
    int exponent = x.exponent;
    if (sum < x.significand) {
        // The carry: one more bit before the point, the last one moves below.
        extra = (sum << 63) | (extra >> 1) | (extra & 1);
        sum = (sum >> 1) | kLeadingBit;
        ++exponent;
    }
    return RoundPack(x.negative, exponent, sum, extra);
}

SoftWide SubtractMagnitudes(Unpacked x, Unpacked y) {
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
        std::swap(x, y);
    }
    if (x.exponent == y.exponent && x.significand == y.significand) {
        return Zero(false);  // x - x is +0 when rounding to nearest
    }
    std::uint64_t yExtra = 0;
    ShiftRightJam(y.significand, yExtra, x.exponent - y.exponent);
    // x.significand:0 - y.significand:yExtra, the larger minus the smaller.
    std::uint64_t extra = 0 - yExtra;
    std::uint64_t difference = x.significand - y.significand - (yExtra != 0 ? 1 : 0);
    int exponent = x.exponent;
    if (difference == 0) {
        difference = extra;
        extra = 0;
        exponent -= 64;
    }
    const int shift = std::countl_zero(difference);
    if (shift != 0) {
        difference = (difference << shift) | (extra >> (64 - shift));
        extra <<= shift;
        exponent -= shift;
    }
    return RoundPack(x.negative, exponent, difference, extra);
}

SoftWide AddOrSubtract(WideBits a, WideBits b, bool subtract) {
    if (IsNaNBits(a) || IsNaNBits(b)) {
        return PropagateNaN(a, b);
    }
    const bool aNegative = Negative(a);
    const bool bNegative = Negative(b) != subtract;
    if (IsInfBits(a) || IsInfBits(b)) {
        if (IsInfBits(a) && IsInfBits(b) && aNegative != bNegative) {
            return DefaultNaN();
        }
        return Infinity(IsInfBits(a) ? aNegative : bNegative);
    }
    if (IsZeroBits(a) && IsZeroBits(b)) {
        return Zero(aNegative && bNegative);  // -0 + -0 is -0; any other sum of zeros +0
    }
    if (IsZeroBits(b)) {
        return SoftWide::FromBits(a);
    }
    if (IsZeroBits(a)) {
        return bNegative == Negative(b) ? SoftWide::FromBits(b) : -SoftWide::FromBits(b);
    }
    Unpacked x = Unpack(a);
    Unpacked y = Unpack(b);
    y.negative = bNegative;
    return aNegative == bNegative ? AddMagnitudes(x, y) : SubtractMagnitudes(x, y);
}

// v / 2^shift rounded to nearest, ties to even, for shift >= 1.
std::uint64_t ShiftRightRounded(std::uint64_t v, int shift) {
    if (shift > 64) {
        return 0;  // below half of the last place
    }
    if (shift == 64) {
        return v > kHalf ? 1 : 0;
    }
    std::uint64_t kept = v >> shift;
    const std::uint64_t rest = v & ((1ULL << shift) - 1);
    const std::uint64_t half = 1ULL << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;
    }
    return kept;
}

}  // namespace

SoftWide::SoftWide(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((1ULL << 52) - 1);
    if (field == 0x7FF) {
        // An infinity, or a NaN: its fraction on top of the significand, quieted.
        *this = fraction == 0 ? Infinity(negative)
                              : Pack(negative, kMaxField, kLeadingBit | kQuietBit | fraction << 11);
    } else if (field == 0) {
        if (fraction == 0) {
            *this = Zero(negative);
        } else {
            // fraction * 2^-1074, normalised: a normal extended value.
            const int shift = std::countl_zero(fraction);
            *this = Pack(negative, kBias + 63 - 1074 - shift, fraction << shift);
        }
    } else {
        *this = Pack(negative, field - 1023 + kBias, kLeadingBit | fraction << 11);
    }
}

SoftWide::operator double() const {
    const WideBits b = Bits();
    const std::uint64_t sign = Negative(b) ? 1ULL << 63 : 0;
    if (IsNaNBits(b)) {
        // Quieted, and the significand's top bits after the leading one kept.
        return std::bit_cast<double>(sign | 0x7FFULL << 52 | 1ULL << 51 |
                                     ((b.significand >> 11) & ((1ULL << 52) - 1)));
    }
    if (IsInfBits(b)) {
        return std::bit_cast<double>(sign | 0x7FFULL << 52);
    }
    if (IsZeroBits(b)) {
        return std::bit_cast<double>(sign);
    }
    const Unpacked u = Unpack(b);
    int field = u.exponent - kBias + 1023;
    if (field >= 1) {
        // 53 of the 64 bits, rounded on the other 11; a carry out makes one more binade.
        std::uint64_t mantissa = ShiftRightRounded(u.significand, 11);
        if (mantissa == 1ULL << 53) {
            mantissa >>= 1;
            ++field;
        }
        if (field >= 0x7FF) {
            return std::bit_cast<double>(sign | 0x7FFULL << 52);
        }
        return std::bit_cast<double>(sign | static_cast<std::uint64_t>(field) << 52 |
                                     (mantissa & ((1ULL << 52) - 1)));
    }
    // A double subnormal: a multiple of 2^-1074, rounded once there. Rounding up to 2^52 gives
    // the bits of the smallest normal double, exponent field 1.
    return std::bit_cast<double>(sign | ShiftRightRounded(u.significand, 11 + 1 - field));
}

SoftWide operator+(SoftWide a, SoftWide b) {
    return AddOrSubtract(a.Bits(), b.Bits(), false);
}

SoftWide operator-(SoftWide a, SoftWide b) {
    return AddOrSubtract(a.Bits(), b.Bits(), true);
}

SoftWide operator*(SoftWide a, SoftWide b) {
    const WideBits x = a.Bits(), y = b.Bits();
    if (IsNaNBits(x) || IsNaNBits(y)) {
        return PropagateNaN(x, y);
    }
    const bool negative = Negative(x) != Negative(y);
    if (IsInfBits(x) || IsInfBits(y)) {
        return IsZeroBits(x) || IsZeroBits(y) ? DefaultNaN() : Infinity(negative);
    }
    if (IsZeroBits(x) || IsZeroBits(y)) {
        return Zero(negative);
    }
    const Unpacked u = Unpack(x), v = Unpack(y);
    // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
    Uint128 product = MultiplyFull(u.significand, v.significand);
    int exponent = u.exponent + v.exponent - kBias + 1;
    if ((product.high >> 63) == 0) {
        product.high = (product.high << 1) | (product.low >> 63);
        product.low <<= 1;
        --exponent;
    }
    return RoundPack(negative, exponent, product.high, product.low);
}

SoftWide operator/(SoftWide a, SoftWide b) {
    const WideBits x = a.Bits(), y = b.Bits();
    if (IsNaNBits(x) || IsNaNBits(y)) {
        return PropagateNaN(x, y);
    }
    const bool negative = Negative(x) != Negative(y);
    if (IsInfBits(x)) {
        return IsInfBits(y) ? DefaultNaN() : Infinity(negative);
    }
    if (IsInfBits(y)) {
        return Zero(negative);
    }
    if (IsZeroBits(y)) {
        return IsZeroBits(x) ? DefaultNaN() : Infinity(negative);  // 0 / 0, or a division by zero
    }
    if (IsZeroBits(x)) {
        return Zero(negative);
    }
    const Unpacked u = Unpack(x), v = Unpack(y);
    // A 64-bit quotient with its leading bit set: the dividend's significand shifted by 64
    // bits, or by 63 when it is not below the divisor's.
    int exponent = u.exponent - v.exponent + kBias;
    Uint128 dividend;
    if (u.significand < v.significand) {
        dividend = {u.significand, 0};
        --exponent;
    } else {
        dividend = {u.significand >> 1, u.significand << 63};
    }
    const Division d = Divide(dividend, v.significand);
    // The remainder against half the divisor says where the rest of the quotient lies: below
    // half of the last place, at half, or above; one value of each kind stands for it.
    std::uint64_t extra = 0;
    if (d.remainder != 0) {
        const std::uint64_t rest = v.significand - d.remainder;
        extra = d.remainder < rest ? kHalf >> 1 : d.remainder == rest ? kHalf : kHalf | kHalf >> 1;
    }
    return RoundPack(negative, exponent, d.quotient, extra);
}

SoftWide RoundToInteger(SoftWide x) {
    const WideBits b = x.Bits();
    if (IsNaNBits(b)) {
        return Quiet(b);
    }
    const int field = Field(b);
    if (field == kMaxField || IsZeroBits(b) || field >= kBias + 63) {
        return x;  // an infinity, a zero, or already a whole number
    }
    const bool negative = Negative(b);
    if (field < kBias - 1) {
        return Zero(negative);  // below one half
    }
    if (field == kBias - 1) {
        return b.significand > kHalf ? One(negative) : Zero(negative);  // one half goes to 0
    }
    // Between 1 and 2^63: the last fractionBits bits lie after the point.
    const int fractionBits = kBias + 63 - field;
    const std::uint64_t fractionMask = (1ULL << fractionBits) - 1;
    const std::uint64_t fraction = b.significand & fractionMask;
    const std::uint64_t half = 1ULL << (fractionBits - 1);
    std::uint64_t whole = b.significand & ~fractionMask;
    int resultField = field;
    if (fraction > half || (fraction == half && ((b.significand >> fractionBits) & 1) != 0)) {
        whole += 1ULL << fractionBits;
        if (whole == 0) {
            whole = kLeadingBit;
            ++resultField;
        }
    }
    return Pack(negative, resultField, whole);
}

std::int64_t RoundToInt64(SoftWide x) {
    constexpr std::int64_t kIndefinite = INT64_MIN;
    if (!IsFinite(x)) {
        return kIndefinite;
    }
    const WideBits b = RoundToInteger(x).Bits();
    if (IsZeroBits(b)) {
        return 0;
    }
    const int exponent = Field(b) - kBias;
    if (exponent >= 63) {
        return kIndefinite;  // 2^63 or more; -2^63 itself has the same bits
    }
    const auto magnitude = static_cast<std::int64_t>(b.significand >> (63 - exponent));
    return Negative(b) ? -magnitude : magnitude;
}

}  // namespace tributello
