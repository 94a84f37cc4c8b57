// SPDX-License-Identifier: EUPL-1.2
// What the batch tool takes from the system it runs on: today's date, its command line, its
// standard streams and its input file (the output files are target.h's). File names are UTF-8
// throughout, as on Linux.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "report.h"

namespace tributello::batch {

// Today's date by the local clock.
Date Today();

// Makes the standard streams carry bytes unchanged: on Windows no line-end translation and no
// end-of-file byte, so that the input is read and the output written exactly as on Linux.
void UseBinaryStandardStreams();

// Opens a file, given by its UTF-8 name, for reading bytes. Returns null with errno set when it
// cannot. On Windows the name is converted to UTF-16, so that names outside the code page work.
std::FILE *OpenForReading(const std::string &name);

// Opens the null device on any of the standard streams that is closed, so that no file opened
// later takes its number (the messages into -o, the CSV into --pdf). False when it cannot.
bool OpenClosedStandardStreams();

// The number of processor cores the program may use (at least 1).
unsigned CoreCount();

#ifdef _WIN32
// UTF-8 text in UTF-16, the system's own.
std::wstring Utf16(const std::string &text);
// The arguments after the program name, from the UTF-16 command line, in UTF-8.
std::vector<std::string> Utf8Arguments(int argc, wchar_t **argv);
#endif

}  // namespace tributello::batch
