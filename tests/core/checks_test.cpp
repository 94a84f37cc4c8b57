// SPDX-License-Identifier: EUPL-1.2
#include "checks.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tributello {
namespace {

// The worked example, which passes every check; each case below changes what it names.
struct CheckCase {
    const char *name;
    ComputeTexts texts;
    CheckStop stop;
    NumberField field = NumberField::kRendita;  // with kNotANumber
    bool percentualeTooHigh = false;
    bool mesiTooMany = false;
};

void PrintTo(const CheckCase &c, std::ostream *out) {
    *out << c.name;
}

constexpr ComputeTexts kExample{"1000,00", "7",    "103,29",          "100", "12", "5",
                                "ALFA",    "BETA", "ABCDEF12G34H567I"};

ComputeTexts With(ComputeTexts texts, std::string_view ComputeTexts::*member,
                  std::string_view value) {
    texts.*member = value;
    return texts;
}

class CheckComputationTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckComputationTest, StopsAtTheFirstFailingCheck) {
    const CheckCase &c = GetParam();
    const CheckOutcome outcome = CheckComputation(c.texts, ',');
    EXPECT_EQ(outcome.stop, c.stop);
    if (c.stop == CheckStop::kNotANumber) {
        EXPECT_EQ(outcome.field, c.field);
    }
    EXPECT_EQ(outcome.percentualeTooHigh, c.percentualeTooHigh);
    EXPECT_EQ(outcome.mesiTooMany, c.mesiTooMany);
}

using T = ComputeTexts;
const CheckCase kCases[] = {
    {"example", kExample, CheckStop::kReport},
    // The numbers are read in the order rendita, aliquota, detrazione, percentuale, mesi,
    // rivalutazione: the first bad one is named, even with a bad one after it.
    {"bad mesi before bad rivalutazione",
     With(With(kExample, &T::mesi, "x"), &T::rivalutazione, "y"), CheckStop::kNotANumber,
     NumberField::kMesi},
    {"bad rivalutazione, read last", With(kExample, &T::rivalutazione, ""), CheckStop::kNotANumber,
     NumberField::kRivalutazione},
    // Every number is read before any name is looked at.
    {"bad number and empty names",
     {"1000", "7", "abc", "100", "12", "0", "", "", ""},
     CheckStop::kNotANumber,
     NumberField::kDetrazione},
    {"overflow before the names",
     {"1E500", "7", "0", "100", "12", "0", "", "", ""},
     CheckStop::kOverflow},
    {"nome and cognome empty: nome", With(With(kExample, &T::nome, ""), &T::cognome, ""),
     CheckStop::kNomeEmpty},
    {"cognome empty", With(kExample, &T::cognome, ""), CheckStop::kCognomeEmpty},
    {"codice fiscale empty", With(kExample, &T::codiceFiscale, ""), CheckStop::kCodiceFiscaleEmpty},
    {"a blank is a name", With(kExample, &T::nome, " "), CheckStop::kReport},
    // The field defaults give a saldo of zero; the range checks do not come into it.
    {"defaults, share too high",
     {"00,00", "00,00", "00,00", "101", "13", "0", "A", "B", "C"},
     CheckStop::kSaldoNotAboveZero},
    // From 101 and from 13 on, at full precision: 100,5 and 12,5 pass.
    {"100,5 and 12,5 pass", With(With(kExample, &T::percentuale, "100,5"), &T::mesi, "12,5"),
     CheckStop::kReport},
    {"101", With(kExample, &T::percentuale, "101"), CheckStop::kReport, NumberField::kRendita,
     true},
    {"13", With(kExample, &T::mesi, "13"), CheckStop::kReport, NumberField::kRendita, false, true},
    {"both", With(With(kExample, &T::percentuale, "1E3"), &T::mesi, "100"), CheckStop::kReport,
     NumberField::kRendita, true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, CheckComputationTest, testing::ValuesIn(kCases));

TEST(CheckComputation, KeepsTheNumbersAndAmounts) {
    const CheckOutcome outcome = CheckComputation(kExample, ',');
    EXPECT_EQ(outcome.input.rendita, 1000);
    EXPECT_EQ(outcome.input.rivalutazione, 5);
    EXPECT_EQ(outcome.amounts.saldo, ComputeAmounts(outcome.input).saldo);
}

}  // namespace
}  // namespace tributello
