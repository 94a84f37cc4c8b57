// SPDX-License-Identifier: EUPL-1.2
// Conversion between the program's single-byte Windows-1252 texts and UTF-8, for the front ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tributello {

// Appends the UTF-8 form of a code point below U+10000.
void AppendUtf8(std::string &out, char32_t c);

// The character of a Windows-1252 byte; for the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D), the control character of the same code.
char32_t Cp1252Character(unsigned char byte);
bool IsUndefinedInCp1252(unsigned char byte);
// The Windows-1252 byte of a character (the control characters of the five undefined bytes
// included), or -1 when it has none.
int Cp1252Byte(char32_t c);

// The length of the valid UTF-8 sequence at text[i] (1 to 4), its character in `c`; 0 for an
// invalid one (RFC 3629: a broken or overlong sequence, a surrogate, a code point above
// U+10FFFF), or one cut by the end of `text`.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t &c);

// Every byte becomes its character; the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same code, so that the
// conversion back restores them.
std::string Cp1252ToUtf8(std::string_view text);

// A character that Windows-1252 cannot hold becomes "?". Returns nothing when the text is not
// valid UTF-8 (a broken or overlong sequence, a surrogate, a code point above U+10FFFF).
std::optional<std::string> Utf8ToCp1252(std::string_view text);

// True when the text is valid UTF-8 in the sense above.
bool IsValidUtf8(std::string_view text);

// True when `text` holds a control character: a line break, a tab or any other of U+0000 to
// U+001F, U+007F, and in UTF-8 (`utf8` true) U+0080 to U+009F. In Windows-1252 the bytes 0x80 to
// 0x9F are printable characters or undefined, never control characters.
bool HasControlCharacter(std::string_view text, bool utf8);

}  // namespace tributello
