// SPDX-License-Identifier: EUPL-1.2
// The list's input: bytes from the JavaScript host that runs the module (a list worker of the
// page, or Node), given to the batch library as its input. The host object, set as `host` on the
// module, provides:
//   open(name)   -> "" when the input can be read, else an error code such as "ENOENT"
//   read(bytes)  -> how many bytes of the input it put into the Uint8Array (0 at the end, -1 for
//                   a read error)
#pragma once

#include <string>

#include "input.h"

namespace tributello::web {

// Asks the host to open `name`; returns the error's errno value, or 0.
int OpenInput(const std::string &name);

// The input that the host opened, its bytes as the host gives them: the batch tool tells their
// encoding. The host's input is all there: a read never waits on it.
class HostInput : public batch::InputSource {
public:
    long Read(char *into, std::size_t size) override;
};

}  // namespace tributello::web
