// SPDX-License-Identifier: EUPL-1.2
// Where a list's bytes come from. The library reads through this interface only: the program
// gives a file or a pipe (stream.h), the page the bytes its host hands over, the tests and the
// benchmarks bytes in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tributello::batch {

class InputSource {
public:
    virtual ~InputSource() = default;
    // Reads into `into` up to `size` (at least 1) bytes: what the input has at once, waiting only
    // for the first byte, so that a list arriving slowly is answered as it comes. Returns the
    // bytes read, 0 at the end of the input, -1 with errno set for a read error.
    virtual long Read(char *into, std::size_t size) = 0;
    // Makes a Read blocked in another thread return (a read error), if one is blocked now; the
    // caller repeats it until that thread has seen why it must stop. Where a read never waits
    // long (a file, bytes in memory), it does nothing.
    virtual void Interrupt() {}
};

// Bytes in memory, given as asked.
class MemoryInput : public InputSource {
public:
    explicit MemoryInput(std::string_view bytes) : rest_(bytes) {}
    long Read(char *into, std::size_t size) override {
        const std::size_t n = std::min(size, rest_.size());
        if (n > 0) {
            std::memcpy(into, rest_.data(), n);
            rest_.remove_prefix(n);
        }
        return static_cast<long>(n);
    }

private:
    std::string_view rest_;
};

}  // namespace tributello::batch
