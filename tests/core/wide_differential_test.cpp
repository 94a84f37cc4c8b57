// SPDX-License-Identifier: EUPL-1.2
// The software extended format against the x87 unit, operation by operation, on operands drawn
// at random with a bias toward the cases that break roundings; any difference in the bits fails.
// TRIBUTELLO_WIDE_OPERATIONS sets how many operations of each kind are tried (10^6 by default);
// TRIBUTELLO_WIDE_SEED the operands: a number replays that seed, "random" draws a new one (the
// long level, so that repeated long runs cover new operands); without it every run tries the
// same operands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "wide_operations.h"

namespace tributello::testing {
namespace {

static_assert(TRIBUTELLO_HAVE_X87_REFERENCE, "this test needs long double to be the x87 format");

long OperationsPerKind() {
    const char *setting = std::getenv("TRIBUTELLO_WIDE_OPERATIONS");
    return setting != nullptr ? std::atol(setting) : 1'000'000;
}

// The seed of the whole run, printed once so that a failure can be replayed.
std::uint64_t RunSeed() {
    static const std::uint64_t seed = [] {
        const char *setting = std::getenv("TRIBUTELLO_WIDE_SEED");
        std::uint64_t chosen = 20261222;
        if (setting != nullptr && std::string_view(setting) == "random") {
            std::random_device device;
            chosen = (std::uint64_t{device()} << 32 | device()) % 1'000'000'000'000;
        } else if (setting != nullptr) {
            chosen = std::strtoull(setting, nullptr, 10);
        }
        std::printf("TRIBUTELLO_WIDE_SEED=%llu\n", static_cast<unsigned long long>(chosen));
        return chosen;
    }();
    return seed;
}

class SoftWideAgainstX87 : public ::testing::TestWithParam<Operation> {};

TEST_P(SoftWideAgainstX87, SameBits) {
    const Operation operation = GetParam();
    // A seed of its own for each kind, made from the run's.
    std::mt19937_64 random(RunSeed() * 31 + static_cast<std::uint64_t>(operation));
    const long count = OperationsPerKind();
    int differences = 0;
    for (long i = 0; i < count && differences < 10; ++i) {
        const Operands operands = RandomOperands(operation, random);
        const Outcome soft = Evaluate<SoftWide>(operation, operands);
        const Outcome x87 = Evaluate<long double>(operation, operands);
        if (soft != x87) {
            ++differences;
            ADD_FAILURE() << "TRIBUTELLO_WIDE_SEED=" << RunSeed() << ", operation " << i
                          << ":\n  software " << FormatVector(operation, operands, soft)
                          << "\n  x87      " << FormatVector(operation, operands, x87);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, SoftWideAgainstX87, ::testing::ValuesIn(kOperations),
                         [](const auto &info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace tributello::testing
