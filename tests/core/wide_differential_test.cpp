// SPDX-License-Identifier: EUPL-1.2
// The software extended format against the x87 unit, operation by operation, on operands drawn
// at random with a bias toward the cases that break roundings; any difference in the bits fails.
// TRIBUTELLO_WIDE_OPERATIONS sets how many operations of each kind are tried (10^6 by default).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "wide_operations.h"

namespace tributello::testing {
namespace {

static_assert(TRIBUTELLO_HAVE_X87_REFERENCE, "this test needs long double to be the x87 format");

long OperationsPerKind() {
    const char *setting = std::getenv("TRIBUTELLO_WIDE_OPERATIONS");
    return setting != nullptr ? std::atol(setting) : 1'000'000;
}

class SoftWideAgainstX87 : public ::testing::TestWithParam<Operation> {};

TEST_P(SoftWideAgainstX87, SameBits) {
    const Operation operation = GetParam();
    // A seed of its own for each kind, and a different one on every run of the long level, so
    // that repeated long runs cover new operands; the seed is printed to replay a failure.
    const char *seedSetting = std::getenv("TRIBUTELLO_WIDE_SEED");
    const std::uint64_t seed =
        (seedSetting != nullptr ? std::strtoull(seedSetting, nullptr, 10) : 20261222) * 31 +
        static_cast<std::uint64_t>(operation);
    std::mt19937_64 random(seed);
    const long count = OperationsPerKind();
    int differences = 0;
    for (long i = 0; i < count && differences < 10; ++i) {
        const Operands operands = RandomOperands(operation, random);
        const Outcome soft = Evaluate<SoftWide>(operation, operands);
        const Outcome x87 = Evaluate<long double>(operation, operands);
        if (soft != x87) {
            ++differences;
            ADD_FAILURE() << "seed " << seed << ", operation " << i << ":\n  software "
                          << FormatVector(operation, operands, soft) << "\n  x87      "
                          << FormatVector(operation, operands, x87);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, SoftWideAgainstX87, ::testing::ValuesIn(kOperations),
                         [](const auto &info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace tributello::testing
