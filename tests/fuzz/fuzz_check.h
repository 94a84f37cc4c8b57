// SPDX-License-Identifier: EUPL-1.2
// What a fuzz target does when a check fails: says which, and aborts, so that libFuzzer keeps
// the input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tributello::fuzzing {

[[noreturn]] inline void Fail(const char *what) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

inline void Check(bool condition, const char *what) {
    if (!condition) {
        Fail(what);
    }
}

}  // namespace tributello::fuzzing
