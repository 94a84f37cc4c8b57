// SPDX-License-Identifier: EUPL-1.2
#include "uint128.h"

#include <bit>

namespace tributello {

Uint128 PortableMultiplyFull(std::uint64_t a, std::uint64_t b) {
    // Four 32 x 32 -> 64-bit products, added with their carries.
    const std::uint64_t aLow = a & 0xFFFF'FFFF, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFF'FFFF, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    // The middle column: at most 3 * (2^32 - 1), no overflow.
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFF'FFFF) + (highLow & 0xFFFF'FFFF);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFF'FFFF)};
}

Division PortableDivide(Uint128 n, std::uint64_t d) {
    // Long division in base 2^32 with a normalised divisor, two quotient digits, each estimated
    // from the top digits and corrected at most twice (Knuth's algorithm D for two digits).
    const int shift = std::countl_zero(d);
    d <<= shift;
    std::uint64_t high = n.high, low = n.low;
    if (shift != 0) {
        high = (high << shift) | (low >> (64 - shift));
        low <<= shift;
    }
    const std::uint64_t dHigh = d >> 32, dLow = d & 0xFFFF'FFFF;
    constexpr std::uint64_t kBase = 1ULL << 32;

    // One digit of the quotient of (top * 2^32 + next) by d, where top < d; top becomes the
    // remainder.
    auto digit = [&](std::uint64_t &top, std::uint64_t next) {
        std::uint64_t q = top / dHigh;
        std::uint64_t r = top % dHigh;
        while (q >= kBase || q * dLow > ((r << 32) | next)) {
            --q;
            r += dHigh;
            if (r >= kBase) {
                break;
            }
        }
        top = ((top << 32) | next) - q * d;
        return q;
    };
    const std::uint64_t q1 = digit(high, low >> 32);
    const std::uint64_t q0 = digit(high, low & 0xFFFF'FFFF);
    return {(q1 << 32) | q0, high >> shift};
}

// The compiler's 128-bit product is one instruction or two wherever it has the type. Its 128-bit
// division is a library routine that ends in the processor's 128 / 64-bit divide on x86-64 only;
// elsewhere (ARM64, WebAssembly) the two 64-bit divisions of PortableDivide are faster.
#ifdef __SIZEOF_INT128__

Uint128 MultiplyFull(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}

#else

Uint128 MultiplyFull(std::uint64_t a, std::uint64_t b) {
    return PortableMultiplyFull(a, b);
}

#endif

#if defined(__SIZEOF_INT128__) && defined(__x86_64__)

Division Divide(Uint128 n, std::uint64_t d) {
    const unsigned __int128 value = (static_cast<unsigned __int128>(n.high) << 64) | n.low;
    return {static_cast<std::uint64_t>(value / d), static_cast<std::uint64_t>(value % d)};
}

#else

Division Divide(Uint128 n, std::uint64_t d) {
    return PortableDivide(n, d);
}

#endif

}  // namespace tributello
