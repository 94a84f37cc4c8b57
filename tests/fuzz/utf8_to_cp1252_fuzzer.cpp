// SPDX-License-Identifier: EUPL-1.2
// Utf8ToCp1252 and IsValidUtf8 on any bytes, judged by iconv (iconv_reference.h): a text is
// refused exactly when iconv finds it invalid; otherwise each character becomes its
// Windows-1252 byte, or "?" where Windows-1252 has none.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "cp1252.h"
#include "fuzz_check.h"
#include "iconv_reference.h"

using tributello::fuzzing::Check;

namespace {

// Code point to Windows-1252 byte, from the reference table.
const std::map<std::string, char> &Reverse() {
    static const std::map<std::string, char> reverse = [] {
        std::map<std::string, char> r;
        const auto &table = tributello::fuzzing::Cp1252Table();
        for (int b = 0; b < 256; ++b) {
            r[table[b]] = static_cast<char>(b);
        }
        return r;
    }();
    return reverse;
}

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        s = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
        s = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))};
    } else {
        s = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
             static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::optional<std::string> converted = tributello::Utf8ToCp1252(text);
    const auto reference = tributello::fuzzing::DecodeUtf8(text);
    Check(converted.has_value() == reference.has_value(),
          "Utf8ToCp1252 and iconv disagree on whether the text is valid UTF-8");
    Check(tributello::IsValidUtf8(text) == reference.has_value(),
          "IsValidUtf8 and iconv disagree on whether the text is valid UTF-8");
    if (!reference) {
        return 0;
    }
    std::string expected;
    for (const char32_t c : *reference) {
        const auto found = Reverse().find(Utf8(c));
        expected.push_back(found == Reverse().end() ? '?' : found->second);
    }
    Check(*converted == expected, "a character became another byte than iconv's");
    return 0;
}
