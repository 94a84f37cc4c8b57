// SPDX-License-Identifier: EUPL-1.2
#include "target.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host.h"
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace tributello::batch {
namespace {

// The temporary files to remove when a signal ends the program: a fixed table, so that the
// handler needs neither memory nor locks. A slot's path is written before it is armed.
#ifdef _WIN32
using PathChar = wchar_t;
constexpr std::size_t kMaxPath = 32768;
#else
using PathChar = char;
constexpr std::size_t kMaxPath = PATH_MAX;
#endif
struct PendingRemoval {
    PathChar path[kMaxPath];
    std::atomic<bool> armed{false};
};
PendingRemoval pendingRemovals[2];
static_assert(std::atomic<bool>::is_always_lock_free);

void RemovePendingFiles() {
    for (PendingRemoval &pending : pendingRemovals) {
        if (pending.armed.load()) {
#ifdef _WIN32
            DeleteFileW(pending.path);
#else
            unlink(pending.path);
#endif
        }
    }
}

#ifdef _WIN32

BOOL WINAPI RemoveOnConsoleEvent(DWORD) {
    RemovePendingFiles();
    return FALSE;  // and on to the default handler, which ends the program
}

void RemoveOnSignals() {
    static const bool installed = SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE) != 0;
    (void)installed;
}

#else

void RemoveAndRaise(int signal) {
    RemovePendingFiles();
    // The handler was reset to the default on entry: the program ends by the signal itself, so
    // that its exit status tells which.
    raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveOnSignals() {
    static const bool installed = [] {
        for (const int signal : kEndingSignals) {
            struct sigaction action {};
            if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
                continue;  // ignored by whoever started the program (nohup): left so
            }
            action = {};
            action.sa_handler = RemoveAndRaise;
            action.sa_flags = SA_RESETHAND;
            sigfillset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

#endif

// Puts `path` in a free slot of the table; -1 when none is free or the path does not fit.
template <typename Text>
int Arm(const Text &path) {
    RemoveOnSignals();
    for (int slot = 0; slot < 2; ++slot) {
        PendingRemoval &pending = pendingRemovals[slot];
        if (!pending.armed.load() && path.size() < kMaxPath) {
            std::copy(path.begin(), path.end(), pending.path);
            pending.path[path.size()] = 0;
            pending.armed.store(true);
            return slot;
        }
    }
    return -1;
}

void Disarm(int &slot) {
    if (slot >= 0) {
        pendingRemovals[slot].armed.store(false);
        slot = -1;
    }
}

void Report(std::FILE *errors, const std::string &name, const std::string &what) {
    std::fprintf(errors, "tributello-batch: %s: %s\n", name.c_str(), what.c_str());
}

constexpr const char *kReadOnly = "il file \u00E8 di sola lettura: non viene sostituito";

#ifndef _WIN32

std::string Folder(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The path that `name` finally stands for past symbolic links, as a shell's ">" follows them: a
// link to no file stands for the file it names. Empty, with errno set, on a loop of links.
std::string PastLinks(const std::string &name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t size = readlink(path.c_str(), link.data(), link.size());
        if (size < 0) {
            return path;
        }
        link.resize(static_cast<std::size_t>(size));
        std::string next = link.front() == '/' ? link : Folder(path) + "/" + link;
        struct stat through {};
        if (lstat(next.c_str(), &status) != 0 && stat(path.c_str(), &through) == 0) {
            return path;  // a link of /proc (/dev/stdout's): it names no path, yet it opens
        }
        path = std::move(next);
    }
    errno = ELOOP;
    return {};
}

bool SameFile(const struct stat &a, int fd) {
    struct stat b {};
    return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies the bytes of the file `from` over those of the file `to`. False with errno set.
bool CopyBytes(const std::string &from, const std::string &to) {
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int target =
        source < 0 ? -1 : open(to.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    bool copied = source >= 0 && target >= 0;
    char block[1 << 16];
    for (ssize_t size; copied && (size = read(source, block, sizeof block)) != 0;) {
        copied = size > 0 && write(target, block, static_cast<std::size_t>(size)) == size;
    }
    const int error = errno;
    if (source >= 0) {
        close(source);
    }
    if (target >= 0 && close(target) != 0) {
        return false;
    }
    errno = error;
    return copied;
}

// Copies the file `from` over the file `to`, in place, the signals that end the program held
// back meanwhile, so that `to` is never left half written. False with errno set.
bool CopyInto(const std::string &from, const std::string &to) {
    sigset_t held, previous;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) {
        sigaddset(&held, signal);
    }
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    const bool copied = CopyBytes(from, to);
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return copied;
}

std::string IdentityOf(const struct stat &status) {
    return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

#endif

}  // namespace

OutputTarget::~OutputTarget() {
    Discard();
}

bool OutputTarget::SameFileAs(const OutputTarget &other) const {
    return !identity_.empty() && identity_ == other.identity_;
}

bool OutputTarget::IsStandardOutput() const {
    return standardOutput_;
}

bool OutputTarget::Close(std::FILE *errors) {
    if (file_ == nullptr) {
        return true;
    }
    const bool known = std::ferror(file_) != 0;
    const bool written =
        standardOutput_ ? std::fflush(file_) == 0 && !known : std::fclose(file_) == 0 && !known;
    file_ = nullptr;
    if (!written && !known) {
        Report(errors, name_, std::string("errore di scrittura: ") + std::strerror(errno));
    }
    return written;
}

bool FinishTargets(bool keep, OutputTarget &first, OutputTarget &second, std::FILE *errors) {
    if (keep) {
        const bool firstWritten = first.Close(errors);
        const bool secondWritten = second.Close(errors);
        keep = firstWritten && secondWritten;
    }
    if (!keep) {
        first.Discard();
        second.Discard();
        return false;
    }
    const bool firstInPlace = first.Commit(errors);
    const bool secondInPlace = second.Commit(errors);
    return firstInPlace && secondInPlace;
}

#ifdef _WIN32

bool OutputTarget::Examine(const std::string &name, std::FILE *errors) {
    name_ = path_ = name;
    const std::wstring wide = Utf16(name);
    // A device (NUL, CON) is written directly.
    const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        direct_ = GetFileType(handle) != FILE_TYPE_DISK;
        CloseHandle(handle);
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (!direct_ && attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            Report(errors, name, std::strerror(EISDIR));
            return false;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            Report(errors, name, kReadOnly);
            return false;
        }
        exists_ = true;
    }
    return true;  // no identity: the Windows build has no --pdf to clash with -o
}

bool OutputTarget::Open(std::FILE *errors) {
    if (direct_) {
        file_ = _wfopen(Utf16(path_).c_str(), L"wb");
        if (file_ == nullptr) {
            Report(errors, name_, std::strerror(errno));
        }
        return file_ != nullptr;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary_ =
            path_ + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        const std::wstring wide = Utf16(temporary_);
        // Shared for deletion, so that Ctrl-C can remove it while it is being written.
        const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            break;
        }
        slot_ = Arm(wide);
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
        file_ = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (file_ != nullptr) {
            return true;
        }
        Discard();
        break;
    }
    temporary_.clear();
    Report(errors, name_, std::strerror(EACCES));
    return false;
}

bool OutputTarget::Commit(std::FILE *errors) {
    if (temporary_.empty()) {
        return true;
    }
    const std::wstring from = Utf16(temporary_), to = Utf16(path_);
    // ReplaceFileW keeps the replaced file's attributes and permissions.
    const bool replaced =
        (exists_ && ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                 nullptr, nullptr) != 0) ||
        MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!replaced) {
        Report(errors, name_, std::strerror(EACCES));
        Discard();
        return false;
    }
    Disarm(slot_);
    temporary_.clear();
    return true;
}

void OutputTarget::Discard() {
    if (file_ != nullptr && !standardOutput_) {
        std::fclose(file_);
    }
    file_ = nullptr;
    if (!temporary_.empty()) {
        DeleteFileW(Utf16(temporary_).c_str());
        temporary_.clear();
    }
    Disarm(slot_);
}

#else

bool OutputTarget::Examine(const std::string &name, std::FILE *errors) {
    name_ = name;
    path_ = PastLinks(name);
    if (path_.empty()) {
        Report(errors, name, std::strerror(errno));
        return false;
    }
    struct stat status {};
    if (stat(path_.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            Report(errors, name, std::strerror(errno));
            return false;
        }
        // A new file: known by its folder and name.
        char *folder = realpath(Folder(path_).c_str(), nullptr);
        if (folder == nullptr) {
            Report(errors, name, std::strerror(errno));
            return false;
        }
        const std::size_t slash = path_.rfind('/');
        identity_ = std::string("name ") + folder + "/" +
                    (slash == std::string::npos ? path_ : path_.substr(slash + 1));
        std::free(folder);
        return true;
    }
    identity_ = IdentityOf(status);
    if (S_ISDIR(status.st_mode)) {
        Report(errors, name, std::strerror(EISDIR));
        return false;
    }
    standardOutput_ = SameFile(status, STDOUT_FILENO);
    standardError_ = SameFile(status, STDERR_FILENO);
    direct_ = !S_ISREG(status.st_mode) || standardOutput_ || standardError_;
    if (direct_) {
        return true;
    }
    // A file that no one may write is refused, also as root; otherwise as the shell refuses.
    if ((status.st_mode & 0222) == 0 || access(path_.c_str(), W_OK) != 0) {
        Report(errors, name, kReadOnly);
        return false;
    }
    exists_ = true;
    inPlace_ = status.st_nlink > 1;  // every name of the file gets the output
    owner_ = status.st_uid;
    group_ = status.st_gid;
    mode_ = status.st_mode & 07777;
    return true;
}

bool OutputTarget::Open(std::FILE *errors) {
    if (standardOutput_) {
        file_ = stdout;
        return true;
    }
    if (direct_) {
        // Standard error by another name goes on where the messages are, not over them.
        const int fd = standardError_ ? dup(STDERR_FILENO)
                                      : open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        file_ = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (file_ == nullptr) {
            Report(errors, name_, std::strerror(errno));
        }
        return file_ != nullptr;
    }
    std::string pattern = path_ + ".tmp-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        Report(errors, name_, std::strerror(errno));
        return false;
    }
    temporary_ = pattern;
    slot_ = Arm(temporary_);
    if (exists_) {
        // The owner and group, where this user may give them (root may); a file of another's
        // is rewritten in place instead, so that it stays that user's. Then the mode, which a
        // change of owner would have cleared of its set-id bits.
        if (fchown(fd, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0) {
            inPlace_ = true;
        }
        fchmod(fd, static_cast<mode_t>(mode_));
    } else {
        // mkstemp makes the file private; a new output gets the permissions of a new file.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        Report(errors, name_, std::strerror(errno));
        close(fd);
        Discard();
        return false;
    }
    return true;
}

bool OutputTarget::Commit(std::FILE *errors) {
    if (temporary_.empty()) {
        return true;
    }
    const bool done = inPlace_ ? CopyInto(temporary_, path_)
                               : std::rename(temporary_.c_str(), path_.c_str()) == 0;
    if (!done) {
        Report(errors, name_, std::strerror(errno));
        Discard();
        return false;
    }
    if (inPlace_) {
        unlink(temporary_.c_str());
    }
    Disarm(slot_);
    temporary_.clear();
    return true;
}

void OutputTarget::Discard() {
    if (file_ != nullptr && !standardOutput_) {
        std::fclose(file_);
    }
    file_ = nullptr;
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
    Disarm(slot_);
}

#endif

}  // namespace tributello::batch
