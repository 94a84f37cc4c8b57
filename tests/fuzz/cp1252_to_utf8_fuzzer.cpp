// SPDX-License-Identifier: EUPL-1.2
// Cp1252ToUtf8 on any bytes, judged by iconv (iconv_reference.h): each byte becomes iconv's UTF-8
// of it (the five undefined bytes their control characters), the result is valid UTF-8, and
// Utf8ToCp1252 brings the bytes back unchanged.
#include <cstdint>
#include <string>

#include "cp1252.h"
#include "fuzz_check.h"
#include "iconv_reference.h"

using tributello::fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::string utf8 = tributello::Cp1252ToUtf8(bytes);
    std::string expected;
    for (const char c : bytes) {
        expected += tributello::fuzzing::Cp1252Table()[static_cast<unsigned char>(c)];
    }
    Check(utf8 == expected, "a byte became other UTF-8 than iconv's");
    Check(tributello::IsValidUtf8(utf8), "the UTF-8 written is not valid");
    Check(tributello::Utf8ToCp1252(utf8) == bytes, "the bytes do not come back from their UTF-8");
    return 0;
}
