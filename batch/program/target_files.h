// SPDX-License-Identifier: EUPL-1.2
// What target.cpp shares with the system's own halves, target_posix.cpp and target_windows.cpp:
// the table of temporary files removed on a signal, the holding back of those signals while the
// targets are put in place, and the messages.
#pragma once

#include <cstdio>
#include <string>

namespace tributello::batch::files {

// Puts `path` (UTF-8) in a free slot of the table of files removed when a signal ends the
// program; -1 when none is free or the path does not fit.
int Arm(const std::string &path);
void Disarm(int &slot);

// Hold back the signals that end the program from the one call to the other (on POSIX; Windows
// has none to hold), so that the targets are never left half put in place by them.
void HoldSignals();
void ReleaseSignals();

// "tributello-batch: NAME: WHAT".
void Report(std::FILE *errors, const std::string &name, const std::string &what);

inline constexpr const char *kReadOnly = "il file \u00E8 di sola lettura: non viene sostituito";
inline constexpr const char *kNotReplaced = "non sostituito: ";
inline constexpr const char *kMountPoint =
    "\u00E8 un punto di montaggio, che non si pu\u00F2 sostituire";

}  // namespace tributello::batch::files
