// SPDX-License-Identifier: EUPL-1.2
#include "encoding.h"

#include <cstdint>
#include <cstring>

#include "cp1252.h"

namespace tributello::batch {

const char *EncodingName(Encoding encoding) {
    return encoding == Encoding::kUtf8 ? "UTF-8" : "Windows-1252";
}

std::optional<Encoding> EncodingNamed(std::string_view name) {
    std::string lower;
    for (const char c : name) {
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
        std::memcpy(&word, s.data() + i, 8);
        bits |= word;
    }
    for (; i < s.size(); ++i) {
        bits |= static_cast<unsigned char>(s[i]);
    }
    return (bits & 0x8080808080808080ULL) == 0;
}

std::optional<Encoding> EncodingOfFirstNonAscii(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            char32_t code = 0;
            return DecodeUtf8(bytes, i, code) > 1 ? Encoding::kUtf8 : Encoding::kCp1252;
        }
    }
    return std::nullopt;
}

namespace {

// True when `lead` (beginning with a byte outside ASCII) holds enough to tell UTF-8 from
// Windows-1252: the whole sequence its first byte announces, or a byte that breaks it.
bool TellsEnough(std::string_view lead) {
    const auto first = static_cast<unsigned char>(lead[0]);
    const std::size_t length = (first & 0xE0) == 0xC0   ? 2
                               : (first & 0xF0) == 0xE0 ? 3
                               : (first & 0xF8) == 0xF0 ? 4
                                                        : 1;
    for (std::size_t i = 1; i < lead.size() && i < length; ++i) {
        if ((static_cast<unsigned char>(lead[i]) & 0xC0) != 0x80) {
            return true;
        }
    }
    return lead.size() >= length;
}

}  // namespace

void EncodingWatch::Look(std::string_view bytes, std::size_t offset) {
    if (told_ || offset + bytes.size() <= seen_) {
        return;
    }
    bytes.remove_prefix(seen_ - offset);
    const std::size_t start = seen_;
    seen_ += bytes.size();
    if (lead_.empty()) {
        const std::size_t inWindow = start < kEncodingWindow ? kEncodingWindow - start : 0;
        std::size_t at = 0;
        while (at < bytes.size() && at < inWindow && static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
        }
        if (at == bytes.size() || at == inWindow) {
            if (seen_ >= kEncodingWindow) {
                told_ = Encoding::kUtf8;
            }
            return;
        }
        bytes.remove_prefix(at);
    }
    lead_.append(bytes.substr(0, 4 - lead_.size()));
    if (TellsEnough(lead_)) {
        told_ = EncodingOfFirstNonAscii(lead_);
        lead_.clear();
    }
}

void EncodingWatch::End() {
    if (!told_) {
        told_ = lead_.empty() ? Encoding::kUtf8 : *EncodingOfFirstNonAscii(lead_);
        lead_.clear();
    }
}

std::size_t FirstInvalidByte(std::string_view text, Encoding encoding) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
        } else if (encoding == Encoding::kCp1252) {
            if (IsUndefinedInCp1252(c)) {
                return i;
            }
            ++i;
        } else {
            char32_t code = 0;
            const std::size_t length = DecodeUtf8(text, i, code);
            if (length == 0) {
                return i;
            }
            i += length;
        }
    }
    return std::string_view::npos;
}

bool ValidInEncoding(std::string_view text, Encoding encoding, bool &c1) {
    c1 = false;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        // Eight bytes of ASCII at a time.
        if (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
        } else if (encoding == Encoding::kCp1252) {
            if (IsUndefinedInCp1252(c)) {
                return false;
            }
            ++i;
        } else {
            char32_t code = 0;
            const std::size_t length = DecodeUtf8(text, i, code);
            if (length == 0) {
                return false;
            }
            c1 = c1 || code < 0xA0;
            i += length;
        }
    }
    return true;
}

bool HasControlCharacter(std::string_view text, Encoding encoding) {
    return tributello::HasControlCharacter(text, encoding == Encoding::kUtf8);
}

bool AppendConverted(std::string &out, std::string_view text, Encoding from, Encoding to) {
    if (from == to || IsAscii(text)) {
        out.append(text);
        return true;
    }
    if (from == Encoding::kCp1252) {
        // An undefined byte, carried by a row refused for it, becomes the replacement character.
        for (const char ch : text) {
            const auto b = static_cast<unsigned char>(ch);
            AppendUtf8(out, IsUndefinedInCp1252(b) ? char32_t{0xFFFD} : Cp1252Character(b));
        }
        return true;
    }
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        const int byte = length == 0 ? -1 : Cp1252Byte(code);
        if (byte < 0 || IsUndefinedInCp1252(static_cast<unsigned char>(byte))) {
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
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

}  // namespace tributello::batch
