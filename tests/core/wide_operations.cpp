// SPDX-License-Identifier: EUPL-1.2
#include "wide_operations.h"

#include <algorithm>
#include <cstdio>

namespace tributello::testing {
namespace {

constexpr int kBias = 16383;
constexpr int kMaxField = 0x7FFF;
constexpr std::uint64_t kLeadingBit = 1ULL << 63;

struct Named {
    Operation operation;
    const char *name;
};
constexpr Named kNames[] = {
    {Operation::kAdd, "add"},
    {Operation::kSubtract, "subtract"},
    {Operation::kMultiply, "multiply"},
    {Operation::kDivide, "divide"},
    {Operation::kCompare, "compare"},
    {Operation::kToDouble, "to_double"},
    {Operation::kFromDouble, "from_double"},
    {Operation::kFromInt64, "from_int64"},
    {Operation::kFromUint64, "from_uint64"},
    {Operation::kRoundToInteger, "round_to_integer"},
    {Operation::kRoundToInt64, "round_to_int64"},
    {Operation::kSign, "sign"},
};

// Draws from [low, high].
int Between(std::mt19937_64 &random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}
bool OneIn(std::mt19937_64 &random, int n) {
    return Between(random, 1, n) == 1;
}

// A significand with its leading bit set, drawn from the patterns that break roundings: any bits,
// long runs of ones and zeros, powers of two, all ones, a few low bits set (the bits that land
// on the halfway point after a shift), and short integers (exact products and quotients).
std::uint64_t RandomSignificand(std::mt19937_64 &random) {
    switch (Between(random, 0, 6)) {
        case 0:
        case 1:
            return random() | kLeadingBit;
        case 2: {
            // A run of ones from bit `high` down to bit `low`, on the leading bit.
            const int high = Between(random, 0, 63), low = Between(random, 0, high);
            const std::uint64_t run = (high == 63 ? ~0ULL : (2ULL << high) - 1) >> low << low;
            return run | kLeadingBit;
        }
        case 3:
            return OneIn(random, 2) ? kLeadingBit : ~0ULL;
        case 4:
            return kLeadingBit | (random() & ((1ULL << Between(random, 1, 12)) - 1));
        case 5:
            return kLeadingBit | (random() >> Between(random, 1, 63) << Between(random, 0, 8));
        default: {
            // An integer of up to 32 bits, normalised.
            const std::uint64_t n = (random() >> Between(random, 32, 63)) | 1;
            return n << std::countl_zero(n);
        }
    }
}

WideBits Make(bool negative, int field, std::uint64_t significand) {
    return {significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field)};
}

// A finite value with a normal exponent field, or a subnormal when the field would fall below 1.
WideBits Finite(std::mt19937_64 &random, int field) {
    const bool negative = OneIn(random, 2);
    std::uint64_t significand = RandomSignificand(random);
    if (field >= 1) {
        return Make(negative, std::min(field, kMaxField - 1), significand);
    }
    // Field 0 holds the subnormals: the value shifted right, its leading bit gone.
    const int shift = std::min(1 - field, 64);
    significand = shift >= 64 ? 1 : significand >> shift;
    return Make(negative, 0, significand == 0 ? 1 : significand);
}

// An exponent field from the regions that matter: near 1.0 (the program's own numbers), near the
// subnormal boundary, near overflow, or anywhere.
int RandomField(std::mt19937_64 &random) {
    switch (Between(random, 0, 4)) {
        case 0:
            return kBias + Between(random, -70, 70);
        case 1:
            return Between(random, -66, 3);  // subnormals and the first normals
        case 2:
            return kMaxField - 1 - Between(random, 0, 3);
        default:
            return Between(random, 1, kMaxField - 1);
    }
}

// Now and then a special value: a signed zero, an infinity, or a quiet or signalling NaN.
std::optional<WideBits> Special(std::mt19937_64 &random) {
    if (!OneIn(random, 16)) {
        return std::nullopt;
    }
    const bool negative = OneIn(random, 2);
    switch (Between(random, 0, 3)) {
        case 0:
        case 1:
            return Make(negative, 0, 0);
        case 2:
            return Make(negative, kMaxField, kLeadingBit);
        default:
            // Quiet or signalling, with a payload of two bits so that equal payloads meet.
            return Make(negative, kMaxField,
                        kLeadingBit | (random() & 3) << 40 | (OneIn(random, 2) ? 1ULL << 62 : 1));
    }
}

WideBits RandomWide(std::mt19937_64 &random) {
    if (auto special = Special(random)) {
        return *special;
    }
    return Finite(random, RandomField(random));
}

int FieldOf(WideBits w) {
    return w.signExponent & kMaxField;
}

// Two operands for an operation on two values: independent, or with related exponents so that
// the result lands on a boundary, or built so that the exact result is a halfway case.
Operands RandomPair(Operation operation, std::mt19937_64 &random) {
    Operands o;
    o.a = RandomWide(random);
    if (auto special = Special(random)) {
        o.b = *special;
        return o;
    }
    const int fieldA = std::max(FieldOf(o.a), 1);
    const int choice = Between(random, 0, 9);
    if (choice <= 2 || FieldOf(o.a) == kMaxField) {
        o.b = RandomWide(random);
        return o;
    }
    switch (operation) {
        case Operation::kAdd:
        case Operation::kSubtract:
        case Operation::kCompare:
            if (choice == 3) {
                // The same magnitude, or one of its neighbours: cancellation and equality.
                o.b = o.a;
                o.b.significand += static_cast<std::uint64_t>(Between(random, -2, 2));
                if (FieldOf(o.a) == 0) {
                    o.b.significand = std::max<std::uint64_t>(o.b.significand & ~kLeadingBit, 1);
                } else {
                    o.b.significand |= kLeadingBit;
                }
                if (OneIn(random, 2)) {
                    o.b.signExponent ^= 0x8000;
                }
            } else if (choice == 4) {
                // A power of two 63 to 65 places below: the halfway point of the last place.
                o.b = Make(OneIn(random, 2), std::max(fieldA - Between(random, 63, 65), 1),
                           OneIn(random, 2) ? kLeadingBit : RandomSignificand(random));
            } else {
                o.b = Finite(random, fieldA + Between(random, -130, 130));
            }
            return o;
        case Operation::kMultiply:
            if (choice == 3) {
                // Odd factors of 33 and 32 bits: a 65-bit product, exactly halfway at the 64th.
                const std::uint64_t x = (random() >> 31) | 1ULL << 32 | 1;
                const std::uint64_t y = (random() >> 32) | 1ULL << 31 | 1;
                o.a = Make(OneIn(random, 2), std::max(RandomField(random), 1), x << 31);
                o.b = Make(OneIn(random, 2), kBias + Between(random, -40, 40), y << 32);
            } else if (choice <= 6) {
                // A product near the smallest normal value, or near overflow.
                const int target = choice == 4 ? Between(random, -66, 3) : kMaxField - 1;
                o.b = Finite(random, target - fieldA + kBias + Between(random, -1, 1));
            } else {
                o.b = Finite(random, kBias + Between(random, -70, 70));
            }
            return o;
        default:  // kDivide
            if (choice == 3) {
                // A dividend that is an exact multiple of the divisor.
                const std::uint64_t q = (random() >> Between(random, 32, 63)) | 1;
                const std::uint64_t d = (random() >> Between(random, 32, 63)) | 1;
                const std::uint64_t n = q * d;
                o.a = Make(OneIn(random, 2), kBias + Between(random, -40, 40),
                           n << std::countl_zero(n));
                o.b = Make(OneIn(random, 2), kBias + Between(random, -40, 40),
                           d << std::countl_zero(d));
            } else if (choice <= 6) {
                const int target = choice == 4 ? Between(random, -66, 3) : kMaxField - 1;
                o.b = Finite(random, fieldA - target + kBias + Between(random, -1, 1));
            } else {
                o.b = Finite(random, kBias + Between(random, -70, 70));
            }
            return o;
    }
}

// A double's bits: its subnormals, its boundaries and its specials included.
std::uint64_t RandomDoubleBits(std::mt19937_64 &random) {
    const std::uint64_t sign = OneIn(random, 2) ? 1ULL << 63 : 0;
    const std::uint64_t fraction = RandomSignificand(random) >> 11 & ((1ULL << 52) - 1);
    std::uint64_t field;
    switch (Between(random, 0, 4)) {
        case 0:
            field = 0;
            break;
        case 1:
            field = 0x7FF;
            break;
        case 2:
            field = static_cast<std::uint64_t>(Between(random, 1, 3));
            break;
        default:
            field = static_cast<std::uint64_t>(Between(random, 1, 0x7FE));
    }
    return sign | field << 52 | fraction;
}

// An extended value for the conversion to a double: around double's subnormals and its overflow,
// with the 11 bits that the conversion drops near their halfway point.
WideBits RandomForDouble(std::mt19937_64 &random) {
    if (auto special = Special(random)) {
        return *special;
    }
    int field;
    switch (Between(random, 0, 3)) {
        case 0:
            field = kBias - 1022 - Between(random, -3, 56);
            break;
        case 1:
            field = kBias + 1023 + Between(random, -2, 2);
            break;
        case 2:
            field = kBias + Between(random, -60, 60);
            break;
        default:
            field = RandomField(random);
    }
    WideBits w = Finite(random, field);
    if (OneIn(random, 2)) {
        // The dropped bits at exactly half, or one off it.
        w.significand = (w.significand & ~0x7FFULL) | (0x400 + Between(random, -1, 1));
    }
    return w;
}

// An extended value for rounding to an integer: from below one half to beyond 2^64, often a
// whole number plus exactly one half.
WideBits RandomForInteger(std::mt19937_64 &random) {
    if (auto special = Special(random)) {
        return *special;
    }
    WideBits w = Finite(random, kBias + Between(random, -3, 66));
    if (OneIn(random, 2)) {
        const int fractionBits = kBias + 63 - FieldOf(w);
        if (fractionBits >= 1 && fractionBits <= 63) {
            const std::uint64_t mask = (1ULL << fractionBits) - 1;
            w.significand = (w.significand & ~mask) | 1ULL << (fractionBits - 1);
        }
    }
    return w;
}

// An integer of a random number of bits.
std::uint64_t RandomInteger(std::mt19937_64 &random) {
    if (OneIn(random, 32)) {
        const std::uint64_t edges[] = {0, 1, ~0ULL, 1ULL << 63, (1ULL << 63) - 1, (1ULL << 63) + 1};
        return edges[Between(random, 0, 5)];
    }
    return random() >> Between(random, 0, 63);
}

std::optional<std::uint64_t> ParseHex(std::string_view text) {
    if (text.empty() || text.size() > 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

bool TakesWord(Operation operation) {
    return operation == Operation::kFromDouble || operation == Operation::kFromInt64 ||
           operation == Operation::kFromUint64;
}
bool TakesTwo(Operation operation) {
    return operation == Operation::kAdd || operation == Operation::kSubtract ||
           operation == Operation::kMultiply || operation == Operation::kDivide ||
           operation == Operation::kCompare || operation == Operation::kSign;
}

}  // namespace

const char *Name(Operation operation) {
    for (const Named &n : kNames) {
        if (n.operation == operation) {
            return n.name;
        }
    }
    return "?";
}

std::optional<Operation> OperationNamed(std::string_view name) {
    for (const Named &n : kNames) {
        if (name == n.name) {
            return n.operation;
        }
    }
    return std::nullopt;
}

Operands RandomOperands(Operation operation, std::mt19937_64 &random) {
    Operands o;
    switch (operation) {
        case Operation::kToDouble:
            o.a = RandomForDouble(random);
            return o;
        case Operation::kFromDouble:
            o.word = RandomDoubleBits(random);
            return o;
        case Operation::kFromInt64:
        case Operation::kFromUint64:
            o.word = RandomInteger(random);
            return o;
        case Operation::kRoundToInteger:
        case Operation::kRoundToInt64:
            o.a = RandomForInteger(random);
            return o;
        case Operation::kSign:
            o.a = RandomWide(random);
            o.b = RandomWide(random);
            return o;
        default:
            return RandomPair(operation, random);
    }
}

std::string Hex(WideBits bits) {
    char text[24];
    std::snprintf(text, sizeof text, "%04X:%016llX", static_cast<unsigned>(bits.signExponent),
                  static_cast<unsigned long long>(bits.significand));
    return text;
}

std::string Hex(std::uint64_t word) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(word));
    return text;
}

std::optional<WideBits> ParseWideBits(std::string_view text) {
    if (text.size() != 21 || text[4] != ':') {
        return std::nullopt;
    }
    const auto signExponent = ParseHex(text.substr(0, 4));
    const auto significand = ParseHex(text.substr(5));
    if (!signExponent || !significand) {
        return std::nullopt;
    }
    return WideBits{*significand, static_cast<std::uint16_t>(*signExponent)};
}

std::optional<std::uint64_t> ParseWord(std::string_view text) {
    return text.size() == 16 ? ParseHex(text) : std::nullopt;
}

std::string FormatVector(Operation operation, const Operands &operands, const Outcome &outcome) {
    std::string line = Name(operation);
    if (TakesWord(operation)) {
        line += " " + Hex(operands.word);
    } else {
        line += " " + Hex(operands.a);
        if (TakesTwo(operation)) {
            line += " " + Hex(operands.b);
        }
    }
    return line + " = " + Hex(outcome.first) + " " + Hex(outcome.second);
}

std::optional<Vector> ParseVector(std::string_view line) {
    std::string_view fields[6];
    int count = 0;
    while (!line.empty() && count < 6) {
        const std::size_t space = line.find(' ');
        fields[count++] = line.substr(0, space);
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    if (!line.empty() || count < 4) {
        return std::nullopt;
    }
    const auto operation = OperationNamed(fields[0]);
    if (!operation) {
        return std::nullopt;
    }
    Vector v{*operation, {}, {}};
    const int inputs = TakesTwo(*operation) ? 2 : 1;
    if (count != inputs + 4 || fields[inputs + 1] != "=") {
        return std::nullopt;
    }
    if (TakesWord(*operation)) {
        const auto word = ParseWord(fields[1]);
        if (!word) {
            return std::nullopt;
        }
        v.operands.word = *word;
    } else {
        const auto a = ParseWideBits(fields[1]);
        const auto b = inputs == 2 ? ParseWideBits(fields[2]) : WideBits{};
        if (!a || !b) {
            return std::nullopt;
        }
        v.operands.a = *a;
        v.operands.b = *b;
    }
    const auto first = ParseWord(fields[inputs + 2]);
    const auto second = ParseWord(fields[inputs + 3]);
    if (!first || !second) {
        return std::nullopt;
    }
    v.outcome = {*first, *second};
    return v;
}

}  // namespace tributello::testing
