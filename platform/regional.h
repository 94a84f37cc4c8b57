// SPDX-License-Identifier: EUPL-1.2
// The user's regional settings, as the program uses them.
#pragma once

namespace tributello::platform {

// The decimal separator of the user's decimal symbol by model::SeparatorOf: its first character
// as a Windows-1252 byte, a full stop where there is none or that code page cannot hold it. Read
// anew on every call, so that a change of the settings applies to the next command. On Linux the
// symbol is the system locale's (QLocale::system()); on Windows it is the user default locale's
// LOCALE_SDECIMAL, with the user's own choice in the regional settings.
char DecimalSeparator();

}  // namespace tributello::platform
