// SPDX-License-Identifier: EUPL-1.2
#include "cp1252.h"

#include <array>
#include <cstdint>

namespace tributello {
namespace {

// Code points of the bytes 0x80 to 0x9F, the five undefined ones as the control characters of
// their own code; every other byte is its own code point.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t Cp1252Character(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t{byte};
}

// The table maps the undefined bytes, and no others, to their own code: 0x81 gives U+0081, while
// 0x80 gives U+20AC.
bool IsUndefinedInCp1252(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] == byte;
}

int Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    // Characters from U+0080 to U+009F get here too, as the shortcut above leaves them out. U+0081
    // is found at index 1 and gives 0x81; U+0080 is not in the table and gives -1.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// The caller must keep i below text.size(), since the lead byte is read unchecked. `c` may hold a
// partial value when 0 is returned.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t &c) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The smallest code point that needs this length; a lower result is an overlong form. C0 80,
    // for instance, decodes to 0, below 0x80, and is refused.
    char32_t minimum = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a sequence.
        return 0;
    }
    // This must precede the loop, which reads up to text[i + length - 1].
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits. For E2 82 AC, `c` goes from 0x2 to 0x82 and then
        // to 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void AppendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Three bytes are the longest form written, with room for 16 bits: U+20AC becomes E2 82
        // AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    // The extra quarter is only an estimate, and the string grows when it is too small: the byte
    // 0x80 alone becomes three bytes.
    out.reserve(text.size() + text.size() / 4);
    for (const char ch : text) {
        AppendUtf8(out, Cp1252Character(static_cast<unsigned char>(ch)));
    }
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(text, i, c);
        // One invalid sequence refuses the whole text, and the part already converted is dropped.
        if (length == 0) {
            return std::nullopt;
        }
        const int byte = Cp1252Byte(c);
        // The replacement is one "?" for each character, not for each byte, so a four-byte
        // sequence shrinks to one.
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
        i += length;
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    char32_t c = 0;
    for (std::size_t i = 0, length; i < text.size(); i += length) {
        // ASCII bytes skip the decoder. The zero length is tested before the loop's increment,
        // which would otherwise never advance.
        length = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : DecodeUtf8(text, i, c);
        if (length == 0) {
            return false;
        }
    }
    return true;
}

bool HasControlCharacter(std::string_view text, bool utf8) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Testing single bytes is enough in UTF-8 too, because the bytes of a longer sequence are
        // all 0x80 or above.
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
        // In UTF-8, U+0080 to U+009F are C2 80 to C2 9F.
        if (utf8 && c == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // C2 85 ends here, while C2 A0, the no-break space, does not. In valid UTF-8 the byte
            // C2 only ever starts a sequence, so the pair cannot straddle two characters.
            return true;
        }
    }
    return false;
}

}  // namespace tributello
