// SPDX-License-Identifier: EUPL-1.2
// The binding's streams: C files whose bytes come from, and go to, the JavaScript host that runs
// the module (the page's list worker, or Node). The host object, set as `host` on the module,
// provides:
//   open(name)        -> "" when the input can be read, else an error code such as "ENOENT"
//   read(bytes)       -> how many bytes of the input it put into the Uint8Array (0 at the end)
//   rewind()          -> starts the input again from its first byte
//   write(stream, bytes)  stream 1 takes the output, stream 2 the messages
#pragma once

#include <cstdio>
#include <string>

namespace tributello::web {

// Asks the host to open `name`; returns the error's errno value, or 0.
int OpenInput(const std::string &name);
void RewindInput();

// The input as a C file; with `fromCp1252`, its Windows-1252 bytes come out as UTF-8.
std::FILE *InputFile(bool fromCp1252);
// Stream 1 or 2 of the host as a C file.
std::FILE *OutputFile(int stream);

// What the input's bytes are, from one pass over it.
struct Encoding {
    enum Kind { kUtf8, kCp1252, kBroken } kind = kUtf8;
    // With kBroken, what is wrong: a NUL byte (no text at all), a broken sequence in a text that
    // is otherwise UTF-8 (it has a byte-order mark or a valid sequence of several bytes), or a
    // byte that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) in a text that is
    // not UTF-8.
    enum Problem { kNone, kNul, kBadUtf8, kNotCp1252 } problem = kNone;
    // Where the first such byte lies, counted from 1, the column in characters of its line.
    long line = 0;
    long column = 0;
    unsigned byte = 0;
};
// Reads the whole input once and rewinds it.
Encoding DetectEncoding();

}  // namespace tributello::web
