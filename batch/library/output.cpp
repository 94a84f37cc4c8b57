// SPDX-License-Identifier: EUPL-1.2
#include "output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "ici.h"

namespace tributello::batch {

void ByteBuffer::Grow(std::size_t most) {
    capacity_ = Grown(most);
    std::unique_ptr<char[]> grown(new char[capacity_]);  // not zeroed: only what is written is read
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

// Whole cents as the report writes them: euros, then the cents without a trailing zero.
std::size_t WriteCents(char *out, long long k, std::string_view separator) {
    if (k == 0) {
        out[0] = '0';
        return 1;
    }
    const unsigned long long cents = static_cast<unsigned long long>(k < 0 ? -k : k);
    std::size_t n = 0;
    if (k < 0) {
        out[n++] = '-';
    }
    n += WriteDecimalDigits(out + n, cents / 100);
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
    // `rounded` is the double nearest to k / 100 for an integer k below 10^15 < 2^53, so
    // rounded * 100 lies within k * 2^-52 < 0.25 of k: the nearest integer is k.
    return WriteCents(out, rounded == 0 ? 0 : std::llrint(rounded * 100.0), separator);
}

std::size_t WriteRoundedAmount(char *out, double amount, std::string_view separator) {
    if (!(std::fabs(amount) < 9e12)) {
        return WriteAmount(out, RoundDecimals(amount, 2), separator);
    }
    // amount = m * 2^-s with m a 53-bit integer; RoundDecimals takes x = amount * 100 (exact in
    // the wide format: 60 bits), x + 0.5 (exact as long as s < 64) and its floor z, then writes
    // z / 100, whose text is z's euros and cents. The same z from integers:
    std::uint64_t bits;
    std::memcpy(&bits, &amount, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int s = 1075 - field;  // the weight of m's last bit is 2^-s
    if (field == 0) {
        s = 1074;  // subnormal
    } else {
        m |= std::uint64_t{1} << 52;
    }
    long long z = 0;
    if (s <= 0) {
        z = static_cast<long long>(m * 100) << -s;  // a whole number already (below 9e14)
        z = negative ? -z : z;
    } else if (s < 64) {
        const std::uint64_t x = m * 100;  // below 2^60
        const std::uint64_t half = std::uint64_t{1} << (s - 1);
        const std::uint64_t sum = x + half;
        std::uint64_t q = sum >> s;
        if (negative) {
            // floor(-X + 0.5) = -ceil(X - 0.5): one less than floor(X + 0.5) when X + 0.5 is a
            // whole number.
            if ((sum & ((std::uint64_t{1} << s) - 1)) == 0 && q > 0) {
                --q;
            }
            z = -static_cast<long long>(q);
        } else {
            z = static_cast<long long>(q);
        }
    }
    // s >= 64: |x| < 2^60 * 2^-64 < 1/2, and floor(x + 0.5) is 0.
    return WriteCents(out, z, separator);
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
    // Amount lines are those whose text ends in one of the digits above, after "€:..." ("\x80",
    // the euro sign in Windows-1252).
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
    for (const Piece &piece : pieces_) {
        out.Write(piece.text);
        if (piece.slot >= 5) {
            out.Advance(WriteRoundedAmount(out.End(), amounts[piece.slot - 5], separator_));
        } else if (piece.slot >= 0) {
            out.Write(fields[piece.slot]);
        }
    }
}

}  // namespace tributello::batch
