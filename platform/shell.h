// SPDX-License-Identifier: EUPL-1.2
// Opening a document or a link through the desktop.
#pragma once

#include <QWidget>

namespace tributello::platform {

inline constexpr int SW_SHOWNORMAL = 1;

// Opens `file` (a link such as "mailto:...") with the desktop's handler for it, through
// QDesktopServices, which hands it to xdg-open. `parent`, `operation` (null: the default action),
// `parameters`, `directory` and `showCommand` are accepted for the caller's sake; the desktop
// decides where its program appears. Returns a value above 32 when the desktop took the link,
// 2 when it did not; the program does not look at it.
long long ShellExecuteA(QWidget *parent, const char *operation, const char *file,
                        const char *parameters, const char *directory, int showCommand);

}  // namespace tributello::platform
