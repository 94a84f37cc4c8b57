// The batch tool's output: CSV fields and amounts gathered in a block that is written out in
// large pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report.h"

namespace tributello::batch {

// The bytes that make a field need quotes: the delimiter, a quote and the line breaks.
class QuoteTable {
public:
    explicit QuoteTable(char delimiter) {
        for (const char c : {delimiter, '"', '\n', '\r'}) {
            needs_[static_cast<unsigned char>(c)] = true;
        }
    }
    bool NeedsQuotes(std::string_view field) const {
        for (const char c : field) {
            if (needs_[static_cast<unsigned char>(c)]) {
                return true;
            }
        }
        return false;
    }

private:
    std::array<bool, 256> needs_{};
};

// The output, gathered in a block that is written out in large pieces. Before each piece the
// caller reserves the most it can take (Reserve), then writes without further checks.
class Output {
public:
    Output(std::FILE *file, char delimiter, char separator)
        : file_(file),
          quotes_(delimiter),
          delimiter_(delimiter),
          separator_(separator),
          plainAmounts_(static_cast<unsigned char>(separator) < 0x80 &&
                        !quotes_.NeedsQuotes({&separator_, 1})) {}

    // Makes room for `most` more bytes, writing out what is gathered when the block is full.
    // False when writing fails.
    bool Reserve(std::size_t most);
    // Writes out what is gathered. False when writing fails.
    bool Flush();

    void Put(char c) { data_[size_++] = c; }
    void Delimiter() { Put(delimiter_); }
    void Write(std::string_view text) {
        std::memcpy(data_.get() + size_, text.data(), text.size());
        size_ += text.size();
    }
    // A field, in quotes (inner quotes doubled) when it holds the delimiter, a quote or a line
    // break: at most 2 * size + 2 bytes.
    void Field(std::string_view field) {
        if (!quotes_.NeedsQuotes(field)) {
            Write(field);
            return;
        }
        Put('"');
        for (const char c : field) {
            if (c == '"') {
                Put('"');
            }
            Put(c);
        }
        Put('"');
    }
    // An amount as the report writes it (RoundDecimals to cents, then AmountText), in UTF-8:
    // at most kMostAmountBytes.
    void Amount(double amount);
    // Every separator as three UTF-8 bytes, doubled by quoting: a generous bound.
    static constexpr std::size_t kMostAmountBytes = 6 * kMaxAmountTextSize + 2;

private:
    std::FILE *file_;
    QuoteTable quotes_;
    char delimiter_;
    char separator_;
    bool plainAmounts_;
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The most that the input columns of a record take in the output, quoted and delimited.
std::size_t MostFieldBytes(const std::vector<std::string> &fields);

}  // namespace tributello::batch
