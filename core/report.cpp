#include "report.h"

#include <cmath>
#include <cstdint>

#include "number.h"

namespace tributello {
namespace {

// Digits of the first scaling, and of the text.
constexpr int kScaledDigits = 18;
constexpr int kSignificantDigits = 15;
constexpr std::uint64_t kTenTo15 = 1'000'000'000'000'000ULL;
constexpr Wide kTenTo18 = 1e18L;

// floor(e * log10(2)) + 1 in fixed point: 19728 / 65536 = 0.301025..., a first count of the
// digits before the decimal point of a value in [2^e, 2^(e+1)).
int FirstDigitCount(int binaryExponent) {
    return ((binaryExponent * 19728) >> 16) + 1;
}

std::string Digits(std::uint64_t n) {
    char buffer[20];
    int length = 0;
    do {
        buffer[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    std::string text;
    text.reserve(length);
    while (length > 0) {
        text.push_back(buffer[--length]);
    }
    return text;
}

std::string TwoDigits(int n) {
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::string AmountText(double value, char separator) {
    if (value == 0) {
        return "0";
    }
    const double magnitude = std::fabs(value);
    int exponent = 0;
    std::frexp(magnitude, &exponent);  // magnitude = f * 2^exponent, 0.5 <= f < 1
    int k = FirstDigitCount(exponent - 1);

    Wide scaled = std::nearbyint(ScalePowerOfTen(magnitude, kScaledDigits - k));
    if (scaled >= kTenTo18) {
        scaled = std::nearbyint(scaled / 10);
        ++k;
    }
    const auto digits18 = static_cast<std::uint64_t>(scaled);

    // Round to 15 significant digits on the 16th alone; the 17th and 18th are not consulted.
    std::uint64_t top = digits18 / 1000;
    if ((digits18 / 100) % 10 >= 5) {
        ++top;
        if (top == kTenTo15) {
            top = 1;
            ++k;
        }
    }
    while (top % 10 == 0) {
        top /= 10;
    }
    const std::string d = Digits(top);

    std::string text;
    text.reserve(24);
    if (value < 0) {
        text.push_back('-');
    }
    if (k > kSignificantDigits) {
        text.push_back(d[0]);
        if (d.size() > 1) {
            text.push_back(separator);
            text.append(d, 1);
        }
        text.push_back('E');
        text.append(std::to_string(k - 1));
    } else if (k >= 1) {
        const std::size_t whole = static_cast<std::size_t>(k);
        if (d.size() <= whole) {
            text.append(d);
            text.append(whole - d.size(), '0');
        } else {
            text.append(d, 0, whole);
            text.push_back(separator);
            text.append(d, whole);
        }
    } else {
        text.push_back('0');
        text.push_back(separator);
        text.append(static_cast<std::size_t>(-k), '0');
        text.append(d);
    }
    return text;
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
