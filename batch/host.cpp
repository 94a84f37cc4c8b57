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
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tributello::batch {

Date Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 become year 2025 and month 1. The
    // date is that of the local time zone.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

#ifdef _WIN32

namespace {

std::wstring Utf16(const std::string &text) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // The first call only measures and the second fills. With an explicit length the count
    // includes no terminating null.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(units, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
    return wide;
}

std::string Utf8(const wchar_t *text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The length -1 makes the count include the terminating null, so 1 means empty text and 0 a
    // failed conversion.
    if (bytes <= 1) {
        return {};
    }
    std::string narrow(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), bytes, nullptr, nullptr);
    narrow.pop_back();  // the terminating null
    return narrow;
}

}  // namespace

void UseBinaryStandardStreams() {
    // In text mode the C runtime would write each "\n" as "\r\n" and take a 0x1A byte in the input
    // for its end.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::FILE *OpenForReading(const std::string &name) {
    const std::wstring wide = Utf16(name);
    if (wide.empty()) {
        errno = ENOENT;  // as fopen("") on Linux
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"rb");
}

// CREATE_NEW fails if the name exists, so another file is never overwritten; the attempt number
// then gives the next name, up to 100 of them. The file lies in the target's own directory, so
// PutInPlace can move it without crossing volumes.
std::FILE *CreateBeside(const std::string &target, std::string &temporary) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = target + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(attempt);
        const HANDLE handle = CreateFileW(Utf16(temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            // CreateFileW does not set errno, so the Windows error is translated for callers that
            // read errno.
            errno = GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
            return nullptr;
        }
        // The descriptor takes over the handle, and the stream the descriptor, so closing the
        // stream closes all three.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
        return fd < 0 ? nullptr : _fdopen(fd, "wb");
    }
    errno = EEXIST;
    return nullptr;
}

bool PutInPlace(const std::string &temporary, const std::string &target) {
    if (MoveFileExW(Utf16(temporary).c_str(), Utf16(target).c_str(), MOVEFILE_REPLACE_EXISTING) ==
        0) {
        errno = EACCES;
        return false;
    }
    return true;
}

void RemoveFile(const std::string &name) {
    DeleteFileW(Utf16(name).c_str());
}

std::vector<std::string> Utf8Arguments(int argc, wchar_t **argv) {
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program's name.
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Utf8(argv[i]));
    }
    return arguments;
}

#else

void UseBinaryStandardStreams() {}

std::FILE *OpenForReading(const std::string &name) {
    return std::fopen(name.c_str(), "rb");
}

std::FILE *CreateBeside(const std::string &target, std::string &temporary) {
    std::string pattern = target + ".tmp-XXXXXX";
    // mkstemp replaces the six X in place and creates the file in one step, so pattern then holds
    // the real name. temporary is set only on success.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return nullptr;
    }
    // mkstemp makes the file private; the output gets the permissions of a new file.
    const mode_t mask = umask(0);
    // umask can be read only by setting it, so the old mask is put back at once. With a mask of
    // 022 the file gets 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    temporary = pattern;
    return fdopen(fd, "wb");
}

bool PutInPlace(const std::string &temporary, const std::string &target) {
    // On POSIX systems rename replaces an existing target in one step, provided both names are on
    // the same file system.
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

void RemoveFile(const std::string &name) {
    std::remove(name.c_str());
}

#endif

unsigned CoreCount() {
#ifdef __linux__
    cpu_set_t allowed;
    // Counts the cores this process may run on: one restricted to 2 of 16 gets 2. If the call
    // fails, the general count below is used.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown; callers get at least 1.
    return cores == 0 ? 1 : cores;
}

}  // namespace tributello::batch
