// SPDX-License-Identifier: EUPL-1.2
// Writes the golden vectors of the extended format from the x87 unit: for each operation, a few
// thousand operands drawn as the differential test draws them, and the bits the unit gives.
// Run by hand on x86-64 when the operations change:
//   build/tests/core/make_wide_vectors > tests/core/wide_vectors.txt
#include <cstdio>
#include <random>

#include "wide_operations.h"

using namespace tributello::testing;

static_assert(TRIBUTELLO_HAVE_X87_REFERENCE, "the vectors come from the x87 unit");

int main() {
    constexpr int kPerOperation = 1000;
    std::printf(
        "# Golden vectors of the 80-bit extended format, made by make_wide_vectors on the x87\n"
        "# unit: operation, operands, \"=\", outcome (two 64-bit words) in hexadecimal.\n");
    for (const Operation operation : kOperations) {
        std::mt19937_64 random(1993 + static_cast<int>(operation));
        for (int i = 0; i < kPerOperation; ++i) {
            const Operands operands = RandomOperands(operation, random);
            std::printf("%s\n", FormatVector(operation, operands,
                                             Evaluate<long double>(operation, operands))
                                    .c_str());
        }
    }
    return 0;
}
