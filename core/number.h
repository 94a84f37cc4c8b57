// SPDX-License-Identifier: EUPL-1.2
// The number rule by which every numeric field is read, and the power-of-ten scaling that both
// reading and writing numbers use.
#pragma once

#include <cstdint>
#include <string>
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
// The same rule without the exception, for the callers that meet texts that are no number often
// (a list's refused rows): false where ReadNumber throws, `number` then unchanged.
bool TryReadNumber(std::string_view text, char separator, Wide &number);

// A number as a spreadsheet shows it, in Windows-1252 bytes, made into the text that ReadNumber
// reads: a euro sign (0x80) before or after it, with blanks (spaces or no-break spaces, 0xA0),
// a sign before the euro sign ("-\x80 1.234,56", Excel's negative currency) or after it; and,
// when `grouping`, thousands grouped in the strict form: one to three digits not beginning with
// 0, then groups of exactly three, all with one grouping character, the full stop when
// `separator` is ",", the comma when it is ".", or a no-break space. Gives the text without the
// euro sign, its blanks and the grouping; any other text, a looser form included, is given back
// unchanged, for ReadNumber to refuse. `scratch` holds the text given back when it is new.
std::string_view SpreadsheetNumber(std::string_view text, char separator, bool grouping,
                                   std::string &scratch);

// Why ReadNumber refuses a text, as far as the forms that SpreadsheetNumber takes tell it: the
// thousands' grouping, the euro sign, or both, where taking them out would make the text read;
// kNumber where the text reads as it is, kOther for any other cause.
enum class NumberCause { kNumber, kOther, kGrouping, kCurrency, kGroupingAndCurrency };
NumberCause WhyNotANumber(std::string_view text, char separator);

// What a number's text (Windows-1252) tells of the decimal separator of the list it comes from,
// by the number rule itself (SpreadsheetNumber, thousands grouped, then ReadNumber):
//   a text with a digit that reads with one of "," and "." and not with the other ("4,75",
//   "1.234,56", "103.29 \x80", "1,234,567") tells that one;
//   a text that reads with both, to two values ("4,750": 4,75 or 4750; "-1.234"), is ambiguous;
//   any other tells nothing: a whole number, a text that is no number ("n.d.", "12, da
//   verificare"), a separator without a digit (".").
enum class SeparatorClue { kNone, kAmbiguous, kComma, kFullStop };
SeparatorClue DecimalSeparatorClue(std::string_view text);

}  // namespace tributello
