// SPDX-License-Identifier: EUPL-1.2
// The ICI computation: from the six numbers about one building to the five amounts of the
// payment report.
#pragma once

#include "wide.h"

namespace tributello {

// The six numbers read from the numeric fields, each in the wide format. Any finite value is
// accepted; the range checks on the share and the months belong to the window's Compute command.
struct IciInput {
    Wide rendita = 0;        // cadastral income, euro
    Wide aliquota = 0;       // tax rate in thousandths: 7 means 7 per thousand
    Wide detrazione = 0;     // annual detraction for the whole property, euro
    Wide percentuale = 100;  // ownership share, percent
    Wide mesi = 12;          // months of ownership in the year
    Wide rivalutazione = 0;  // revaluation of the rendita, percent
};

// The five amounts of the report, in euro, each finite.
struct IciAmounts {
    double saldo = 0;                // the single payment: S
    double detrazioneSpettante = 0;  // the detraction due: DS
    double acconto = 0;              // first instalment: H = S / 2
    double saldoRata = 0;            // second instalment: T = S - H (always equal to acconto)
    double detrazioneRata = 0;       // detraction with each instalment: DS / 2
};

// Computes the amounts, every step rounded to the wide format, in exactly this grouping:
//   G  = ((((R * V / 100) + R) * (A / 10)) * (P / 100)) * (M / 12)
//   DS = ((M / 12) * D) * (P / 100),  S = G - DS,  H = S / 2,  T = S - H
// then S, H, T, DS and the wide DS / 2 are each rounded to a double.
// Throws OverflowError when a step overflows or a result exceeds the double range.
IciAmounts ComputeAmounts(const IciInput &input);

// True when the single payment is strictly greater than zero.
bool SaldoAboveZero(const IciAmounts &amounts);

// Rounds to `decimals` places, a half going toward plus infinity, working on the binary value:
// x = value * 10^decimals (wide), floor(x + 0.5) / 10^decimals, rounded to wide then to double.
// The factor is built by repeated multiplication in double (exact for decimals <= 22).
// Never fails for a finite value.
double RoundDecimals(double value, int decimals);

}  // namespace tributello
