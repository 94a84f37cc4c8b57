// SPDX-License-Identifier: EUPL-1.2
// The window program's command line, read before any window exists: --help and --version answer
// without a display; Qt takes its own options (-platform, -style, ...) when the application
// object starts, and whatever is left after that is an error.
#pragma once

namespace tributello::ui {

enum class CommandLineRequest { Window, Help, Version };

// What the arguments ask for: Help for --help or -h, Version for --version, wherever they stand
// (the first of them counts); otherwise the window.
CommandLineRequest ReadCommandLine(int argc, char **argv);

// The texts of --help and --version (UTF-8, ending with a line break).
extern const char *const kUsage;
extern const char *const kVersion;

// Exit status for arguments that neither the program nor Qt knows.
inline constexpr int kUsageError = 2;

}  // namespace tributello::ui
