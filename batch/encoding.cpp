// SPDX-License-Identifier: EUPL-1.2
#include "encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "cp1252.h"

namespace tributello::batch {
namespace {

// Code points of the bytes 0x80 to 0x9F of Windows-1252; 0 for the five it leaves undefined.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The range test runs first so that c - 0x80 stays within the 32 entries of kHigh: 0x81 finds a 0
// and is undefined, 0x80 finds 0x20AC and is not.
bool Undefined(unsigned char c) {
    return c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0;
}

// The length of the valid UTF-8 sequence at text[i] (1 to 4), or 0 (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
std::size_t SequenceLength(std::string_view text, std::size_t i, char32_t *code = nullptr) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        if (code) {
            *code = lead;
        }
        return 1;
    }
    std::size_t length = 0;
    // The range allowed for the next continuation byte. Some lead bytes narrow it for the second
    // byte.
    unsigned char low = 0x80, high = 0xBF;
    char32_t c = 0;
    // Leads 0x80 to 0xC1 match no branch and give 0: they are continuation bytes, or could only
    // begin an overlong form of an ASCII character.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        // After 0xE0 a second byte below 0xA0 would encode a value under 0x800, which fits in two
        // bytes; after 0xED one above 0x9F would give a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        // After 0xF0 a second byte below 0x90 would stay under 0x10000, and after 0xF4 one above
        // 0x8F would pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid; the test also keeps the loop
    // below from reading past the view.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if (next < low || next > high) {
            return 0;
        }
        // Only the second byte has a narrowed range, so the full one returns for the rest.
        low = 0x80;
        high = 0xBF;
        // Each continuation byte adds six bits: for E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    if (code) {
        *code = c;
    }
    return length;
}

// The Windows-1252 byte of a code point, or -1.
int Cp1252Byte(char32_t c) {
    // U+0080 to U+009F are left out, because those byte values stand for other characters here:
    // U+20AC is found at index 0 and gives 0x80, while U+0080 gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] != 0 && kHigh[i] == c) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

}  // namespace

const char *EncodingName(Encoding encoding) {
    return encoding == Encoding::kUtf8 ? "UTF-8" : "Windows-1252";
}

std::optional<Encoding> EncodingNamed(std::string_view name) {
    std::string lower;
    for (const char c : name) {
        // Only A to Z are folded, by arithmetic, so the result does not depend on the locale.
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (lower == "utf-8" || lower == "utf8") {
        return Encoding::kUtf8;
    }
    if (lower == "windows-1252" || lower == "cp1252") {
        return Encoding::kCp1252;
    }
    return std::nullopt;
}

bool IsAscii(std::string_view s) {
    // Eight bytes at a time: a byte outside ASCII has its top bit set.
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, since the view may start at an address
        // not aligned for a 64-bit word.
        std::memcpy(&word, s.data() + i, 8);
        bits |= word;
    }
    for (; i < s.size(); ++i) {
        // The last bytes, fewer than eight, fall into the lowest byte of bits, which the mask also
        // tests.
        bits |= static_cast<unsigned char>(s[i]);
    }
    return (bits & 0x8080808080808080ULL) == 0;
}

// Both results are overwritten, whatever they held. Tabs and line breaks count as controls, but
// bytes 0x80 to 0x9F do not. In the subtraction, a borrow can flag a 0x20 only when a lower byte
// of the same word is itself a control, so the answer for the whole text stays right.
void LookAt(std::string_view s, bool &ascii, bool &controls) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    std::uint64_t high = 0, low = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        high |= word;
        // A byte below 0x20 (in a word of ASCII bytes), or DEL (0x7F + 1 sets the top bit).
        low |= ((word - 0x20 * kOnes) | ((word & ~kHighs) + kOnes)) & ~word;
    }
    bool control = false;
    for (; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        high |= c;
        control = control || c < 0x20 || c == 0x7F;
    }
    ascii = (high & kHighs) == 0;
    controls = control || (low & kHighs) != 0;
}

// The first byte outside ASCII decides alone: C3 A8 is a valid sequence and tells UTF-8, a lone E8
// before a letter tells Windows-1252. A sequence cut off by the end of the bytes also reads as
// Windows-1252. Empty or pure ASCII input tells nothing.
std::optional<Encoding> EncodingOfFirstNonAscii(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            return SequenceLength(bytes, i) > 1 ? Encoding::kUtf8 : Encoding::kCp1252;
        }
    }
    return std::nullopt;
}

// Returns a byte offset, not a character index, or npos when the whole text is valid. In UTF-8 the
// index moves by whole sequences, so the offset is that of the sequence's first byte.
std::size_t FirstInvalidByte(std::string_view text, Encoding encoding) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
        } else if (encoding == Encoding::kCp1252) {
            if (Undefined(c)) {
                return i;
            }
            ++i;
        } else {
            const std::size_t length = SequenceLength(text, i);
            if (length == 0) {
                return i;
            }
            i += length;
        }
    }
    return std::string_view::npos;
}

bool HasControlCharacter(std::string_view text, Encoding encoding) {
    // The qualified name is needed: an unqualified lookup would stop at this function's own name
    // in the inner namespace.
    return tributello::HasControlCharacter(text, encoding == Encoding::kUtf8);
}

// Appends to what out already holds. When false is returned, the characters converted before the
// failing one remain in out, so the caller must discard them. Equal encodings are copied without
// validation, and an undefined Windows-1252 byte has only the table's 0 to give, which is why
// ReadColumns calls FirstInvalidByte first.
bool AppendConverted(std::string &out, std::string_view text, Encoding from, Encoding to) {
    if (from == to || IsAscii(text)) {
        out.append(text);
        return true;
    }
    if (from == Encoding::kCp1252) {
        for (const char ch : text) {
            const auto b = static_cast<unsigned char>(ch);
            AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t{b});
        }
        return true;
    }
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = SequenceLength(text, i, &code);
        // Malformed input and a character without a Windows-1252 byte both become -1. Stopping on
        // length 0 also matters because i would otherwise never advance.
        const int byte = length == 0 ? -1 : Cp1252Byte(code);
        if (byte < 0) {
            return false;
        }
        out.push_back(static_cast<char>(byte));
        i += length;
    }
    return true;
}

std::size_t CharacterCount(std::string_view text, Encoding encoding) {
    if (encoding == Encoding::kCp1252) {
        return text.size();
    }
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes have the form 10xxxxxx and are not counted, so C3 A8 adds one. The
        // count is right only for valid UTF-8.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

}  // namespace tributello::batch
