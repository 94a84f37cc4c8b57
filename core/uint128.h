// SPDX-License-Identifier: EUPL-1.2
// The two 128-bit steps that the software extended format needs: the full product of two 64-bit
// integers, and a 128-bit number divided by a 64-bit one. Where the compiler has a 128-bit integer
// type its product is used, and its division on x86-64; elsewhere the portable forms below, built
// from 32-bit halves.
#pragma once

#include <cstdint>

namespace tributello {

// A 128-bit unsigned number: high * 2^64 + low.
struct Uint128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

// The exact product a * b.
Uint128 MultiplyFull(std::uint64_t a, std::uint64_t b);

// n / d and n % d, for d != 0 and n.high < d, so that the quotient fits 64 bits.
struct Division {
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
};
Division Divide(Uint128 n, std::uint64_t d);

// The same two steps in plain 64-bit arithmetic, whatever the compiler offers; the tests check
// them against the compiler's 128-bit type.
Uint128 PortableMultiplyFull(std::uint64_t a, std::uint64_t b);
Division PortableDivide(Uint128 n, std::uint64_t d);

}  // namespace tributello
