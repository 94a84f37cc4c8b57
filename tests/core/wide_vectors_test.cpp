// SPDX-License-Identifier: EUPL-1.2
// The golden vectors, made once on the x87 unit and kept in the repository, checked against the
// software format and against the build's own Wide, on every platform.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "wide.h"
#include "wide_operations.h"

namespace tributello::testing {
namespace {

std::vector<Vector> ReadVectors() {
    std::ifstream file(TRIBUTELLO_WIDE_VECTORS);
    if (!file) {
        ADD_FAILURE() << "cannot read " << TRIBUTELLO_WIDE_VECTORS;
    }
    std::vector<Vector> vectors;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto vector = ParseVector(line);
        if (!vector) {
            ADD_FAILURE() << TRIBUTELLO_WIDE_VECTORS << ":" << number << ": unreadable: " << line;
            continue;
        }
        vectors.push_back(*vector);
    }
    return vectors;
}

template <class T>
void CheckVectors(const std::vector<Vector> &vectors) {
    int differences = 0;
    for (const Vector &v : vectors) {
        const Outcome outcome = Evaluate<T>(v.operation, v.operands);
        if (outcome != v.outcome && ++differences <= 10) {
            ADD_FAILURE() << "expected " << FormatVector(v.operation, v.operands, v.outcome)
                          << "\n     got " << FormatVector(v.operation, v.operands, outcome);
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(WideVectors, EveryOperationHasItsVectors) {
    const std::vector<Vector> vectors = ReadVectors();
    for (const Operation operation : kOperations) {
        int count = 0;
        for (const Vector &v : vectors) {
            count += v.operation == operation ? 1 : 0;
        }
        EXPECT_GE(count, 1000) << Name(operation);
    }
}

TEST(WideVectors, SoftwareFormatGivesTheX87Bits) {
    CheckVectors<SoftWide>(ReadVectors());
}

// The build's own backend: the software format again, or the x87 unit as this build's
// compiler flags leave it.
TEST(WideVectors, TheBuildsWideGivesTheX87Bits) {
    CheckVectors<Wide>(ReadVectors());
}

}  // namespace
}  // namespace tributello::testing
