// SPDX-License-Identifier: EUPL-1.2
// The user's regional settings, as the program uses them.
#pragma once

namespace tributello::platform {

// The decimal separator: the first character of the user's decimal symbol as a Windows-1252 byte,
// and a full stop when the settings give none or a character that code page cannot hold. Read anew
// on every call, so that a change of the settings applies to the next command. On Linux the
// symbol is the system locale's (QLocale::system()); on Windows it is the user default locale's
// LOCALE_SDECIMAL, with the user's own choice in the regional settings.
char DecimalSeparator();

}  // namespace tributello::platform
