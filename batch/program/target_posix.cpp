// SPDX-License-Identifier: EUPL-1.2
// The targets on POSIX (Linux): temporary files, renames, rewriting in place.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "target.h"
#include "target_files.h"

namespace tributello::batch {
namespace {

using files::Report;

// The seam over the system calls that write the targets (FailTargetCall).
struct Fault {
    TargetCall call = TargetCall::kCreate;
    int countdown = 0;  // the call that fails, counted from 1; 0 for none
    int times = 0;
    int error = 0;
};
Fault fault;

bool Injected(TargetCall call) {
    if (fault.countdown == 0 || fault.call != call) {
        return false;
    }
    if (fault.countdown > 1) {
        --fault.countdown;
        return false;
    }
    if (--fault.times <= 0) {
        fault.countdown = 0;
    }
    if (fault.error < 0) {
        raise(-fault.error);
    }
    errno = fault.error;
    return true;
}

int Create(std::string &pattern) {
    return Injected(TargetCall::kCreate) ? -1 : mkostemp(pattern.data(), O_CLOEXEC);
}
int OpenFile(const std::string &path, int flags) {
    return Injected(TargetCall::kOpen) ? -1 : open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC);
}
bool WriteAll(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = Injected(TargetCall::kWrite) ? -1 : write(fd, data, size);
        if (written < 0 && errno != EINTR) {
            return false;
        }
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    return true;
}
// Reserves the first `size` bytes of the file's space, its size unchanged; true where the file
// system cannot reserve (the old bytes are kept anyway).
bool Reserve(int fd, off_t size) {
    if (Injected(TargetCall::kReserve)) {
        return false;
    }
#ifdef FALLOC_FL_KEEP_SIZE
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
    }
#else
    (void)fd;
    (void)size;
#endif
    return true;
}
bool Sync(int fd) {
    return !Injected(TargetCall::kSync) && fsync(fd) == 0;
}
// Closes always; false with errno set when the close, or the seam, says it failed.
bool CloseStream(std::FILE *file) {
    const bool injected = Injected(TargetCall::kClose);
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (injected) {
        errno = error;
    }
    return closed && !injected;
}
bool CloseFd(int &fd) {
    const bool injected = Injected(TargetCall::kClose);
    const int error = errno;
    const bool closed = fd < 0 || close(fd) == 0;
    fd = -1;
    if (injected) {
        errno = error;
    }
    return closed && !injected;
}
bool Link(const std::string &from, const std::string &to) {
    return !Injected(TargetCall::kLink) && link(from.c_str(), to.c_str()) == 0;
}
bool Rename(const std::string &from, const std::string &to) {
    return !Injected(TargetCall::kRename) && std::rename(from.c_str(), to.c_str()) == 0;
}
bool Truncate(int fd, off_t size) {
    return !Injected(TargetCall::kTruncate) && ftruncate(fd, size) == 0;
}

std::string Cause(int error = errno) {
    return std::strerror(error);
}

std::string Folder(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

long LongestName(const std::string &folder) {
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? longest : NAME_MAX;
}

// A name beside `path` for a file of the run's own: the file's name and "." and `tag`, the name
// shortened (at a character's start) where the whole would not fit the file system.
std::string Beside(const std::string &path, const std::string &tag) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string base = path.substr(start);
    const long room = LongestName(Folder(path)) - static_cast<long>(tag.size()) - 1;
    if (room > 0 && static_cast<long>(base.size()) > room) {
        base.resize(static_cast<std::size_t>(room));
        while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80) {
            base.pop_back();
        }
        if (!base.empty() && static_cast<unsigned char>(base.back()) >= 0xC0) {
            base.pop_back();
        }
    }
    return path.substr(0, start) + base + "." + tag;
}

// The message for a name the file system refuses as too long.
std::string TooLong(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t size = path.size() - (slash == std::string::npos ? 0 : slash + 1);
    const long longest = LongestName(Folder(path));
    if (static_cast<long>(size) > longest) {
        return "il nome \u00E8 troppo lungo per il file system (" + std::to_string(size) +
               " byte, al pi\u00F9 " + std::to_string(longest) + ")";
    }
    return "il percorso \u00E8 troppo lungo per il file system (al pi\u00F9 " +
           std::to_string(PATH_MAX) + " byte)";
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

std::string IdentityOf(const struct stat &status) {
    return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

std::string IdentityIfWritten(const struct stat &status) {
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) ? IdentityOf(status) : "";
}

// Whether the file is the root of a mount (a file bound over another): no rename replaces it.
bool IsMountPoint(const std::string &path, const struct stat &status) {
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx extended {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &extended) == 0 &&
        (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
#endif
    struct stat folder {};
    return stat(Folder(path).c_str(), &folder) == 0 && folder.st_dev != status.st_dev;
}

// Gives the file `fd` the extended attributes of the file `path` (its ACLs among them). False
// when some cannot be read or given.
bool CopyAttributes(const std::string &path, int fd) {
    ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size < 0) {
        return errno == ENOTSUP;  // a file system without them
    }
    std::vector<char> names(static_cast<std::size_t>(size));
    size = listxattr(path.c_str(), names.data(), names.size());
    if (size < 0) {
        return false;
    }
    for (const char *name = names.data(); name < names.data() + size;
         name += std::strlen(name) + 1) {
        const ssize_t length = getxattr(path.c_str(), name, nullptr, 0);
        std::vector<char> value(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
        if (length < 0 || getxattr(path.c_str(), name, value.data(), value.size()) != length ||
            fsetxattr(fd, name, value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// Copies what is left of the file `source` onto the file `target` from its start, cuts it
// there and syncs it. False with errno set.
bool CopyOnto(int source, int target) {
    if (lseek(target, 0, SEEK_SET) != 0) {
        return false;
    }
    off_t size = 0;
    char block[1 << 16];
    for (ssize_t got; (got = read(source, block, sizeof block)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (!WriteAll(target, block, static_cast<std::size_t>(got))) {
            return false;
        }
        size += got;
    }
    return Truncate(target, size) && Sync(target);
}

// Copies the file `from` onto the open file `target`. False with errno set.
bool CopyFileOnto(const std::string &from, int target) {
    int source = OpenFile(from, O_RDONLY);
    if (source < 0) {
        return false;
    }
    const bool copied = CopyOnto(source, target);
    const int error = errno;
    close(source);
    errno = error;
    return copied;
}

}  // namespace

void FailTargetCall(TargetCall call, int nth, int error, int times) {
    fault = {call, nth, times, error};
}

std::string FileIdentity(std::FILE *stream) {
    struct stat status {};
    const int fd = stream == nullptr ? -1 : fileno(stream);
    return fd >= 0 && fstat(fd, &status) == 0 ? IdentityIfWritten(status) : "";
}

std::string FileIdentity(const std::string &name) {
    struct stat status {};
    return stat(name.c_str(), &status) == 0 ? IdentityIfWritten(status) : "";
}

bool OutputTarget::Examine(const std::string &name, std::FILE *errors) {
    name_ = name;
    path_ = PastLinks(name);
    if (path_.empty()) {
        Report(errors, name, Cause());
        return false;
    }
    struct stat status {};
    if (stat(path_.c_str(), &status) != 0) {
        if (errno == ENAMETOOLONG) {
            Report(errors, name, TooLong(path_));
            return false;
        }
        if (errno != ENOENT) {
            Report(errors, name, Cause());
            return false;
        }
        // A new file: known by its folder and name.
        char *folder = realpath(Folder(path_).c_str(), nullptr);
        if (folder == nullptr) {
            Report(errors, name, Cause());
            return false;
        }
        const std::size_t slash = path_.rfind('/');
        identity_ = std::string("name ") + folder + "/" +
                    (slash == std::string::npos ? path_ : path_.substr(slash + 1));
        std::free(folder);
    } else {
        identity_ = fileIdentity_ = IdentityOf(status);
        if (S_ISDIR(status.st_mode)) {
            Report(errors, name, Cause(EISDIR));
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
            Report(errors, name,
                   (status.st_mode & 0222) != 0 && errno == EROFS
                       ? "\u00E8 su un file system di sola lettura: non viene sostituito"
                       : files::kReadOnly);
            return false;
        }
        if (IsMountPoint(path_, status)) {
            Report(errors, name, files::kMountPoint);
            return false;
        }
        exists_ = true;
        inPlace_ = status.st_nlink > 1;  // every name of the file gets the output
        owner_ = status.st_uid;
        group_ = status.st_gid;
        mode_ = status.st_mode & 07777;
    }
    // The temporary file goes beside the target.
    if (access(Folder(path_).c_str(), W_OK | X_OK) != 0) {
        Report(errors, name,
               "nella sua cartella non si pu\u00F2 scrivere (" + Cause() +
                   "): non c'\u00E8 posto per il file temporaneo");
        return false;
    }
    return true;
}

bool OutputTarget::Open(std::FILE *errors) {
    if (standardOutput_) {
        file_ = stdout;
        return true;
    }
    if (direct_) {
        // Standard error by another name goes on where the messages are, not over them.
        const int fd = standardError_ ? dup(STDERR_FILENO) : OpenFile(path_, O_WRONLY);
        file_ = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (file_ == nullptr) {
            Report(errors, name_, Cause());
        }
        return file_ != nullptr;
    }
    std::string pattern = Beside(path_, "tmp-XXXXXX");
    const int fd = Create(pattern);
    if (fd < 0) {
        Report(errors, name_, errno == ENAMETOOLONG ? TooLong(path_) : Cause());
        return false;
    }
    temporary_ = pattern;
    slot_ = files::Arm(temporary_);
    if (exists_ && !inPlace_) {
        // The owner and group, where this user may give them (root may), then the extended
        // attributes, then the mode, which a change of owner would have cleared of its set-id
        // bits. A file that cannot have them all is rewritten in place instead, so that it
        // keeps them.
        inPlace_ = fchown(fd, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0 ||
                   !CopyAttributes(path_, fd) || fchmod(fd, static_cast<mode_t>(mode_)) != 0;
    } else if (!exists_) {
        // mkstemp makes the file private; a new output gets the permissions of a new file.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        Report(errors, name_, Cause());
        close(fd);
        Discard();
        return false;
    }
    return true;
}

bool OutputTarget::Close(std::FILE *errors) {
    if (file_ == nullptr) {
        return true;
    }
    const bool known = std::ferror(file_) != 0;
    int error = 0;
    if (std::fflush(file_) != 0) {
        error = errno;
    } else if (Pending() && !Sync(fileno(file_))) {
        error = errno;
    }
    if (!standardOutput_ && !CloseStream(file_) && error == 0) {
        error = errno;
    }
    file_ = nullptr;
    if (error != 0 && !known) {
        Report(errors, name_, "errore di scrittura: " + Cause(error));
    }
    return error == 0 && !known;
}

bool OutputTarget::Prepare(bool keepOld, std::FILE *errors) {
    if (!Pending()) {
        return true;
    }
    if (inPlace_) {
        // The old bytes into a file of their own, then the target's space for the new ones.
        std::string pattern = Beside(path_, "old-XXXXXX");
        int copy = Create(pattern);
        const bool created = copy >= 0;
        const bool kept = created && CopyFileOnto(path_, copy);
        const int error = errno;
        const bool closed = copy < 0 || CloseFd(copy);
        if (!kept || !closed) {
            Report(errors, name_, files::kNotReplaced + Cause(kept ? errno : error));
            if (created) {
                unlink(pattern.c_str());
            }
            return false;
        }
        backup_ = pattern;
        struct stat status {};
        targetFd_ = OpenFile(path_, O_WRONLY);
        if (targetFd_ < 0 || stat(temporary_.c_str(), &status) != 0 ||
            !Reserve(targetFd_, status.st_size)) {
            Report(errors, name_, files::kNotReplaced + Cause());
            return false;
        }
        return true;
    }
    if (!exists_ || !keepOld) {
        return true;
    }
    // A second name for the old file, until the other target is in place too; where the file
    // system has no second names, the old file itself is moved there.
    for (int attempt = 0; attempt < 100; ++attempt) {
        backup_ = Beside(path_, "old-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
        if (Link(path_, backup_)) {
            return true;
        }
        if (errno == EEXIST) {
            continue;
        }
        struct stat status {};
        if ((errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS) &&
            lstat(backup_.c_str(), &status) != 0 && errno == ENOENT && Rename(path_, backup_)) {
            state_ = State::kAside;
            return true;
        }
        break;
    }
    Report(errors, name_, files::kNotReplaced + Cause());
    backup_.clear();
    return false;
}

bool OutputTarget::Apply(std::FILE *errors) {
    if (!Pending()) {
        return true;
    }
    if (!inPlace_) {
        if (!Rename(temporary_, path_)) {
            Report(errors, name_, files::kNotReplaced + Cause());
            return false;
        }
        state_ = State::kNew;
        files::Disarm(slot_);
        temporary_.clear();
        return true;
    }
    state_ = State::kMixed;
    if (!CopyFileOnto(temporary_, targetFd_)) {
        Report(errors, name_, files::kNotReplaced + Cause());
        return false;
    }
    state_ = State::kNew;
    return true;
}

bool OutputTarget::Undo(std::FILE *errors) {
    bool undone = true;
    if (inPlace_ && state_ != State::kOld) {
        undone = CopyFileOnto(backup_, targetFd_);
    } else if (state_ != State::kOld && !backup_.empty()) {
        undone = Rename(backup_, path_);
        if (undone) {
            backup_.clear();
        }
    } else if (state_ == State::kNew) {
        unlink(path_.c_str());  // a new file: none stood there before
    }
    if (!undone) {
        Report(errors, name_,
               "non rimesso com'era (" + Cause() + "): il contenuto di prima \u00E8 in " + backup_);
        backup_.clear();  // the old bytes stay there
    }
    state_ = State::kOld;
    Release();
    return undone;
}

void OutputTarget::Release() {
    if (!backup_.empty()) {
        unlink(backup_.c_str());
        backup_.clear();
    }
    if (targetFd_ >= 0) {
        close(targetFd_);
        targetFd_ = -1;
    }
    if (inPlace_ && state_ == State::kNew && !temporary_.empty()) {
        unlink(temporary_.c_str());
        files::Disarm(slot_);
        temporary_.clear();
    }
}

void OutputTarget::Discard() {
    if (file_ != nullptr && !standardOutput_) {
        std::fclose(file_);
    }
    file_ = nullptr;
    if (targetFd_ >= 0) {
        close(targetFd_);
        targetFd_ = -1;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
    files::Disarm(slot_);
}

}  // namespace tributello::batch
