#include "output.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ici.h"

namespace tributello::batch {

void ByteBuffer::Grow(std::size_t most) {
    capacity_ = std::max({size_ + most, 2 * capacity_, std::size_t{1} << 16});
    auto grown = std::make_unique<char[]>(capacity_);
    if (size_ > 0) {
        std::memcpy(grown.get(), data_.get(), size_);
    }
    data_ = std::move(grown);
}

bool NeedsQuotes(std::string_view field, char delimiter) {
    for (const char c : field) {
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
            return true;
        }
    }
    return false;
}

void AppendField(ByteBuffer &out, std::string_view field, char delimiter) {
    out.Room(2 * field.size() + 2);
    if (!NeedsQuotes(field, delimiter)) {
        out.Write(field);
        return;
    }
    out.Put('"');
    for (const char c : field) {
        if (c == '"') {
            out.Put('"');
        }
        out.Put(c);
    }
    out.Put('"');
}

namespace {

// n in decimal at `out`; returns the number of digits.
std::size_t WriteUnsigned(char *out, unsigned long long n) {
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    return count;
}

}  // namespace

std::size_t WriteAmount(char *out, double rounded, std::string_view separator) {
    if (!(std::fabs(rounded) < 1e13)) {
        // Beyond whole cents: the report's own rule, its separator byte replaced.
        char text[kMaxAmountTextSize];
        const std::size_t length = WriteAmountText(text, rounded, '\x01');
        std::size_t n = 0;
        for (std::size_t i = 0; i < length; ++i) {
            if (text[i] == '\x01') {
                std::memcpy(out + n, separator.data(), separator.size());
                n += separator.size();
            } else {
                out[n++] = text[i];
            }
        }
        return n;
    }
    if (rounded == 0) {
        out[0] = '0';
        return 1;
    }
    // `rounded` is the double nearest to k / 100 for an integer k below 10^15 < 2^53, so
    // rounded * 100 lies within k * 2^-52 < 0.25 of k: the nearest integer is k.
    const long long k = std::llrint(rounded * 100.0);
    const unsigned long long cents = static_cast<unsigned long long>(k < 0 ? -k : k);
    std::size_t n = 0;
    if (k < 0) {
        out[n++] = '-';
    }
    n += WriteUnsigned(out + n, cents / 100);
    const unsigned part = static_cast<unsigned>(cents % 100);
    if (part != 0) {
        std::memcpy(out + n, separator.data(), separator.size());
        n += separator.size();
        out[n++] = static_cast<char>('0' + part / 10);
        if (part % 10 != 0) {
            out[n++] = static_cast<char>('0' + part % 10);
        }
    }
    return n;
}

ReportTemplate::ReportTemplate(const Date &date, char separator, Encoding encoding,
                               std::string_view lineEnd) {
    AppendConverted(separator_, std::string_view(&separator, 1), Encoding::kCp1252, encoding);
    // Marks for the five fields, and amounts whose texts are single digits that name them.
    const ReportFields marks{"\x01", "\x02", "\x03", "\x04", "\x05"};
    IciAmounts amounts;
    amounts.saldo = 1;
    amounts.detrazioneSpettante = 2;
    amounts.acconto = 3;
    amounts.saldoRata = 4;
    amounts.detrazioneRata = 5;
    const PaymentReport lines = BuildPaymentReport(marks, amounts, date, separator);
    // Amount lines are those whose text ends in one of the digits above, after "€:...".
    std::string text;
    auto flush = [&](int slot) {
        Piece piece;
        AppendConverted(piece.text, text, Encoding::kCp1252, encoding);
        piece.slot = slot;
        fixedBytes_ += piece.text.size();
        pieces_.push_back(std::move(piece));
        text.clear();
    };
    for (const std::string &line : lines) {
        std::string_view rest = line;
        const bool amount = rest.size() > 6 && rest.substr(rest.size() - 6, 5) == "\x80:...";
        if (amount) {
            const int which = rest.back() - '1';  // 0 saldo ... 4 detrazioneRata
            text.append(rest.substr(0, rest.size() - 1));
            flush(5 + which);
        } else {
            for (const char c : rest) {
                if (c >= '\x01' && c <= '\x05') {
                    flush(c - 1);
                } else {
                    text.push_back(c);
                }
            }
        }
        text.append(lineEnd);
    }
    text.append(lineEnd);
    flush(-1);
}

std::size_t ReportTemplate::MostBytes(const std::string_view (&fields)[5]) const {
    std::size_t most = fixedBytes_ + 6 * kMostAmountBytes;
    for (const std::string_view f : fields) {
        most += f.size();
    }
    return most;
}

void ReportTemplate::Compose(ByteBuffer &out, const std::string_view (&fields)[5],
                             const IciAmounts &a) const {
    out.Room(MostBytes(fields));
    const double amounts[5] = {a.saldo, a.detrazioneSpettante, a.acconto, a.saldoRata,
                               a.detrazioneRata};
    double rounded[5];
    for (int i = 0; i < 5; ++i) {
        rounded[i] = RoundDecimals(amounts[i], 2);
    }
    for (const Piece &piece : pieces_) {
        out.Write(piece.text);
        if (piece.slot >= 5) {
            out.Advance(WriteAmount(out.End(), rounded[piece.slot - 5], separator_));
        } else if (piece.slot >= 0) {
            out.Write(fields[piece.slot]);
        }
    }
}

}  // namespace tributello::batch
