// SPDX-License-Identifier: EUPL-1.2
// The files a run writes (-o, --pdf), safely: at no moment are both the old bytes of a target and
// its new output gone, and two targets are replaced both or neither.
//
// A regular file is written to a temporary file beside it (NAME.tmp-XXXXXX), which is synced and
// put in place by a rename only when the whole run succeeds, with the mode, owner, group and
// extended attributes (ACLs included) of the file it replaces. A file that cannot get a copy of
// these (one of another user, one whose attributes cannot be copied) or that has other hard links
// is rewritten in place instead, so that it stays the same file: its space is reserved first and
// its old bytes are kept in NAME.old-XXXXXX until the new ones are in and synced; the old bytes
// go back on any error. With two targets, the first keeps its old file under NAME.old-XXXXXX
// until the second is in place, and goes back when the second cannot be. Through a symbolic link
// the file the link finally names is replaced and the link stays. A target that is not a regular
// file (a device, a FIFO, standard output or error by any name) is written directly.
//
// Refused before anything is read, each with its cause: a folder, a read-only file (one without
// any write permission, also as root, or one this user may not write), a loop of links, a mount
// point, a file in a folder where no temporary file can be made, a name too long for the file
// system. A temporary file never outlives the run: it is removed on every exit, and on SIGINT,
// SIGTERM, SIGHUP and SIGPIPE (on Windows, Ctrl-C and the closing of the console), which are held
// back while the targets are put in place. Only a run killed outright (kill -9) leaves its
// temporary files, and NAME.old-XXXXXX when killed while the targets are put in place: the old
// bytes or the complete new output are always under a name.
#pragma once

#include <cstdio>
#include <string>

namespace tributello::batch {

class OutputTarget {
public:
    OutputTarget() = default;
    OutputTarget(const OutputTarget &) = delete;
    OutputTarget &operator=(const OutputTarget &) = delete;
    ~OutputTarget();  // Discard()

    // Looks at what `name` stands for, creating nothing. False, after a message to `errors`,
    // when it cannot be written (see above).
    bool Examine(const std::string &name, std::FILE *errors);
    // Whether both name the same file, however named (both examined).
    bool SameFileAs(const OutputTarget &other) const;
    // Whether the target is this process's standard output.
    bool IsStandardOutput() const;
    // Whether the target is written where it is, not replaced: a device, a FIFO, standard
    // output or error.
    bool IsWrittenDirectly() const { return direct_; }
    // Which file the target is, as FileIdentity gives it; empty for a file not yet there.
    const std::string &Identity() const { return fileIdentity_; }
    const std::string &Name() const { return name_; }

    // Opens the file to write into: the temporary file, or the target itself. False, after a
    // message, when it cannot.
    bool Open(std::FILE *errors);
    std::FILE *File() const { return file_; }

    // Writes out, syncs and closes what is buffered. False when the file could not be written;
    // the message is written here unless the error was already met before (the writer told it).
    bool Close(std::FILE *errors);
    // Closes and removes the temporary file, if there is one: the target stays as it was.
    void Discard();

private:
    friend bool FinishTargets(bool keep, OutputTarget &first, OutputTarget &second,
                              std::FILE *errors);
    enum class State { kOld, kAside, kMixed, kNew };
    // The steps of putting the closed temporary file in place. Prepare changes nothing that
    // Undo cannot take back, and keeps the old bytes under `backup_` where `keepOld` (something
    // after this target could still fail) or where the target is rewritten in place. Apply puts
    // the new bytes in; Undo brings the old ones back; Release drops what was kept. Each is
    // false after a message when it fails.
    bool Prepare(bool keepOld, std::FILE *errors);
    bool Apply(std::FILE *errors);
    bool Undo(std::FILE *errors);
    void Release();
    // Whether the target is rewritten in place rather than replaced.
    bool RewrittenInPlace() const { return inPlace_; }
    bool Pending() const { return !temporary_.empty(); }

    std::string name_;       // as given
    std::string path_;       // the file the name finally stands for, past any links
    std::string temporary_;  // the file written, beside `path_`; empty when written directly
    std::string backup_;     // the old bytes, beside `path_`, while the new ones go in
    std::FILE *file_ = nullptr;
    int targetFd_ = -1;             // the target, open for its rewriting in place
    State state_ = State::kOld;     // what `path_` holds while the targets are put in place
    bool direct_ = false;           // written in place: not a regular file
    bool exists_ = false;           // a regular file stands under `path_`
    bool inPlace_ = false;          // ... rewritten from the temporary file, not replaced
    bool standardOutput_ = false;   // the target is standard output
    bool standardError_ = false;    // the target is standard error
    std::string identity_;          // the same for two names of one file
    std::string fileIdentity_;      // FileIdentity of an existing target
    int slot_ = -1;                 // in the table of files removed on a signal
    unsigned long long owner_ = 0;  // the replaced file's owner, group and mode
    unsigned long long group_ = 0;
    unsigned mode_ = 0;
};

// Ends a run's outputs together: when `keep`, every target is closed and then, only when all of
// them were written, all are put in place, or none is; otherwise all are discarded. False when
// some target could not be written or put in place.
bool FinishTargets(bool keep, OutputTarget &first, OutputTarget &second, std::FILE *errors);

// Which file an open stream, or the file under a name (never opened), is: the same text for the
// same file by any name, empty for what is neither a regular file nor a FIFO (a terminal,
// /dev/null) or cannot be known. Device and inode on POSIX; on Windows the volume's serial
// number and the file's index.
std::string FileIdentity(std::FILE *stream);
std::string FileIdentity(const std::string &name);

#ifndef _WIN32
// The system calls through which the targets are written, for tests: FailTargetCall makes the
// `nth` next call of `call` (1 the next one) fail with `error`, and the `times - 1` after it
// too, as a full disk, a failing disk or a busy target would; an `error` below 0 ends the process
// there instead, by the signal -`error`, as kill -9 or a crash would. `nth` 0 clears it.
enum class TargetCall {
    kCreate,
    kOpen,
    kWrite,
    kReserve,
    kSync,
    kClose,
    kLink,
    kRename,
    kTruncate
};
void FailTargetCall(TargetCall call, int nth, int error, int times = 1);
#endif

}  // namespace tributello::batch
