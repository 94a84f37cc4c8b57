// SPDX-License-Identifier: EUPL-1.2
// What the batch tests share: files read whole, temporary files, and a run of the tool in the
// process on a list held in memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tributello::batch {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The bytes of the file at `path`, empty when it cannot be read.
std::string Slurp(const std::string &path);

// An empty temporary file, open for reading and writing bytes, removed when closed.
std::FILE *TemporaryFile();

// A temporary file holding `text`, rewound for reading.
std::FILE *FileHolding(const std::string &text);

// Everything written to the file, which is then closed.
std::string ReadBackAndClose(std::FILE *file);

// Runs the tool on `input` held in memory, with the command line `arguments` (a comma as the
// system's separator, 10 May 2006 as today, one job unless they say otherwise).
Outcome RunWith(const std::vector<std::string> &arguments, const std::string &input,
                char systemSeparator = ',');

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string &text);

inline const std::string kHeader =
    "nome;cognome;codice_fiscale;rendita;rivalutazione;aliquota;"
    "detrazione;percentuale;mesi\n";

}  // namespace tributello::batch
