// SPDX-License-Identifier: EUPL-1.2
// The targets on Windows: temporary files put in place by ReplaceFileW.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host.h"
#include "target.h"
#include "target_files.h"

namespace tributello::batch {
namespace {

using files::Report;

// The volume's serial number and the file's index, for a file on a disk.
std::string IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(handle, &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    // The file index is 64 bits wide and comes in two halves, so both are needed to tell two files
    // apart. The colons keep the parts distinct: halves 1 and 23 give "1:23", halves 12 and 3 give
    // "12:3".
    return "file " + std::to_string(information.dwVolumeSerialNumber) + ":" +
           std::to_string(information.nFileIndexHigh) + ":" +
           std::to_string(information.nFileIndexLow);
}

// Codes other than these two, ERROR_ACCESS_DENIED among them, all read as the text of EACCES.
std::string Cause(DWORD error) {
    return error == ERROR_FILENAME_EXCED_RANGE ? "il nome \u00E8 troppo lungo per il file system"
           : error == ERROR_SHARING_VIOLATION  ? "il file \u00E8 in uso"
                                               : std::strerror(EACCES);
}

}  // namespace

std::string FileIdentity(std::FILE *stream) {
    const int fd = stream == nullptr ? -1 : _fileno(stream);
    return fd < 0 ? std::string() : IdentityOf(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

// Asks for no access rights, only for the file's information, so a file another program has open
// for writing can still be identified. The backup flag lets a directory open too, and IdentityOf
// then gives it an empty identity, the same answer as for a name that does not open.
std::string FileIdentity(const std::string &name) {
    const std::wstring wide = Utf16(name);
    const HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string identity = IdentityOf(handle);
    CloseHandle(handle);
    return identity;
}

bool OutputTarget::Examine(const std::string &name, std::FILE *errors) {
    name_ = path_ = name;
    const std::wstring wide = Utf16(name);
    // A device (NUL, CON) is written directly.
    const HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        direct_ = GetFileType(handle) != FILE_TYPE_DISK;
        identity_ = fileIdentity_ = IdentityOf(handle);
        CloseHandle(handle);
    } else if (GetLastError() == ERROR_FILENAME_EXCED_RANGE) {
        Report(errors, name, Cause(ERROR_FILENAME_EXCED_RANGE));
        return false;
    }
    // Asked by name, apart from the handle above: a file that could not be opened there can still
    // be found here and counted as existing. When this fails too, exists_ is left alone and the
    // target is treated as new.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (!direct_ && attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            Report(errors, name, std::strerror(EISDIR));
            return false;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            Report(errors, name, files::kReadOnly);
            return false;
        }
        exists_ = true;
    }
    return true;
}

bool OutputTarget::Open(std::FILE *errors) {
    if (direct_) {
        file_ = _wfopen(Utf16(path_).c_str(), L"wb");
        if (file_ == nullptr) {
            Report(errors, name_, std::strerror(errno));
        }
        return file_ != nullptr;
    }
    // Stands when the temporary file is made at the first attempt but no stream can be opened on
    // it, since no system call has then set an error.
    DWORD error = ERROR_ACCESS_DENIED;
    // For "a.csv" in process 4120 the first name is "a.csv.tmp-4120-0", then "a.csv.tmp-4120-1".
    // CREATE_NEW refuses a name already taken, so no existing file is overwritten; only that
    // refusal is worth another attempt.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary_ =
            path_ + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        const std::wstring wide = Utf16(temporary_);
        // Shared for deletion, so that Ctrl-C can remove it while it is being written.
        const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error == ERROR_FILE_EXISTS) {
                continue;
            }
            break;
        }
        slot_ = files::Arm(temporary_);
        // The descriptor takes over the handle and the stream takes over the descriptor, so
        // closing file_ closes all three.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
        file_ = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (file_ != nullptr) {
            return true;
        }
        Discard();
        break;
    }
    temporary_.clear();
    Report(errors, name_, Cause(error));
    return false;
}

bool OutputTarget::Close(std::FILE *errors) {
    if (file_ == nullptr) {
        return true;
    }
    // Read before the flush, to tell an earlier write error from one found here: the earlier one
    // still makes Close fail, but without a message.
    const bool known = std::ferror(file_) != 0;
    int error = 0;
    // The flush must come first, because _commit sends to disk only what has already left the
    // stream's buffer.
    if (std::fflush(file_) != 0 || (Pending() && _commit(_fileno(file_)) != 0)) {
        error = errno;
    }
    if (std::fclose(file_) != 0 && error == 0) {
        error = errno;
    }
    file_ = nullptr;
    if (error != 0 && !known) {
        Report(errors, name_, std::string("errore di scrittura: ") + std::strerror(error));
    }
    return error == 0 && !known;
}

bool OutputTarget::Prepare(bool keepOld, std::FILE *) {
    // The old file goes under a name of its own while the other target is put in place.
    if (Pending() && exists_ && keepOld) {
        // Only chooses the name; the old file is not touched until Apply. slot_ is set by Open,
        // which must therefore run first: slot 1 in process 4120 gives "a.csv.old-4120-1".
        backup_ =
            path_ + ".old-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(slot_);
    }
    return true;
}

bool OutputTarget::Apply(std::FILE *errors) {
    if (!Pending()) {
        return true;
    }
    const std::wstring from = Utf16(temporary_), to = Utf16(path_), aside = Utf16(backup_);
    const DWORD move = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    // ReplaceFileW keeps the replaced file's attributes and permissions; where it cannot (as on
    // some file systems), the temporary file is moved over the old one, which is first moved
    // aside where it must be kept.
    bool replaced =
        exists_ && ReplaceFileW(to.c_str(), from.c_str(), backup_.empty() ? nullptr : aside.c_str(),
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    // Survives to the message only when the old file cannot be moved aside; otherwise the move
    // below sets it again. For a new file ReplaceFileW is not called, but backup_ is then empty
    // and that move always runs.
    DWORD error = GetLastError();
    if (!replaced && (backup_.empty() || MoveFileExW(to.c_str(), aside.c_str(), move) != 0)) {
        replaced = MoveFileExW(from.c_str(), to.c_str(), move) != 0;
        error = GetLastError();
        // The old file is already aside, so it goes back to its own name. The error was taken
        // before this move, which could change it.
        if (!replaced && !backup_.empty()) {
            MoveFileExW(aside.c_str(), to.c_str(), move);
        }
    }
    if (!replaced) {
        Report(errors, name_, files::kNotReplaced + Cause(error));
        backup_.clear();
        return false;
    }
    // Undo and Release act on the files only in this state; after a failed Apply they leave them
    // alone.
    state_ = State::kNew;
    files::Disarm(slot_);
    temporary_.clear();
    return true;
}

// A target that existed must have been prepared with keepOld, and Release must not have run yet:
// with state_ at kNew and no backup name, the target itself is deleted.
bool OutputTarget::Undo(std::FILE *errors) {
    bool undone = true;
    if (state_ == State::kNew && !backup_.empty()) {
        undone = MoveFileExW(Utf16(backup_).c_str(), Utf16(path_).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!undone) {
            Report(errors, name_,
                   "non rimesso com'era (" + Cause(GetLastError()) +
                       "): il contenuto di prima \u00E8 in " + backup_);
        }
        // Cleared also after a failure, so that nothing later deletes the old bytes the message
        // points to.
        backup_.clear();
    } else if (state_ == State::kNew) {
        DeleteFileW(Utf16(path_).c_str());  // a new file: none stood there before
    }
    state_ = State::kOld;
    backup_.clear();
    return undone;
}

void OutputTarget::Release() {
    if (!backup_.empty() && state_ == State::kNew) {
        DeleteFileW(Utf16(backup_).c_str());
    }
    backup_.clear();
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
    // Disarmed last, so that a signal arriving before the deletion still finds the file in the
    // table.
    files::Disarm(slot_);
}

}  // namespace tributello::batch
