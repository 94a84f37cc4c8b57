// SPDX-License-Identifier: EUPL-1.2
// The batch tool's output: bytes gathered in a buffer, CSV fields quoted where they must be,
// amounts written as the report writes them, and the payment report composed from its fixed texts
// made once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "encoding.h"
#include "report.h"

namespace tributello::batch {

// A growing block of bytes. Before each piece the caller makes room for the most it can take
// (Room), then writes without further checks.
class ByteBuffer {
public:
    void Room(std::size_t most) {
        if (size_ + most > capacity_) {
            Grow(most);
        }
    }
    void Put(char c) { data_[size_++] = c; }
    void Write(std::string_view text) {
        if (!text.empty()) {
            std::memcpy(data_.get() + size_, text.data(), text.size());
            size_ += text.size();
        }
    }
    char *End() { return data_.get() + size_; }
    void Advance(std::size_t n) { size_ += n; }
    void Clear() { size_ = 0; }
    std::string_view View() const { return {data_.get(), size_}; }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }
    // The capacity after Room(most).
    std::size_t CapacityFor(std::size_t most) const {
        return size_ + most > capacity_ ? Grown(most) : capacity_;
    }

private:
    void Grow(std::size_t most);
    std::size_t Grown(std::size_t most) const {
        return std::max({size_ + most, 2 * capacity_, std::size_t{1} << 16});
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Appends a CSV field: in quotes, inner quotes doubled, when it holds the delimiter, a quote or a
// line break. At most 2 * size + 2 bytes.
void AppendField(ByteBuffer &out, std::string_view field, char delimiter);
bool NeedsQuotes(std::string_view field, char delimiter);

// Writes, at `out`, the text that AmountText gives for a value that RoundDecimals returned,
// with `separator` (the separator's bytes in the output's encoding): whole cents from integer
// arithmetic below 10^13, where the text is exactly euros and cents, AmountText itself above.
// Returns the length; at most kMostAmountBytes.
std::size_t WriteAmount(char *out, double rounded, std::string_view separator);
inline constexpr std::size_t kMostAmountBytes = 2 * kMaxAmountTextSize;

// Writes, at `out`, AmountText(RoundDecimals(amount, 2)) with `separator`: below 9 * 10^12 the
// whole cents floor(amount * 100 + 0.5) come from the double's own bits, exactly as
// RoundDecimals finds them before it divides, and are written as euros and cents; above, the two
// functions themselves. Returns the length; at most kMostAmountBytes.
std::size_t WriteRoundedAmount(char *out, double amount, std::string_view separator);

// The payment report of one row, composed from the 23 lines of BuildPaymentReport made once with
// marks in place of the fields and amounts, in the output's encoding and with its line end, the
// report followed by an empty line. Byte for byte what BuildPaymentReport gives, converted.
class ReportTemplate {
public:
    ReportTemplate(const Date &date, char separator, Encoding encoding, std::string_view lineEnd);

    // The texts in the output's encoding: nome, cognome, codice fiscale, aliquota, rendita.
    void Compose(ByteBuffer &out, const std::string_view (&fields)[5],
                 const IciAmounts &amounts) const;
    std::size_t MostBytes(const std::string_view (&fields)[5]) const;

private:
    struct Piece {
        std::string text;  // fixed text before the slot
        int slot;          // 0-4 a field, 5-9 an amount, -1 none (the end)
    };
    std::vector<Piece> pieces_;
    std::string separator_;
    std::size_t fixedBytes_ = 0;
};

}  // namespace tributello::batch
