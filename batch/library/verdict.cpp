// SPDX-License-Identifier: EUPL-1.2
#include "verdict.h"

#include "columns.h"

namespace tributello::batch {
namespace {

// The checks name the numbers in the window's reading order, which the numeric columns share.
constexpr int ColumnOf(NumberField field) {
    // The plain cast is right only while both enumerations keep the same order; the assertions
    // below stop the build when a field is added or moved on one side alone.
    return static_cast<int>(field);
}
static_assert(kNumericColumns == kNumberFields);
static_assert(ColumnOf(NumberField::kRendita) == kRendita &&
              ColumnOf(NumberField::kAliquota) == kAliquota &&
              ColumnOf(NumberField::kDetrazione) == kDetrazione &&
              ColumnOf(NumberField::kPercentuale) == kPercentuale &&
              ColumnOf(NumberField::kMesi) == kMesi &&
              ColumnOf(NumberField::kRivalutazione) == kRivalutazione);

}  // namespace

// Turns the point where the checks stopped into the text for the row. The verdict starts as
// refused, and only the kReport case can accept it, so a stop that no case names stays refused
// with an empty text.
Verdict VerdictOf(const CheckOutcome &outcome) {
    Verdict v;
    switch (outcome.stop) {
        case CheckStop::kNotANumber:
            v.esito = std::string(kColumnNames[ColumnOf(outcome.field)]) + ": non \u00E8 un numero";
            v.notANumber = true;
            break;
        case CheckStop::kOverflow:
            v.esito = "importo fuori scala";
            break;
        case CheckStop::kNomeEmpty:
            v.esito = "nome vuoto";
            break;
        case CheckStop::kCognomeEmpty:
            v.esito = "cognome vuoto";
            break;
        case CheckStop::kCodiceFiscaleEmpty:
            v.esito = "codice fiscale vuoto";
            break;
        case CheckStop::kSaldoNotAboveZero:
            v.esito = "importo zero o negativo";
            break;
        case CheckStop::kNomeControl:
        case CheckStop::kCognomeControl:
        case CheckStop::kCodiceFiscaleControl:
            // The three control-character stops share one message and differ only in the name put
            // before it.
            v.esito = std::string(outcome.stop == CheckStop::kNomeControl      ? "nome"
                                  : outcome.stop == CheckStop::kCognomeControl ? "cognome"
                                                                               : "codice fiscale") +
                      ": contiene un a capo o un carattere di controllo";
            break;
        case CheckStop::kReport:
            if (outcome.percentualeTooHigh) {
                v.esito = "percentuale superiore a 100";
            }
            if (outcome.mesiTooMany) {
                // Both limits may be exceeded at once. A percentage of 120 with 14 months gives
                // "percentuale superiore a 100; mesi superiori a 12", while the months alone give
                // no leading "; ".
                v.esito += v.esito.empty() ? "" : "; ";
                v.esito += "mesi superiori a 12";
            }
            // An empty text means that neither limit was exceeded, so this test must come after
            // both.
            if (v.esito.empty()) {
                v.accepted = true;
                v.esito = "ok";
            }
            break;
    }
    return v;
}

}  // namespace tributello::batch
