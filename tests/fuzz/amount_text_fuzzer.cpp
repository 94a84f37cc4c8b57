// SPDX-License-Identifier: EUPL-1.2
// The amount text (AmountText, WriteAmountText) of any double, as RoundDecimals leaves it. The
// first eight bytes are the double, the ninth the separator (a digit, sign, blank or "E" gives
// the comma instead). Checks:
// - both writers give the same text, within kMaxAmountTextSize;
// - the text follows the number rule, and read back through it (ReadNumber) gives the value to
//   15 significant digits;
// - below 10^13 the text is exactly the value in euro and cents: at most two decimals, and the
//   cents are those of the value.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "errors.h"
#include "fuzz_check.h"
#include "ici.h"
#include "number.h"
#include "report.h"

using tributello::fuzzing::Check;
using tributello::fuzzing::Fail;

namespace {

char Separator(std::uint8_t byte) {
    const char c = static_cast<char>(byte);
    const bool confusing =
        (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ' || c == 'E' || c == 'e';
    return confusing ? ',' : c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    double amount = 0;
    std::memcpy(&amount, data, sizeof amount);
    if (!std::isfinite(amount)) {
        return 0;
    }
    const char separator = Separator(data[8]);
    const double value = tributello::RoundDecimals(amount, 2);
    Check(std::isfinite(value), "RoundDecimals made a finite amount infinite");

    const std::string text = tributello::AmountText(value, separator);
    char written[tributello::kMaxAmountTextSize];
    const std::size_t length = tributello::WriteAmountText(written, value, separator);
    Check(length <= tributello::kMaxAmountTextSize, "the text is longer than kMaxAmountTextSize");
    Check(text == std::string(written, length), "AmountText and WriteAmountText differ");
    if (value == 0) {
        Check(text == "0", "zero is not written \"0\"");
        return 0;
    }

    long double back = 0;
    try {
        back = tributello::ReadNumber(text, separator);
    } catch (...) {
        Fail("the number rule refuses the amount text");
    }
    // 15 significant digits, rounded on the 16th alone: less than one unit of the 15th digit.
    const long double v = value;
    Check(std::fabs(back - v) <= 1e-14L * std::fabs(v), "the text is not the value to 15 digits");

    if (std::fabs(value) < 1e13) {
        Check(text.find('E') == std::string::npos, "an amount below 10^13 in exponent form");
        const std::size_t point = text.find(separator);
        const std::size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
        Check(decimals <= 2, "an amount below 10^13 with more than two decimals");
        std::int64_t cents = 0;
        for (const char c : text) {
            if (c >= '0' && c <= '9') {
                cents = cents * 10 + (c - '0');
            }
        }
        for (std::size_t i = decimals; i < 2; ++i) {
            cents *= 10;
        }
        if (value < 0) {
            cents = -cents;
        }
        Check(cents == std::llrint(v * 100), "the text's cents are not the value's");
    }
    return 0;
}
