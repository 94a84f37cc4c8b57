// SPDX-License-Identifier: EUPL-1.2
// The payment report: the 23 lines to copy onto the postal payment form, and the rules by which
// its amounts and years are written.
//
// All texts are single-byte Windows-1252 strings ("\x80" is the euro sign); see cp1252.h for the
// conversion to and from UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ici.h"

namespace tributello {

inline constexpr int kReportLines = 23;
using PaymentReport = std::array<std::string, kReportLines>;

// A calendar date; the report uses only its year.
struct Date {
    int year = 0;
    int month = 1;
    int day = 1;
};

// The texts the report repeats as the user typed them: not trimmed, not re-formatted.
struct ReportFields {
    std::string_view nome;           // first name
    std::string_view cognome;        // surname
    std::string_view codiceFiscale;  // tax code
    std::string_view aliquota;       // the rate as typed
    std::string_view rendita;        // the cadastral income as typed
};

// Writes a value that RoundDecimals returned: zero is "0"; otherwise the value rounded to 15
// significant digits (from an 18-digit wide scaling, a 16th digit of 5 or more rounding up),
// trailing zeros dropped, in fixed form up to 15 digits before the separator ("631,71", "0,05",
// "100") and in exponent form from 10^15 on ("1E15", "1,5E20", "-3,5E299"). No grouping and
// no plus sign. Below 10^13 the text is exactly the value in euro and cents.
std::string AmountText(double value, char separator);
// The most that AmountText writes for a double: a sign, "0", the separator, the 323 zeros
// before the smallest subnormal's digits and 15 digits.
inline constexpr std::size_t kMaxAmountTextSize = 344;
// The same text, written at `out` (room for kMaxAmountTextSize bytes); returns its length.
std::size_t WriteAmountText(char *out, double value, char separator);

// Writes n in decimal at `out` (room for 20 bytes), two digits at a time; returns the number of
// digits.
std::size_t WriteDecimalDigits(char *out, std::uint64_t n);

// The year with at least four digits, zeros in front.
std::string YearText4(const Date &date);
// The year modulo 100 with exactly two digits: 2006 gives "06".
std::string YearText2(const Date &date);

// Composes the 23 lines; every amount is rounded with RoundDecimals(amount, 2) and written with
// AmountText. Cannot fail.
PaymentReport BuildPaymentReport(const ReportFields &fields, const IciAmounts &amounts,
                                 const Date &date, char separator);

}  // namespace tributello
