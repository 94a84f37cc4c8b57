// SPDX-License-Identifier: EUPL-1.2
// The files a run writes (-o, --pdf), safely. A regular file is written to a temporary file
// beside it and put in place only when the whole run succeeds, keeping the mode, owner and
// group of the file it replaces (a file with other hard links, or one of another user, is
// rewritten in place from the temporary file then, so that it stays the same file); through a
// symbolic link, the file the link finally names is replaced and the link stays. A target that is
// not a regular file (a device, a FIFO, standard output by any name) is written directly. A
// temporary file never outlives the run: it is removed on every exit, and on SIGINT, SIGTERM,
// SIGHUP and SIGPIPE (on Windows, Ctrl-C and the closing of the console).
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
    // when it cannot be written: a folder, a read-only file (one without any write permission,
    // also as root, or one this user may not write), a loop of links.
    bool Examine(const std::string &name, std::FILE *errors);
    // Whether both name the same file, however named (both examined).
    bool SameFileAs(const OutputTarget &other) const;
    // Whether the target is this process's standard output.
    bool IsStandardOutput() const;
    const std::string &Name() const { return name_; }

    // Opens the file to write into: the temporary file, or the target itself. False, after a
    // message, when it cannot.
    bool Open(std::FILE *errors);
    std::FILE *File() const { return file_; }

    // Writes out and closes what is buffered. False when the file could not be written; the
    // message is written here unless the error was already met before (the writer told it).
    bool Close(std::FILE *errors);
    // Puts the closed temporary file in place of the target. False, after a message, when it
    // cannot; the temporary file is removed then.
    bool Commit(std::FILE *errors);
    // Closes and removes the temporary file, if there is one: the target stays as it was.
    void Discard();

private:
    std::string name_;       // as given
    std::string path_;       // the file the name finally stands for, past any links
    std::string temporary_;  // the file written, beside `path_`; empty when written directly
    std::FILE *file_ = nullptr;
    bool direct_ = false;           // written in place: not a regular file
    bool exists_ = false;           // a regular file stands under `path_`
    bool inPlace_ = false;          // ... rewritten from the temporary file, not replaced
    bool standardOutput_ = false;   // the target is standard output
    bool standardError_ = false;    // the target is standard error
    std::string identity_;          // the same for two names of one file
    int slot_ = -1;                 // in the table of files removed on a signal
    unsigned long long owner_ = 0;  // the replaced file's owner, group and mode
    unsigned long long group_ = 0;
    unsigned mode_ = 0;
};

// Ends a run's outputs together: when `keep`, every target is closed and then, only when all of
// them were written, all are put in place; otherwise all are discarded. False when some target
// could not be written or put in place.
bool FinishTargets(bool keep, OutputTarget &first, OutputTarget &second, std::FILE *errors);

}  // namespace tributello::batch
