// SPDX-License-Identifier: EUPL-1.2
#include "host.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace tributello::batch {

Date Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The Windows function takes its two arguments in the opposite order to `localtime_r`.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // `tm` counts years from 1900 and months from 0: 124, 0, 5 becomes 2024, 1, 5.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

#ifdef _WIN32

std::wstring Utf16(const std::string &text) {
    // The conversion call fails on a length of zero, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // The first call only measures, the second fills. The length is passed explicitly, so no
    // terminating null is counted.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(units, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
    return wide;
}

namespace {

std::string Utf8(const wchar_t *text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // With -1 as length the count includes the terminating null: "ab" gives 3 and an empty string
    // 1, while 0 means the conversion failed.
    if (bytes <= 1) {
        return {};
    }
    std::string narrow(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), bytes, nullptr, nullptr);
    narrow.pop_back();  // the terminating null
    return narrow;
}

}  // namespace

bool OpenClosedStandardStreams() {
    const struct {
        DWORD id;
        std::FILE *stream;
        const char *mode;
    } streams[] = {{STD_INPUT_HANDLE, stdin, "rb"},
                   {STD_OUTPUT_HANDLE, stdout, "wb"},
                   {STD_ERROR_HANDLE, stderr, "wb"}};
    bool open = true;
    for (const auto &[id, stream, mode] : streams) {
        const HANDLE handle = GetStdHandle(id);
        if (_fileno(stream) < 0 || handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            // `freopen` stands before `open` in the condition, so the remaining streams are still
            // tried after one has failed.
            open = std::freopen("NUL", mode, stream) != nullptr && open;
        }
    }
    return open;
}

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::FILE *OpenForReading(const std::string &name) {
    const std::wstring wide = Utf16(name);
    if (wide.empty()) {
        // The caller reads `errno` after a null result, and nothing has set it on this path.
        errno = ENOENT;  // as fopen("") on Linux
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"rb");
}

std::vector<std::string> Utf8Arguments(int argc, wchar_t **argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Utf8(argv[i]));
    }
    return arguments;
}

#else

bool OpenClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // The lowest free number is this one: the ones below are open by now.
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF &&
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) {
            return false;
        }
    }
    return true;
}

void UseBinaryStandardStreams() {}

std::FILE *OpenForReading(const std::string &name) {
    return std::fopen(name.c_str(), "rb");
}

#endif

unsigned CoreCount() {
#ifdef __linux__
    // The affinity mask counts the cores this process may run on, which can be fewer than the
    // machine has. When the call fails, the general count below is used.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    // `hardware_concurrency` may return 0 when the number is unknown.
    return cores == 0 ? 1 : cores;
}

}  // namespace tributello::batch
