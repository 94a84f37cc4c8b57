// SPDX-License-Identifier: EUPL-1.2
// The checks of one computation and their order, shared by every front end: the window's Compute
// command, the batch tool's rows and the web page.
//
// In order: the six numbers are read (rendita, aliquota, detrazione, percentuale, mesi,
// rivalutazione), the amounts are computed, the three names must not be empty (nome, cognome,
// codice fiscale), the saldo must be above zero, and no name may hold a line break or another
// control character (nome, cognome, codice fiscale), which would forge the report's lines; then,
// with the report written, the share must stay below 101 and the months below 13. The first of
// the first six checks that fails ends the computation; the last two are both looked at. Each
// front end maps the outcome to its own messages.
//
// The names' check comes last of the six so that it takes the place of the report only: every
// other outcome is the window's own, whatever the names hold.
#pragma once

#include <string_view>

#include "ici.h"

namespace tributello {

// The texts of one computation as typed: the numbers in Windows-1252 bytes, the names in
// UTF-8 or, where `namesInUtf8` is false, in Windows-1252.
struct ComputeTexts {
    std::string_view rendita, aliquota, detrazione, percentuale, mesi, rivalutazione;
    std::string_view nome, cognome, codiceFiscale;
    bool namesInUtf8 = true;
    // False where the caller has found no control character in the names already (the batch
    // tool looks at a row's bytes at once): the check then passes without looking again.
    bool namesMayHoldControls = true;
};

// The numeric texts in the order they are read.
enum class NumberField { kRendita, kAliquota, kDetrazione, kPercentuale, kMesi, kRivalutazione };
inline constexpr int kNumberFields = 6;

// Where a computation stopped.
enum class CheckStop {
    kNotANumber,  // `field` is the first numeric text that breaks the number rule
    kOverflow,    // an amount does not fit (OverflowError)
    kNomeEmpty,   // a name of zero characters: blanks are a name
    kCognomeEmpty,
    kCodiceFiscaleEmpty,
    kSaldoNotAboveZero,  // nothing to pay
    kNomeControl,        // a name holding a control character (HasControlCharacter, cp1252.h)
    kCognomeControl,
    kCodiceFiscaleControl,
    kReport,  // the report can be written; the range flags say what follows it
};

struct CheckOutcome {
    CheckStop stop = CheckStop::kNotANumber;
    // With kNotANumber, the text that breaks the rule; with kOverflow, the amount out of range:
    // the number of the greatest magnitude, the first of them in reading order where several
    // share it.
    NumberField field = NumberField::kRendita;
    IciInput input;                   // the numbers as read, from kOverflow on
    IciAmounts amounts;               // from kNomeEmpty on
    bool percentualeTooHigh = false;  // with kReport: percentuale >= 101, at full precision
    bool mesiTooMany = false;         // with kReport: mesi >= 13, at full precision
};

// Runs the checks on `texts`, reading the numbers with `separator`. Never throws.
CheckOutcome CheckComputation(const ComputeTexts &texts, char separator);

}  // namespace tributello
