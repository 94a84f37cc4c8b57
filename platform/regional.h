// SPDX-License-Identifier: EUPL-1.2
// The user's regional settings, as the program uses them.
#pragma once

namespace tributello::platform {

// The decimal separator: the first character of the system locale's decimal symbol
// (QLocale::system()) as a Windows-1252 byte, "?" when that code page cannot hold it, and a full
// stop when the locale gives none. Read anew on every call, so that a change of the settings
// applies to the next command.
char DecimalSeparator();

}  // namespace tributello::platform
