// SPDX-License-Identifier: EUPL-1.2
// A list read from a file or a pipe: a read that gives what there is now rather than waiting for
// a whole buffer, so that a list arriving slowly through a pipe is answered row by row, and the
// means to wake the thread blocked in such a read when the run must end (a write error) while
// the input stays open.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>

#include <pthread.h>

#include "input.h"

namespace tributello::batch {

// Reads into `into` up to `size` bytes of `file`: waits for the first byte, then takes what more
// is there at once (a regular file fills `size`, a pipe gives what its writer has written so far).
// Returns the bytes read, 0 at the end of the input; -1 with errno set for a read error. A file
// without a descriptor of its own is read as stdio reads it, `size` bytes or to its end.
long ReadAvailable(std::FILE *file, char *into, std::size_t size);

// The input of a C file (not closed here).
class FileInput : public InputSource {
public:
    explicit FileInput(std::FILE *file);
    long Read(char *into, std::size_t size) override;
    // Wakes the thread in Read: a signal of its own on POSIX, CancelSynchronousIo on Windows.
    void Interrupt() override;

private:
    std::FILE *file_;
    // The thread that read last (one thread at a time reads an input).
    std::atomic<pthread_t> reader_{};
    std::atomic<bool> known_{false};
};

}  // namespace tributello::batch
