// The wide number format of the computation.
//
// Every value read from a field and every intermediate result is an IEEE 754 double-extended
// number: 80 bits, a 64-bit significand with an explicit leading bit and a 15-bit exponent,
// each operation rounded to nearest, ties to even. On x86-64 Linux that is exactly `long double`
// evaluated by the x87 unit at its default (extended) precision. The whole program names the type
// only through `Wide`, so that a software implementation can take its place on a processor that
// lacks the format.
#pragma once

#include <limits>

namespace tributello {

using Wide = long double;

static_assert(std::numeric_limits<Wide>::digits == 64,
              "Tributello needs the 80-bit extended format (64-bit significand) for its "
              "arithmetic; this platform's long double is different. Build on x86-64, or "
              "provide a software implementation of the format behind tributello::Wide.");
static_assert(std::numeric_limits<Wide>::max_exponent == 16384,
              "tributello::Wide must have the 15-bit exponent of the extended format.");
static_assert(std::numeric_limits<Wide>::round_style == std::round_to_nearest,
              "tributello::Wide must round to nearest.");

}  // namespace tributello
