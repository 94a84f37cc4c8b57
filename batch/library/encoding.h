// SPDX-License-Identifier: EUPL-1.2
// The text encodings of a list: UTF-8 (with or without a byte-order mark) and Windows-1252, what
// Excel writes on Italian Windows as "CSV (delimitato dal separatore di elenco)". How a list's
// encoding is told, the checks of a field's bytes, and the conversion between the two.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tributello::batch {

enum class Encoding { kUtf8, kCp1252 };

// "UTF-8" or "Windows-1252".
const char *EncodingName(Encoding encoding);
// "utf-8" / "utf8" and "windows-1252" / "cp1252", in any case; nothing for another name.
std::optional<Encoding> EncodingNamed(std::string_view name);

// The encoding that the first byte outside ASCII in `bytes` tells: UTF-8 when a valid sequence of
// several bytes begins there, Windows-1252 otherwise; nothing when every byte is ASCII.
std::optional<Encoding> EncodingOfFirstNonAscii(std::string_view bytes);

// The bytes after a list's header within which its first byte outside ASCII tells its encoding.
inline constexpr std::size_t kEncodingWindow = 2 << 20;

// Tells a list's encoding from the bytes after its header, given in order as they come: the
// first byte outside ASCII within kEncodingWindow, as EncodingOfFirstNonAscii tells it (with the
// bytes of its character, even past the window); UTF-8 where there is none.
class EncodingWatch {
public:
    // Looks at `bytes`, which stand `offset` bytes after the header; those it saw already are
    // passed over, and none may be left out before them.
    void Look(std::string_view bytes, std::size_t offset);
    // The input ended: UTF-8, unless a byte outside ASCII cut short at the end tells otherwise.
    void End();
    std::optional<Encoding> Told() const { return told_; }

private:
    std::size_t seen_ = 0;
    std::string lead_;  // the start of the first character outside ASCII, while it is cut short
    std::optional<Encoding> told_;
};

bool IsAscii(std::string_view text);

// The offset of the first byte of `text` that breaks `encoding` (the start of an invalid UTF-8
// sequence, or one of the five bytes Windows-1252 leaves undefined: 0x81, 0x8D, 0x8F, 0x90,
// 0x9D); npos when there is none.
std::size_t FirstInvalidByte(std::string_view text, Encoding encoding);

// One look at the bytes of a whole record outside ASCII, instead of one a field: true when none
// breaks `encoding` (FirstInvalidByte finds nothing in any of its fields), with `c1` telling
// whether some is, in UTF-8, one of the control characters U+0080 to U+009F.
bool ValidInEncoding(std::string_view text, Encoding encoding, bool &c1);

// True when `text` (valid in `encoding`) holds a control character: a line break, a tab or any
// other of U+0000 to U+001F, U+007F, and in UTF-8 U+0080 to U+009F.
bool HasControlCharacter(std::string_view text, Encoding encoding);

// Appends `text` (valid in `from`) to `out` in `to`. False, with `out` partly written, when a
// character has no place in Windows-1252.
bool AppendConverted(std::string &out, std::string_view text, Encoding from, Encoding to);

// The number of characters in `text`, valid in `encoding`.
std::size_t CharacterCount(std::string_view text, Encoding encoding);

}  // namespace tributello::batch
