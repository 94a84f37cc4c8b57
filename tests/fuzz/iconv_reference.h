// SPDX-License-Identifier: EUPL-1.2
// The C library's iconv as an independent reference for the Windows-1252 and UTF-8
// conversions of core/cp1252.h.
#pragma once

#include <iconv.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tributello::fuzzing {

// The code points of a UTF-8 text by iconv, or nothing when iconv finds it invalid (a broken,
// overlong or truncated sequence, a surrogate, a code point above U+10FFFF).
inline std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
    static const iconv_t decoder = iconv_open("UTF-32LE", "UTF-8");
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    std::vector<char32_t> out(text.size() + 1);
    char *in = const_cast<char *>(text.data());
    std::size_t inLeft = text.size();
    char *to = reinterpret_cast<char *>(out.data());
    std::size_t toLeft = out.size() * sizeof(char32_t);
    if (iconv(decoder, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    out.resize(out.size() - toLeft / sizeof(char32_t));
    return out;
}

// The UTF-8 of each Windows-1252 byte by iconv. The five bytes that Windows-1252 leaves
// undefined (which iconv refuses) stand for the control character of the same code.
inline const std::array<std::string, 256> &Cp1252Table() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        const iconv_t encoder = iconv_open("UTF-8", "WINDOWS-1252");
        for (int b = 0; b < 256; ++b) {
            char byte = static_cast<char>(b);
            char *in = &byte;
            std::size_t inLeft = 1;
            char out[8];
            char *to = out;
            std::size_t toLeft = sizeof out;
            if (iconv(encoder, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
                t[b] = {static_cast<char>(0xC2), byte};  // U+0080 .. U+009F in UTF-8
            } else {
                t[b].assign(out, to);
            }
        }
        iconv_close(encoder);
        return t;
    }();
    return table;
}

}  // namespace tributello::fuzzing
