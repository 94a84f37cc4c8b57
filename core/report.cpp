// SPDX-License-Identifier: EUPL-1.2
#include "report.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "number.h"

namespace tributello {
namespace {

// Digits of the first scaling, and of the text.
constexpr int kScaledDigits = 18;
constexpr int kSignificantDigits = 15;
constexpr std::uint64_t kTenTo15 = 1'000'000'000'000'000ULL;
constexpr Wide kTenTo17 = Wide(100'000'000'000'000'000ULL);
constexpr Wide kTenTo18 = Wide(1'000'000'000'000'000'000ULL);

// floor(e * log10(2)) + 1 in fixed point: 19728 / 65536 = 0.301025..., a first count of the
// digits before the decimal point of a value in [2^e, 2^(e+1)).
int FirstDigitCount(int binaryExponent) {
    return ((binaryExponent * 19728) >> 16) + 1;
}

// e with 2^e <= v < 2^(e + 1), for a finite v > 0: read from the double's exponent field, or
// through frexp for the subnormals.
int BinaryExponent(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    if (field != 0) {
        return field - 1023;
    }
    int exponent = 0;
    std::frexp(v, &exponent);  // v = f * 2^exponent, 0.5 <= f < 1
    return exponent - 1;
}

// Drops the trailing zeros of n > 0 (at most 15) in four steps, 8 + 4 + 2 + 1, each with a
// constant divisor so that no hardware division is needed.
std::uint64_t DropTrailingZeros(std::uint64_t n) {
    if (n % 100'000'000 == 0) {
        n /= 100'000'000;
    }
    if (n % 10'000 == 0) {
        n /= 10'000;
    }
    if (n % 100 == 0) {
        n /= 100;
    }
    if (n % 10 == 0) {
        n /= 10;
    }
    return n;
}

std::string TwoDigits(int n) {
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::size_t WriteDecimalDigits(char *out, std::uint64_t n) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char reversed[20];
    std::size_t length = 0;
    while (n >= 100) {
        const auto pair = static_cast<unsigned>(n % 100) * 2;
        n /= 100;
        reversed[length++] = kPairs[pair + 1];
        reversed[length++] = kPairs[pair];
    }
    if (n >= 10) {
        reversed[length++] = kPairs[n * 2 + 1];
        reversed[length++] = kPairs[n * 2];
    } else {
        reversed[length++] = static_cast<char>('0' + n);
    }
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = reversed[length - 1 - i];
    }
    return length;
}

std::string AmountText(double value, char separator) {
    char text[kMaxAmountTextSize];
    return std::string(text, WriteAmountText(text, value, separator));
}

std::size_t WriteAmountText(char *text, double value, char separator) {
    if (value == 0) {
        text[0] = '0';
        return 1;
    }
    const double magnitude = std::fabs(value);
    int k = FirstDigitCount(BinaryExponent(magnitude));

    Wide scaled = RoundToInteger(ScalePowerOfTen(magnitude, kScaledDigits - k));
    if (scaled >= kTenTo18) {
        scaled = RoundToInteger(scaled / 10);
        ++k;
    } else if (scaled < kTenTo17) {
        // Below 1 the fixed-point logarithm can count one digit too many (2^-877 is the first
        // case); the program's amounts never come near, but every value gets its 18 digits.
        --k;
        scaled = RoundToInteger(ScalePowerOfTen(magnitude, kScaledDigits - k));
    }
    // Already a whole number below 10^18 < 2^63, converted exactly (natively without the
    // rounding-mode switch that a truncating conversion costs on the x87 unit).
    const auto digits18 = static_cast<std::uint64_t>(RoundToInt64(scaled));

    // Round to 15 significant digits on the 16th alone; the 17th and 18th are not consulted.
    std::uint64_t top = digits18 / 1000;
    if ((digits18 / 100) % 10 >= 5) {
        ++top;
        if (top == kTenTo15) {
            top = 1;
            ++k;
        }
    }
    top = DropTrailingZeros(top);
    char d[20];
    const int count = static_cast<int>(WriteDecimalDigits(d, top));

    std::size_t n = 0;
    if (value < 0) {
        text[n++] = '-';
    }
    if (k > kSignificantDigits) {
        text[n++] = d[0];
        if (count > 1) {
            text[n++] = separator;
            for (int i = 1; i < count; ++i) {
                text[n++] = d[i];
            }
        }
        text[n++] = 'E';
        n += WriteDecimalDigits(text + n, static_cast<std::uint64_t>(k - 1));
    } else if (k >= 1) {
        for (int i = 0; i < k; ++i) {
            text[n++] = i < count ? d[i] : '0';
        }
        if (count > k) {
            text[n++] = separator;
            for (int i = k; i < count; ++i) {
                text[n++] = d[i];
            }
        }
    } else {
        text[n++] = '0';
        text[n++] = separator;
        for (int i = 0; i < -k; ++i) {
            text[n++] = '0';
        }
        for (int i = 0; i < count; ++i) {
            text[n++] = d[i];
        }
    }
    return n;
}

std::string YearText4(const Date &date) {
    std::string digits = std::to_string(date.year < 0 ? -date.year : date.year);
    if (digits.size() < 4) {
        digits.insert(0, 4 - digits.size(), '0');
    }
    return date.year < 0 ? "-" + digits : digits;
}

std::string YearText2(const Date &date) {
    return TwoDigits(((date.year % 100) + 100) % 100);
}

PaymentReport BuildPaymentReport(const ReportFields &f, const IciAmounts &a, const Date &date,
                                 char separator) {
    auto amount = [separator](double value) {
        return AmountText(RoundDecimals(value, 2), separator);
    };
    const std::string year2 = YearText2(date);
    const std::string rule = "================================";
    const std::string taxYear = " Anno d'imposta..." + year2;
    const std::string detrazioneRata = amount(a.detrazioneRata);

    return PaymentReport{
        "--  Tributello   per l'anno  " + YearText4(date) + "  --",
        " Signor " + std::string(f.nome) + "  " + std::string(f.cognome),
        " Codice Fiscale  " + std::string(f.codiceFiscale),
        " Aliquota ICI..." + std::string(f.aliquota) + "  " + " Rendita Catastale \x80:.." +
            std::string(f.rendita),
        rule,
        "=== Dati da riportare sul CCP ====",
        " Per pagamento in unica soluzione",
        " effettuare dal 1 al 30 giugno",
        taxYear,
        " ICI saldo     \x80:..." + amount(a.saldo),
        " Detrazione  \x80:..." + amount(a.detrazioneSpettante),
        rule,
        "     Dati per pagamento in 2 rate",
        "----------------",
        " Prima rata scadenza 30 giugno",
        taxYear,
        " ICI acconto \x80:..." + amount(a.acconto),
        " Detrazione  \x80:..." + detrazioneRata,
        "-----------------",
        " Seconda rata scadenza 20 dicembre",
        taxYear,
        " ICI saldo    \x80:..." + amount(a.saldoRata),
        " Detrazione \x80:..." + detrazioneRata,
    };
}

}  // namespace tributello
