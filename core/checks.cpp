// SPDX-License-Identifier: EUPL-1.2
#include "checks.h"

#include "cp1252.h"
#include "errors.h"
#include "number.h"

namespace tributello {

// Turns the typed texts into one outcome, leaving at the first check that fails. The numbers go
// through TryReadNumber into the outcome's own input, ComputeAmounts works on that input, and the
// names and the saldo are looked at only once the amounts exist. The overflow exception is caught
// here and becomes a stop value.
CheckOutcome CheckComputation(const ComputeTexts &texts, char separator) {
    CheckOutcome outcome;
    // Both arrays follow the order of NumberField, since the loops cast their index to it; the
    // three must change together.
    const std::string_view numbers[kNumberFields] = {texts.rendita,    texts.aliquota,
                                                     texts.detrazione, texts.percentuale,
                                                     texts.mesi,       texts.rivalutazione};
    Wide *const targets[kNumberFields] = {&outcome.input.rendita,    &outcome.input.aliquota,
                                          &outcome.input.detrazione, &outcome.input.percentuale,
                                          &outcome.input.mesi,       &outcome.input.rivalutazione};
    for (int i = 0; i < kNumberFields; ++i) {
        // A failed read leaves its target untouched, so that number and the later ones keep their
        // defaults, such as 100 for percentuale.
        if (!TryReadNumber(numbers[i], separator, *targets[i])) {
            outcome.stop = CheckStop::kNotANumber;
            outcome.field = static_cast<NumberField>(i);
            return outcome;
        }
    }
    try {
        outcome.amounts = ComputeAmounts(outcome.input);
    } catch (const OverflowError &) {
        outcome.stop = CheckStop::kOverflow;
        Wide greatest = 0;
        for (int i = 0; i < kNumberFields; ++i) {
            const Wide magnitude = Abs(*targets[i]);
            // Strictly greater, so a tie keeps the earlier field: with rendita and rivalutazione
            // both 1e4000, rendita is named.
            if (magnitude > greatest) {
                greatest = magnitude;
                outcome.field = static_cast<NumberField>(i);
            }
        }
        return outcome;
    }
    if (texts.nome.empty()) {
        outcome.stop = CheckStop::kNomeEmpty;
    } else if (texts.cognome.empty()) {
        outcome.stop = CheckStop::kCognomeEmpty;
    } else if (texts.codiceFiscale.empty()) {
        outcome.stop = CheckStop::kCodiceFiscaleEmpty;
    } else if (!SaldoAboveZero(outcome.amounts)) {
        // This tests the saldo as a double, so a positive wide value that rounds to zero stops
        // here.
        outcome.stop = CheckStop::kSaldoNotAboveZero;
    } else if (texts.namesMayHoldControls && HasControlCharacter(texts.nome, texts.namesInUtf8)) {
        outcome.stop = CheckStop::kNomeControl;
    } else if (texts.namesMayHoldControls &&
               HasControlCharacter(texts.cognome, texts.namesInUtf8)) {
        outcome.stop = CheckStop::kCognomeControl;
    } else if (texts.namesMayHoldControls &&
               HasControlCharacter(texts.codiceFiscale, texts.namesInUtf8)) {
        outcome.stop = CheckStop::kCodiceFiscaleControl;
    } else {
        outcome.stop = CheckStop::kReport;
        // A share of 100,5 passes; 101 sets the flag, and the stop stays kReport.
        outcome.percentualeTooHigh = outcome.input.percentuale >= 101;
        outcome.mesiTooMany = outcome.input.mesi >= 13;
    }
    return outcome;
}

}  // namespace tributello
