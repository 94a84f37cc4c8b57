// SPDX-License-Identifier: EUPL-1.2
// The two ways the computation can refuse its input.
//
// Neither message is ever shown to the user: the window reports every failure with its own fixed
// text, and the batch tool names the field or the kind of failure itself.
#pragma once

#include <stdexcept>

namespace tributello {

// A text that does not follow the number rule, or whose value lies outside the wide format.
class ConversionError : public std::runtime_error {
public:
    ConversionError() : std::runtime_error("not a number") {}
};

// An amount that does not fit: a step of the computation, or the conversion of a result to a
// double, overflowed.
class OverflowError : public std::runtime_error {
public:
    OverflowError() : std::runtime_error("arithmetic overflow") {}
};

}  // namespace tributello
