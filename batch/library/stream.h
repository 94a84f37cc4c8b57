// SPDX-License-Identifier: EUPL-1.2
// The input as it comes: a read that gives what there is now rather than waiting for a whole
// buffer, so that a list arriving slowly through a pipe is answered row by row, and the means to
// wake a thread blocked in such a read when the run must end (a write error) while the input
// stays open.
#pragma once

#include <cstddef>
#include <cstdio>
#include <thread>

namespace tributello::batch {

// Reads into `into` up to `size` bytes of `file`: waits for the first byte, then takes what more
// is there at once (a regular file fills `size`, a pipe gives what its writer has written so far).
// Returns the bytes read, 0 at the end of the input; -1 with errno set for a read error. A file
// without a descriptor of its own is read as stdio reads it, `size` bytes or to its end.
long ReadAvailable(std::FILE *file, char *into, std::size_t size);

// Makes ready the means of InterruptRead; call before the reading thread starts.
void PrepareReadInterrupt();
// Makes a read of `thread` that is blocked in ReadAvailable return (with a read error), if it is
// in one now: the caller repeats it until the thread has seen why it must stop.
void InterruptRead(std::thread &thread);

}  // namespace tributello::batch
