// SPDX-License-Identifier: EUPL-1.2
#include "batch_support.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <sstream>

#include "arguments.h"
#include "batch.h"
#include "input.h"

namespace tributello::batch {

// Gives the batch tests temporary streams and a way to run the tool inside the test process.
// RunWith joins the pieces: it parses the arguments, runs the tool on a MemoryInput with output
// and errors going to temporary files, then reads both back into an Outcome. ReadBackAndClose
// closes the stream it is given, so a stream can be read back only once.
std::string Slurp(const std::string &path) {
    std::string text;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) {
            text.append(block, n);
        }
        std::fclose(f);
    }
    return text;
}

std::FILE *TemporaryFile() {
#ifdef _WIN32
    // msvcrt's tmpfile() creates its file in the root of the drive, where users may not write.
    wchar_t folder[MAX_PATH + 1], path[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"trb", 0, path) == 0) {
        return nullptr;
    }
    // GetTempFileNameW has already created the file; D deletes it on close, and b keeps line ends
    // as written.
    return _wfopen(path, L"w+bD");
#else
    return std::tmpfile();
#endif
}

std::FILE *FileHolding(const std::string &text) {
    std::FILE *file = TemporaryFile();
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::rewind(file);
    return file;
}

std::string ReadBackAndClose(std::FILE *file) {
    std::string text;
    std::rewind(file);
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) {
        text.append(block, n);
    }
    std::fclose(file);
    return text;
}

Outcome RunWith(const std::vector<std::string> &arguments, const std::string &input,
                char systemSeparator) {
    std::FILE *err = TemporaryFile();
    const auto command = ParseArguments(arguments, systemSeparator, {2006, 5, 10}, 1, err);
    // A usage error ends here, before the output file is opened, so only err has to be read and
    // closed.
    if (!command) {
        return {kFailed, "", ReadBackAndClose(err)};
    }
    MemoryInput in(input);
    std::FILE *out = TemporaryFile();
    const int status = Run(command->options, in, "elenco.csv", out, err);
    return {status, ReadBackAndClose(out), ReadBackAndClose(err)};
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // Splits at LF only, so a line of CRLF text keeps its CR. A final LF adds no empty last line,
    // but empty lines in between are kept.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tributello::batch
