// SPDX-License-Identifier: EUPL-1.2
#include "binding_io.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdint>

// The host's side, reached through the module object. (JavaScript: not for clang-format.)
// clang-format off
EM_JS(int, host_open, (const char *name), {
    const code = Module.host.open(UTF8ToString(name));
    return code === "" ? 0 : code === "ENOENT" ? 1 : code === "EACCES" ? 2 : code === "EISDIR" ? 3 : 4;
});
EM_JS(int, host_read, (char *bytes, int size), {
    return Module.host.read(HEAPU8.subarray(bytes, bytes + size));
});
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

ssize_t WriteTo(void *cookie, const char *bytes, size_t size) {
    host_write(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)), bytes,
               static_cast<int>(size));
    return static_cast<ssize_t>(size);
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

std::FILE *InputFile() {
    cookie_io_functions_t io{};
    io.read = ReadPlain;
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

}  // namespace tributello::web
