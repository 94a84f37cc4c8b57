// SPDX-License-Identifier: EUPL-1.2
// The binding's streams: C files whose bytes come from, and go to, the JavaScript host that runs
// the module (the page's list worker, or Node). The host object, set as `host` on the module,
// provides:
//   open(name)        -> "" when the input can be read, else an error code such as "ENOENT"
//   read(bytes)       -> how many bytes of the input it put into the Uint8Array (0 at the end)
//   write(stream, bytes)  stream 1 takes the output, stream 2 the messages
#pragma once

#include <cstdio>
#include <string>

namespace tributello::web {

// Asks the host to open `name`; returns the error's errno value, or 0.
int OpenInput(const std::string &name);

// The input as a C file, its bytes as the host gives them: the batch tool tells their encoding.
std::FILE *InputFile();
// Stream 1 or 2 of the host as a C file.
std::FILE *OutputFile(int stream);

}  // namespace tributello::web
