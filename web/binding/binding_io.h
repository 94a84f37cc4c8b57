// SPDX-License-Identifier: EUPL-1.2
// The list's input: a C file whose bytes come from the JavaScript host that runs the module (a
// list worker of the page, or Node). The host object, set as `host` on the module, provides:
//   open(name)   -> "" when the input can be read, else an error code such as "ENOENT"
//   read(bytes)  -> how many bytes of the input it put into the Uint8Array (0 at the end, -1 for
//                   a read error)
#pragma once

#include <cstdio>
#include <string>

namespace tributello::web {

// Asks the host to open `name`; returns the error's errno value, or 0.
int OpenInput(const std::string &name);

// The input as a C file, its bytes as the host gives them: the batch tool tells their encoding.
std::FILE *InputFile();

}  // namespace tributello::web
