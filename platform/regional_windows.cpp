// SPDX-License-Identifier: EUPL-1.2
#include "regional.h"

#include <windows.h>

#include <string_view>
#include <vector>

#include "window.h"

namespace tributello::platform {

char DecimalSeparator() {
    // The user default locale, with what the user chose in the regional settings.
    const int size = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0);
    if (size <= 1) {
        return '.';
    }
    std::vector<wchar_t> symbol(size);
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol.data(), size) <= 1 ||
        symbol[0] == L'\0') {
        return '.';
    }
    // The first character: one UTF-16 unit, or two for a surrogate pair.
    const int units = IS_HIGH_SURROGATE(symbol[0]) && IS_LOW_SURROGATE(symbol[1]) ? 2 : 1;
    char utf8[8];
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, symbol.data(), units, utf8, sizeof utf8, nullptr, nullptr);
    return model::SeparatorOf(std::string_view(utf8, bytes > 0 ? bytes : 0));
}

}  // namespace tributello::platform
