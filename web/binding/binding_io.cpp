// SPDX-License-Identifier: EUPL-1.2
#include "binding_io.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>

// The host's side, reached through the module object. (JavaScript: not for clang-format.)
// clang-format off
EM_JS(int, host_open, (const char *name), {
    const code = Module.host.open(UTF8ToString(name));
    return code === "" ? 0 : code === "ENOENT" ? 1 : code === "EACCES" ? 2 : code === "EISDIR" ? 3 : 4;
});
// The subarray is a view, not a copy, so what the host writes lands directly in the caller's
// buffer.
EM_JS(int, host_read, (char *bytes, int size), {
    return Module.host.read(HEAPU8.subarray(bytes, bytes + size));
});
// clang-format on

namespace tributello::web {

// The cases must match the numbers host_open gives: "EACCES" comes back as 2 and leaves as EACCES,
// while a code it does not list becomes 4, hence EIO.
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

// The cap keeps the size within a signed int; a larger request just gets a shorter read.
long HostInput::Read(char *into, std::size_t size) {
    const int got = host_read(into, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
    if (got < 0) {
        errno = EIO;
    }
    // Zero, the end of the input, leaves errno untouched.
    return got;
}

}  // namespace tributello::web
