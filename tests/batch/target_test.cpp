// SPDX-License-Identifier: EUPL-1.2
// The targets of -o and --pdf against real faults: a full file system (a small tmpfs of this
// test's own mount namespace), and failures of the system calls that put them in place, made at
// the targets' seam (FailTargetCall). Needs root, for the namespace and the mounts, as CI has.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "batch_support.h"
#include "target.h"

namespace {

using tributello::batch::FailTargetCall;
using tributello::batch::FinishTargets;
using tributello::batch::OutputTarget;
using tributello::batch::Slurp;
using tributello::batch::TargetCall;

void Write(const std::string &path, const std::string &text) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::set<std::string> Names(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string Attribute(const std::string &path, const char *name) {
    char value[256];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

// An access ACL: the owner rw, user 1234 r, the group r, the mask r, others r (mode 0644).
std::string Acl() {
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    const std::uint32_t version = 2, none = 0xFFFFFFFF;
    const Entry entries[] = {
        {0x01, 6, none}, {0x02, 4, 1234}, {0x04, 4, none}, {0x10, 4, none}, {0x20, 4, none}};
    std::string acl(reinterpret_cast<const char *>(&version), sizeof version);
    acl.append(reinterpret_cast<const char *>(entries), sizeof entries);
    return acl;
}

// This test's own mount namespace, with a 1 MiB tmpfs for the targets.
class Targets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(unshare(CLONE_NEWNS), 0) << "a mount namespace needs root: " << strerror(errno);
        // Nothing mounted here is seen outside. In a chroot "/" is no mount point (EINVAL): there
        // the tmpfs itself is made private as soon as it stands, and goes at the end.
        const int rootPrivate = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        ASSERT_TRUE(rootPrivate == 0 || errno == EINVAL) << strerror(errno);
        char path[] = "/tmp/tributello-targets-XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        root = path;
        ASSERT_EQ(mount("tmpfs", path, "tmpfs", 0, "size=1m"), 0) << strerror(errno);
        ASSERT_EQ(mount(nullptr, path, nullptr, MS_PRIVATE, nullptr), 0) << strerror(errno);
    }
    static void TearDownTestSuite() {
        umount2(root.c_str(), MNT_DETACH);
        rmdir(root.c_str());
    }
    static std::string root;
};
std::string Targets::root;

enum class Kind {
    kNew,         // no file there yet
    kPlain,       // a file of mode 0644, another's owner and group, an extended attribute
    kAcl,         // the same with an ACL
    kLinked,      // a file with a second name
    kMountPoint,  // a file bound over the target
    kReadOnly,    // a file in a folder mounted read-only
};

struct TargetCase {
    const char *what;
    Kind kind;
    bool withPdf = false;  // a second target, an existing p.pdf
    // The fault: the `nth` call of `call` fails with `error`, `times` times; `nth` 0 none.
    TargetCall call = TargetCall::kCreate;
    int nth = 0;
    int error = 0;
    int times = 1;
    std::size_t newSize = 4;    // the bytes of the new output (more than 1 MiB: a full disk)
    std::size_t oldSize = 4;    // the bytes of what stands there
    std::size_t nameSize = 10;  // the bytes of the target's name
    bool replaced = true;       // the outcome: every target has its new bytes, or none
    const char *message = "";   // in the messages
    const char *leftover = "";  // the start of the one file left beside, holding the old bytes
};

const TargetCase kCases[] = {
    {"a new file", Kind::kNew},
    {"a replaced file keeps mode, owner, group, attributes", Kind::kPlain},
    {"a replaced file keeps its ACL", Kind::kAcl},
    {"a file of two names is rewritten in place", Kind::kLinked},
    {"the longest name the file system takes", Kind::kNew, false, {}, 0, 0, 1, 4, 4, 255},
    {"a name too long for the file system",
     Kind::kNew,
     false,
     {},
     0,
     0,
     1,
     4,
     4,
     256,
     false,
     "il nome \u00E8 troppo lungo per il file system (256 byte, al pi\u00F9 255)"},
    {"a mount point", Kind::kMountPoint, false, {}, 0, 0, 1, 4, 4, 10, false, "punto di montaggio"},
    {"a file system mounted read-only",
     Kind::kReadOnly,
     false,
     {},
     0,
     0,
     1,
     4,
     4,
     10,
     false,
     "elenco.csv: \u00E8 su un file system di sola lettura: non viene sostituito"},
    {"a full disk while writing", Kind::kPlain, true, {}, 0, 0, 1, 2 << 20, 4, 10, false},
    {"a full disk for a file rewritten in place",
     Kind::kLinked,
     false,
     {},
     0,
     0,
     1,
     600 << 10,
     100 << 10,
     10,
     false,
     "non sostituito: No space left on device"},
    {"the CSV's temporary file fails to close", Kind::kPlain, true, TargetCall::kClose, 1, EIO, 1,
     4, 4, 10, false, "elenco.csv: errore di scrittura: Input/output error"},
    {"a temporary file fails to sync", Kind::kLinked, true, TargetCall::kSync, 2, ENOSPC, 1, 4, 4,
     10, false, "p.pdf: errore di scrittura: No space left on device"},
    {"the PDF's rename finds it busy", Kind::kPlain, true, TargetCall::kRename, 2, EBUSY, 1, 4, 4,
     10, false, "p.pdf: non sostituito: Device or resource busy"},
    {"the PDF's rename crosses file systems", Kind::kPlain, true, TargetCall::kRename, 2, EXDEV, 1,
     4, 4, 10, false, "elenco.csv: lasciato com'era, perch\u00E9 "},
    {"the PDF's rename fails after a rewriting in place", Kind::kLinked, true, TargetCall::kRename,
     1, EACCES, 1, 4, 4, 10, false, "elenco.csv: lasciato com'era, perch\u00E9 "},
    {"no second name for the old file: moved aside", Kind::kPlain, true, TargetCall::kLink, 1,
     EPERM},
    {"no space reserved", Kind::kLinked, false, TargetCall::kReserve, 1, ENOSPC, 1, 4, 4, 10, false,
     "elenco.csv: non sostituito: No space left on device"},
    {"a write fails half way in place", Kind::kLinked, false, TargetCall::kWrite, 3, EIO, 1,
     200 << 10, 4, 10, false, "elenco.csv: non sostituito: Input/output error"},
    {"killed half way through a rewriting in place", Kind::kLinked, false, TargetCall::kWrite, 3,
     -SIGKILL, 1, 200 << 10},
    {"killed between the two renames", Kind::kPlain, true, TargetCall::kRename, 2, -SIGKILL},
    {"in place, and going back fails too", Kind::kLinked, false, TargetCall::kWrite, 3, EIO, 100,
     200 << 10, 4, 10, false, "il contenuto di prima \u00E8 in ", "elenco.csv.old-"},
};

TEST_F(Targets, OldBytesOrNewOutputAlwaysStay) {
    umask(022);
    int number = 0;
    for (const TargetCase &test : kCases) {
        SCOPED_TRACE(test.what);
        const std::string folder = root + "/" + std::to_string(++number);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string csvName =
            test.nameSize == 10 ? "elenco.csv" : std::string(test.nameSize - 4, 'n') + ".csv";
        const std::string csv = folder + "/" + csvName, pdf = folder + "/p.pdf";
        const std::string oldBytes(test.oldSize, 'o'), newBytes(test.newSize, 'n');
        std::set<std::string> names;
        if (test.kind != Kind::kNew || test.replaced) {
            names.insert(csvName);
        }
        if (test.kind != Kind::kNew) {
            Write(csv, oldBytes);
        }
        const bool plain = test.kind == Kind::kPlain || test.kind == Kind::kAcl;
        if (plain) {
            ASSERT_EQ(chown(csv.c_str(), 1234, 5678), 0);
            ASSERT_EQ(chmod(csv.c_str(), 0644), 0);
            ASSERT_EQ(setxattr(csv.c_str(), "user.nota", "di Rossi", 8, 0), 0) << strerror(errno);
        }
        if (test.kind == Kind::kAcl) {
            const std::string acl = Acl();
            ASSERT_EQ(setxattr(csv.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0),
                      0)
                << strerror(errno);
        }
        const std::string acl = Attribute(csv, "system.posix_acl_access");
        if (test.kind == Kind::kLinked) {
            ASSERT_EQ(link(csv.c_str(), (folder + "/altro.csv").c_str()), 0);
            names.insert("altro.csv");
        }
        if (test.kind == Kind::kMountPoint) {
            Write(folder + "/sorgente", oldBytes);
            ASSERT_EQ(mount((folder + "/sorgente").c_str(), csv.c_str(), nullptr, MS_BIND, nullptr),
                      0);
            names.insert("sorgente");
        }
        if (test.withPdf) {
            Write(pdf, "old pdf");
            names.insert("p.pdf");
        }
        if (test.kind == Kind::kReadOnly) {
            ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0);
            ASSERT_EQ(
                mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                0);
        }

        // The run, in a process of its own, which a fault may kill.
        const std::string messages = root + "/messages";
        const pid_t run = fork();
        if (run == 0) {
            std::FILE *errors = std::fopen(messages.c_str(), "w");
            std::setvbuf(errors, nullptr, _IONBF, 0);
            OutputTarget first, second;
            bool replaced = false;
            if (first.Examine(csv, errors) && (!test.withPdf || second.Examine(pdf, errors)) &&
                first.Open(errors) && (!test.withPdf || second.Open(errors))) {
                std::fwrite(newBytes.data(), 1, newBytes.size(), first.File());
                if (test.withPdf) {
                    std::fputs("new pdf", second.File());
                }
                FailTargetCall(test.call, test.nth, test.error, test.times);
                replaced = FinishTargets(true, first, second, errors);
            }
            _exit(replaced ? 0 : 1);
        }
        int ended = 0;
        ASSERT_EQ(waitpid(run, &ended, 0), run);
        const std::string told = Slurp(messages);
        if (test.error < 0) {
            // Killed: each target's old bytes or its whole new output are under some name.
            EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == -test.error) << ended;
            std::multiset<std::string> contents;
            for (const std::string &name : Names(folder)) {
                contents.insert(Slurp(folder + "/" + name));
            }
            EXPECT_TRUE(contents.count(oldBytes) + contents.count(newBytes) > 0);
            if (test.withPdf) {
                EXPECT_TRUE(contents.count("old pdf") + contents.count("new pdf") > 0);
            }
            std::filesystem::remove_all(folder);
            continue;
        }
        const bool replaced = WIFEXITED(ended) && WEXITSTATUS(ended) == 0;
        EXPECT_EQ(replaced, test.replaced) << told;
        EXPECT_NE(told.find(test.message), std::string::npos) << told;
        if ((test.kind != Kind::kNew || test.replaced) && *test.leftover == '\0') {
            EXPECT_EQ(Slurp(csv) == newBytes, test.replaced);
            EXPECT_EQ(Slurp(csv) == oldBytes, !test.replaced);
        }
        if (test.withPdf) {
            EXPECT_EQ(Slurp(pdf), test.replaced ? "new pdf" : "old pdf");
        }
        // Nothing beside the targets, but the old bytes where the message says they are.
        std::set<std::string> found = Names(folder);
        if (*test.leftover != '\0') {
            const auto kept = found.lower_bound(test.leftover);
            ASSERT_TRUE(kept != found.end() && kept->rfind(test.leftover, 0) == 0) << told;
            EXPECT_NE(told.find(folder + "/" + *kept), std::string::npos) << told;
            EXPECT_EQ(Slurp(folder + "/" + *kept), oldBytes);
            found.erase(kept);
        }
        EXPECT_EQ(found, names);

        struct stat status {};
        ASSERT_EQ(stat(csv.c_str(), &status) == 0, test.kind != Kind::kNew || test.replaced);
        if (test.kind == Kind::kNew && test.replaced) {
            EXPECT_EQ(status.st_mode & 07777, 0644u);
        }
        if (plain) {
            EXPECT_EQ(status.st_mode & 07777, 0644u);
            EXPECT_EQ(status.st_uid, 1234u);
            EXPECT_EQ(status.st_gid, 5678u);
            EXPECT_EQ(Attribute(csv, "user.nota"), "di Rossi");
            EXPECT_EQ(Attribute(csv, "system.posix_acl_access"), acl);
        }
        if (test.kind == Kind::kLinked) {
            struct stat other {};
            ASSERT_EQ(stat((folder + "/altro.csv").c_str(), &other), 0);
            EXPECT_EQ(other.st_ino, status.st_ino);
        }
        if (test.kind == Kind::kMountPoint) {
            umount2(csv.c_str(), MNT_DETACH);
        }
        if (test.kind == Kind::kReadOnly) {
            umount2(folder.c_str(), MNT_DETACH);
        }
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
