// SPDX-License-Identifier: EUPL-1.2
#include "binding_io.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "cp1252.h"

// The host's side, reached through the module object. (JavaScript: not for clang-format.)
// clang-format off
EM_JS(int, host_open, (const char *name), {
    const code = Module.host.open(UTF8ToString(name));
    return code === "" ? 0 : code === "ENOENT" ? 1 : code === "EACCES" ? 2 : code === "EISDIR" ? 3 : 4;
});
EM_JS(int, host_read, (char *bytes, int size), {
    return Module.host.read(HEAPU8.subarray(bytes, bytes + size));
});
EM_JS(void, host_rewind, (), { Module.host.rewind(); });
EM_JS(void, host_write, (int stream, const char *bytes, int size), {
    Module.host.write(stream, HEAPU8.subarray(bytes, bytes + size));
});
// clang-format on

namespace tributello::web {
namespace {

constexpr std::size_t kChunk = 1 << 16;

ssize_t ReadPlain(void *, char *buffer, size_t size) {
    return host_read(buffer, static_cast<int>(size));
}

// Each Windows-1252 byte becomes at most three bytes of UTF-8.
ssize_t ReadCp1252(void *, char *buffer, size_t size) {
    static std::vector<char> raw(kChunk);
    const std::size_t want = std::min(size / 3, raw.size());
    if (want == 0) {
        return 0;
    }
    const int got = host_read(raw.data(), static_cast<int>(want));
    if (got <= 0) {
        return got;
    }
    const std::string utf8 = Cp1252ToUtf8({raw.data(), static_cast<std::size_t>(got)});
    std::memcpy(buffer, utf8.data(), utf8.size());
    return static_cast<ssize_t>(utf8.size());
}

ssize_t WriteTo(void *cookie, const char *bytes, size_t size) {
    host_write(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)), bytes,
               static_cast<int>(size));
    return static_cast<ssize_t>(size);
}

bool UndefinedInCp1252(unsigned char c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// A UTF-8 check that goes on across blocks: how many continuation bytes are still due, and the
// range the next one must lie in (narrower after E0, ED, F0 and F4: no overlong forms, no
// surrogates, nothing above U+10FFFF).
struct Utf8State {
    int due = 0;
    unsigned char low = 0x80, high = 0xBF;

    // False when `c` cannot come next.
    bool Take(unsigned char c) {
        if (due > 0) {
            if (c < low || c > high) {
                return false;
            }
            --due;
            low = 0x80;
            high = 0xBF;
            return true;
        }
        if (c < 0x80) {
            return true;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            due = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            due = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            due = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        return true;
    }
};

bool HasZeroOrHighByte(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    return ((word - kOnes) & ~word & kHighs) != 0 || (word & kHighs) != 0;
}

constexpr long kNowhere = -1;

// The byte at `offset`, and its line and column (in characters, UTF-8 or single bytes), counted
// from 1.
void Locate(long offset, bool utf8, Encoding &where) {
    RewindInput();
    std::vector<char> block(kChunk);
    long line = 1, column = 0, at = 0;
    for (int got; at <= offset && (got = host_read(block.data(), kChunk)) > 0;) {
        for (int i = 0; i < got && at <= offset; ++i, ++at) {
            const auto c = static_cast<unsigned char>(block[i]);
            where.byte = c;
            if (c == '\n') {
                ++line;
                column = 0;
            } else if (!utf8 || (c & 0xC0) != 0x80 || at == offset) {
                ++column;
            }
        }
    }
    where.line = line;
    where.column = column;
}

}  // namespace

int OpenInput(const std::string &name) {
    switch (host_open(name.c_str())) {
        case 0:
            return 0;
        case 1:
            return ENOENT;
        case 2:
            return EACCES;
        case 3:
            return EISDIR;
        default:
            return EIO;
    }
}

void RewindInput() {
    host_rewind();
}

std::FILE *InputFile(bool fromCp1252) {
    cookie_io_functions_t io{};
    io.read = fromCp1252 ? ReadCp1252 : ReadPlain;
    return fopencookie(nullptr, "r", io);
}

std::FILE *OutputFile(int stream) {
    cookie_io_functions_t io{};
    io.write = WriteTo;
    std::FILE *file =
        fopencookie(reinterpret_cast<void *>(static_cast<std::intptr_t>(stream)), "w", io);
    if (file != nullptr) {
        std::setvbuf(file, nullptr, _IOFBF, kChunk);  // a refused row is one of many
    }
    return file;
}

Encoding DetectEncoding() {
    std::vector<char> block(kChunk);
    Utf8State state;
    long at = 0;
    long firstNul = kNowhere, firstBadUtf8 = kNowhere, firstUndefined = kNowhere;
    long sequenceStart = 0;  // of the UTF-8 sequence under way
    bool multibyte = false;  // a whole UTF-8 sequence of two or more bytes was seen
    bool bom = false;
    for (int got; (got = host_read(block.data(), kChunk)) > 0;) {
        if (at == 0 && got >= 3 && std::memcmp(block.data(), "\xEF\xBB\xBF", 3) == 0) {
            bom = true;
        }
        int i = 0;
        while (i < got) {
            // Plain ASCII without NULs, eight bytes at a time.
            if (state.due == 0 && i + 8 <= got) {
                std::uint64_t word;
                std::memcpy(&word, block.data() + i, 8);
                if (!HasZeroOrHighByte(word)) {
                    i += 8;
                    continue;
                }
            }
            const auto c = static_cast<unsigned char>(block[i]);
            const long offset = at + i;
            if (c == 0 && firstNul == kNowhere) {
                firstNul = offset;
            }
            if (UndefinedInCp1252(c) && firstUndefined == kNowhere) {
                firstUndefined = offset;
            }
            if (firstBadUtf8 == kNowhere) {
                const bool continuing = state.due > 0;
                if (!state.Take(c)) {
                    // A broken sequence is shown where it begins.
                    firstBadUtf8 = continuing ? sequenceStart : offset;
                } else if (!continuing && state.due > 0) {
                    sequenceStart = offset;
                } else if (continuing && state.due == 0) {
                    multibyte = true;
                }
            }
            ++i;
        }
        at += got;
    }
    if (firstBadUtf8 == kNowhere && state.due > 0) {
        firstBadUtf8 = sequenceStart;  // the text ends inside a sequence
    }

    Encoding result;
    long bad = kNowhere;
    bool asUtf8 = true;
    if (firstNul != kNowhere) {
        bad = firstNul;
        result.problem = Encoding::kNul;
        asUtf8 = firstBadUtf8 == kNowhere || firstBadUtf8 > firstNul;
    } else if (firstBadUtf8 == kNowhere) {
        result.kind = Encoding::kUtf8;
    } else if (bom || multibyte) {
        // UTF-8 with a broken sequence: read as Windows-1252 it would be garbled throughout.
        bad = firstBadUtf8;
        result.problem = Encoding::kBadUtf8;
    } else if (firstUndefined == kNowhere) {
        result.kind = Encoding::kCp1252;
    } else {
        bad = firstUndefined;
        result.problem = Encoding::kNotCp1252;
        asUtf8 = false;
    }
    if (bad != kNowhere) {
        result.kind = Encoding::kBroken;
        Locate(bad, asUtf8, result);
    }
    RewindInput();
    return result;
}

}  // namespace tributello::web
