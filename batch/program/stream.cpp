// SPDX-License-Identifier: EUPL-1.2
#include "stream.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#if defined(_WIN32)
#include <io.h>
#include <pthread.h>
#include <windows.h>
#else
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace tributello::batch {
namespace {

// What stdio gives: `size` bytes, or fewer at the end of the input.
long ReadAsStdio(std::FILE *file, char *into, std::size_t size) {
    const std::size_t got = std::fread(into, 1, size, file);
    if (got == 0 && std::ferror(file)) {
        return -1;
    }
    return static_cast<long>(got);
}

}  // namespace

#if defined(_WIN32)

long ReadAvailable(std::FILE *file, char *into, std::size_t size) {
    const int descriptor = _fileno(file);
    const auto handle = descriptor < 0 ? INVALID_HANDLE_VALUE
                                       : reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) {
        return ReadAsStdio(file, into, size);
    }
    const DWORD type = GetFileType(handle);
    std::size_t got = 0;
    while (got < size) {
        DWORD read = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1 << 30));
        if (!ReadFile(handle, into + got, want, &read, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
                break;  // the writer closed its end: the end of the input
            }
            if (got > 0) {
                break;  // the error comes again with the next read
            }
            errno = error == ERROR_OPERATION_ABORTED ? EINTR : EIO;
            return -1;
        }
        if (read == 0) {
            break;
        }
        got += read;
        if (type == FILE_TYPE_PIPE) {
            DWORD waiting = 0;
            if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) {
                break;
            }
        } else if (type != FILE_TYPE_DISK) {
            break;  // a console gives a line at a time
        }
    }
    return static_cast<long>(got);
}

namespace {
void PrepareInterrupt() {}
void InterruptThread(pthread_t thread) {
    // A synchronous ReadFile of that thread ends with ERROR_OPERATION_ABORTED.
    CancelSynchronousIo(pthread_gethandle(thread));
}
}  // namespace

#else

long ReadAvailable(std::FILE *file, char *into, std::size_t size) {
    const int descriptor = fileno(file);
    if (descriptor < 0) {
        return ReadAsStdio(file, into, size);
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t read = ::read(descriptor, into + got, size - got);
        if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (got > 0) {
                break;
            }
            pollfd wait{descriptor, POLLIN, 0};
            if (poll(&wait, 1, -1) < 0) {
                return -1;  // EINTR: InterruptRead means it
            }
            continue;
        }
        if (read < 0) {
            // EINTR included: InterruptRead means it.
            return got > 0 ? static_cast<long>(got) : -1;
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
        pollfd more{descriptor, POLLIN, 0};
        if (got < size && poll(&more, 1, 0) <= 0) {
            break;  // nothing more at once: the reader has what there is
        }
    }
    return static_cast<long>(got);
}

namespace {
// Only interrupts a blocking read of the reading thread.
void Interrupted(int) {}

void PrepareInterrupt() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        sigaction(SIGURG, nullptr, &current);
        if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) {
            struct sigaction action {};
            action.sa_handler = Interrupted;  // without SA_RESTART: read() gives EINTR
            sigemptyset(&action.sa_mask);
            sigaction(SIGURG, &action, nullptr);
        }
    });
}

void InterruptThread(pthread_t thread) {
    pthread_kill(thread, SIGURG);
}
}  // namespace

#endif

FileInput::FileInput(std::FILE *file) : file_(file) {
    PrepareInterrupt();
}

long FileInput::Read(char *into, std::size_t size) {
    reader_.store(pthread_self(), std::memory_order_relaxed);
    known_.store(true, std::memory_order_release);
    return ReadAvailable(file_, into, size);
}

void FileInput::Interrupt() {
    if (known_.load(std::memory_order_acquire)) {
        InterruptThread(reader_.load(std::memory_order_relaxed));
    }
}

}  // namespace tributello::batch
