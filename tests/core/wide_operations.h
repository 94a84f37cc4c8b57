// SPDX-License-Identifier: EUPL-1.2
// The operations of the extended format as the tests see them: one function that evaluates any
// of them on the software format or on the x87 unit's long double, their operands drawn at
// random with a bias toward where rounding faults hide, and the text form of the golden vectors.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>

#include "soft_wide.h"

// The x87 unit is the reference where the compiler's long double is its format.
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define TRIBUTELLO_HAVE_X87_REFERENCE 1
#else
#define TRIBUTELLO_HAVE_X87_REFERENCE 0
#endif

namespace tributello::testing {

enum class Operation {
    kAdd,
    kSubtract,
    kMultiply,
    kDivide,
    kCompare,         // the six relations at once
    kToDouble,        // one rounding
    kFromDouble,      // exact
    kFromInt64,       // exact
    kFromUint64,      // exact
    kRoundToInteger,  // rint
    kRoundToInt64,    // llrint
    kSign,            // negation, fabs and copysign at once
};
inline constexpr Operation kOperations[] = {Operation::kAdd,          Operation::kSubtract,
                                            Operation::kMultiply,     Operation::kDivide,
                                            Operation::kCompare,      Operation::kToDouble,
                                            Operation::kFromDouble,   Operation::kFromInt64,
                                            Operation::kFromUint64,   Operation::kRoundToInteger,
                                            Operation::kRoundToInt64, Operation::kSign};

const char *Name(Operation operation);
std::optional<Operation> OperationNamed(std::string_view name);

// The operands of one operation: two extended values, or a 64-bit word (a double's bits or an
// integer) for the conversions into the format.
struct Operands {
    WideBits a, b;
    std::uint64_t word = 0;
};

// What an operation gave, as bits: an extended value's significand and sign-exponent, a double's
// bits, an integer, or the six comparison flags.
struct Outcome {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// Operands for `operation` from `random`: sometimes independent, mostly built to reach halfway
// cases at the 64th bit, carries that renormalise, cancellation, subnormals and the boundary to
// the normals, overflow, powers of two, exact results, signed zeros, infinities and NaNs.
Operands RandomOperands(Operation operation, std::mt19937_64 &random);

// "4002:A000000000000000": the sign-exponent and the significand in hexadecimal.
std::string Hex(WideBits bits);
std::string Hex(std::uint64_t word);
std::optional<WideBits> ParseWideBits(std::string_view text);
std::optional<std::uint64_t> ParseWord(std::string_view text);

// One golden vector: "name operands = outcome", each field in hexadecimal.
std::string FormatVector(Operation operation, const Operands &operands, const Outcome &outcome);
struct Vector {
    Operation operation;
    Operands operands;
    Outcome outcome;
};
std::optional<Vector> ParseVector(std::string_view line);

inline SoftWide MakeWide(SoftWide *, WideBits bits) {
    return SoftWide::FromBits(bits);
}
inline WideBits BitsOfWide(SoftWide x) {
    return x.Bits();
}
#if TRIBUTELLO_HAVE_X87_REFERENCE
inline long double MakeWide(long double *, WideBits bits) {
    long double x = 0;
    std::memcpy(&x, &bits.significand, 8);
    std::memcpy(reinterpret_cast<char *>(&x) + 8, &bits.signExponent, 2);
    return x;
}
inline WideBits BitsOfWide(long double x) {
    WideBits bits;
    std::memcpy(&bits.significand, &x, 8);
    std::memcpy(&bits.signExponent, reinterpret_cast<const char *>(&x) + 8, 2);
    return bits;
}
#endif

// Evaluates `operation` in the format T: SoftWide, or long double on the x87 unit.
template <class T>
Outcome Evaluate(Operation operation, const Operands &in) {
    const T a = MakeWide(static_cast<T *>(nullptr), in.a);
    const T b = MakeWide(static_cast<T *>(nullptr), in.b);
    auto wide = [](T x) {
        const WideBits bits = BitsOfWide(x);
        return Outcome{bits.significand, bits.signExponent};
    };
    auto rint = [](T x) {
        if constexpr (std::is_same_v<T, SoftWide>) {
            return RoundToInteger(x);
        } else {
            return __builtin_rintl(x);
        }
    };
    switch (operation) {
        case Operation::kAdd:
            return wide(a + b);
        case Operation::kSubtract:
            return wide(a - b);
        case Operation::kMultiply:
            return wide(a * b);
        case Operation::kDivide:
            return wide(a / b);
        case Operation::kCompare:
            return {static_cast<std::uint64_t>((a < b) | (a <= b) << 1 | (a > b) << 2 |
                                               (a >= b) << 3 | (a == b) << 4 | (a != b) << 5),
                    0};
        case Operation::kToDouble: {
            const double d = static_cast<double>(a);
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            return {bits, 0};
        }
        case Operation::kFromDouble: {
            double d;
            std::memcpy(&d, &in.word, 8);
            return wide(static_cast<T>(d));
        }
        case Operation::kFromInt64:
            return wide(static_cast<T>(static_cast<std::int64_t>(in.word)));
        case Operation::kFromUint64:
            return wide(static_cast<T>(in.word));
        case Operation::kRoundToInteger:
            return wide(rint(a));
        case Operation::kRoundToInt64:
            if constexpr (std::is_same_v<T, SoftWide>) {
                return {static_cast<std::uint64_t>(RoundToInt64(a)), 0};
            } else {
                return {static_cast<std::uint64_t>(__builtin_llrintl(a)), 0};
            }
        case Operation::kSign: {
            // -a, |a| and a with b's sign: three sign-exponents of the same significand.
            T magnitude, signed_;
            if constexpr (std::is_same_v<T, SoftWide>) {
                magnitude = Abs(a);
                signed_ = CopySign(a, b);
            } else {
                magnitude = __builtin_fabsl(a);
                signed_ = __builtin_copysignl(a, b);
            }
            return {BitsOfWide(-a).significand,
                    static_cast<std::uint64_t>(BitsOfWide(-a).signExponent) << 32 |
                        static_cast<std::uint64_t>(BitsOfWide(magnitude).signExponent) << 16 |
                        BitsOfWide(signed_).signExponent};
        }
    }
    return {};
}

}  // namespace tributello::testing
