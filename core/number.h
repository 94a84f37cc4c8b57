// SPDX-License-Identifier: EUPL-1.2
// The number rule by which every numeric field is read, and the power-of-ten scaling that both
// reading and writing numbers use.
#pragma once

#include <cstdint>
#include <string_view>

#include "wide.h"

namespace tributello {

// Scales x by 10^n, applying up to three correctly rounded factors in this order:
// 10^(m mod 32), 10^(32 * ((m div 32) mod 16)) and 10^(512 * (m div 512)), m = |n|, multiplying
// for n > 0 and dividing for n < 0, each product or quotient rounded to the wide format.
// n = 0 returns x; n <= -5120 returns zero of x's sign. n must be below 5120.
// Overflow is not reported here: the result is then an infinity.
Wide ScalePowerOfTen(Wide x, std::int64_t n);

// Reads a field's text (single-byte characters) with `separator` as the decimal separator:
//   blanks (spaces only), an optional sign, digits, optionally the separator and more digits
//   (at least one digit or the separator), optionally "E"/"e", an optional sign and exponent
//   digits (taken while the running exponent stays below 500, the digit reaching 500 or more
//   being the last taken), then blanks and nothing else.
// Digits are accumulated into one wide value (value * 10 + digit, each rounded), then scaled by
// 10^(exponent - fraction digits). A result too small becomes subnormal or zero.
// Throws ConversionError when the text breaks the rule or the value overflows.
Wide ReadNumber(std::string_view text, char separator);

}  // namespace tributello
