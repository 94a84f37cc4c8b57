// SPDX-License-Identifier: EUPL-1.2
// The 80-bit extended format in software, bit for bit as the x87 unit computes it at its default
// settings (64-bit precision, round to nearest with ties to even, every exception masked), for
// the processors that lack the format. Integer arithmetic only.
//
// A value is stored as the x87 unit stores it: a 64-bit significand whose leading (integer) bit is
// explicit, and 16 bits holding the sign (bit 15) and the biased exponent (bias 16383). Exponent
// field 0 holds zero and the subnormals (leading bit clear), 0x7FFF the infinities and NaNs.
// Only the encodings that arithmetic produces are the unit's: for unnormals (leading bit clear
// under another exponent), pseudo-denormals, pseudo-infinities and pseudo-NaNs (leading bit
// clear under 0x7FFF), which the unit takes as invalid operands, the results are not its own.
//
// Every operation works on the exact value and rounds once to the format: to the nearest value,
// ties to the even significand; below the normal range the rounding falls at the subnormal's own
// last place (gradual underflow); beyond the largest value the result is an infinity. Signed
// zeros follow IEEE 754 (x - x is +0). Invalid operations (inf - inf, 0 * inf, 0 / 0,
// inf / inf) give the x87 unit's default NaN, and NaN operands propagate as the unit lets them:
// quieted, the one with the larger significand when both are NaNs, the quiet one when only one
// of two NaNs is quiet.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

namespace tributello {

// The stored bits of an extended value.
struct WideBits {
    std::uint64_t significand = 0;   // with its explicit leading bit
    std::uint16_t signExponent = 0;  // sign in bit 15, biased exponent below
    friend constexpr bool operator==(const WideBits &, const WideBits &) = default;
};

class SoftWide {
public:
    constexpr SoftWide() = default;  // +0

    // Exact: every integer of up to 64 bits fits the 64-bit significand.
    template <std::signed_integral T>
    constexpr SoftWide(T value)
        : SoftWide(value < 0, value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value)) {}
    template <std::unsigned_integral T>
    constexpr SoftWide(T value) : SoftWide(false, static_cast<std::uint64_t>(value)) {}
    // Exact: a double's 53 bits and its whole exponent range, subnormals included, fit.
    SoftWide(double value);

    // Rounded once to the nearest double, ties to even, to a subnormal below double's normal
    // range and to an infinity beyond its largest value.
    explicit operator double() const;

    static constexpr SoftWide FromBits(WideBits bits) {
        SoftWide w;
        w.significand_ = bits.significand;
        w.signExponent_ = bits.signExponent;
        return w;
    }
    constexpr WideBits Bits() const { return {significand_, signExponent_}; }

    friend SoftWide operator+(SoftWide a, SoftWide b);
    friend SoftWide operator-(SoftWide a, SoftWide b);
    friend SoftWide operator*(SoftWide a, SoftWide b);
    friend SoftWide operator/(SoftWide a, SoftWide b);
    friend constexpr SoftWide operator-(SoftWide a) {
        a.signExponent_ ^= kSignBit;
        return a;
    }
    SoftWide &operator+=(SoftWide b) { return *this = *this + b; }
    SoftWide &operator-=(SoftWide b) { return *this = *this - b; }
    SoftWide &operator*=(SoftWide b) { return *this = *this * b; }
    SoftWide &operator/=(SoftWide b) { return *this = *this / b; }

    // IEEE 754 comparison: -0 equals +0, a NaN is unordered with everything, itself included.
    friend constexpr std::partial_ordering operator<=>(SoftWide a, SoftWide b) {
        if (a.IsNaNValue() || b.IsNaNValue()) {
            return std::partial_ordering::unordered;
        }
        if (a.IsZeroValue() && b.IsZeroValue()) {
            return std::partial_ordering::equivalent;
        }
        const bool negative = (a.signExponent_ & kSignBit) != 0;
        if (negative != ((b.signExponent_ & kSignBit) != 0)) {
            return negative ? std::partial_ordering::less : std::partial_ordering::greater;
        }
        // Same sign: the exponent fields, then the significands, order the magnitudes.
        const int aField = a.signExponent_ & kFieldMask, bField = b.signExponent_ & kFieldMask;
        const std::partial_ordering magnitude =
            aField != bField ? aField <=> bField : a.significand_ <=> b.significand_;
        return negative ? 0 <=> magnitude : magnitude;
    }
    friend constexpr bool operator==(SoftWide a, SoftWide b) { return (a <=> b) == 0; }

private:
    static constexpr std::uint16_t kSignBit = 0x8000;
    static constexpr std::uint16_t kFieldMask = 0x7FFF;

    constexpr bool IsNaNValue() const {
        return (signExponent_ & kFieldMask) == kFieldMask && (significand_ << 1) != 0;
    }
    constexpr bool IsZeroValue() const {
        return (signExponent_ & kFieldMask) == 0 && significand_ == 0;
    }

    constexpr SoftWide(bool negative, std::uint64_t magnitude) {
        if (magnitude != 0) {
            const int shift = std::countl_zero(magnitude);
            significand_ = magnitude << shift;
            signExponent_ = static_cast<std::uint16_t>(16383 + 63 - shift);
        }
        if (negative) {
            signExponent_ |= kSignBit;
        }
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

constexpr bool IsNaN(SoftWide x) {
    return (x.Bits().signExponent & 0x7FFF) == 0x7FFF && (x.Bits().significand << 1) != 0;
}
constexpr bool IsInf(SoftWide x) {
    return (x.Bits().signExponent & 0x7FFF) == 0x7FFF && (x.Bits().significand << 1) == 0;
}
constexpr bool IsFinite(SoftWide x) {
    return (x.Bits().signExponent & 0x7FFF) != 0x7FFF;
}
constexpr SoftWide Abs(SoftWide x) {
    return SoftWide::FromBits(
        {x.Bits().significand, static_cast<std::uint16_t>(x.Bits().signExponent & 0x7FFF)});
}
// The magnitude of `magnitude` with the sign of `sign`.
constexpr SoftWide CopySign(SoftWide magnitude, SoftWide sign) {
    return SoftWide::FromBits({magnitude.Bits().significand,
                               static_cast<std::uint16_t>((magnitude.Bits().signExponent & 0x7FFF) |
                                                          (sign.Bits().signExponent & 0x8000))});
}
// The nearest integer, ties to even, keeping the sign (-0.4 gives -0); what rint gives.
SoftWide RoundToInteger(SoftWide x);
// The nearest integer, ties to even, as a 64-bit integer; outside its range, and for infinities
// and NaNs, the x87 unit's "integer indefinite" INT64_MIN. What llrint gives.
std::int64_t RoundToInt64(SoftWide x);

}  // namespace tributello
