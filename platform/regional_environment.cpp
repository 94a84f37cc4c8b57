// SPDX-License-Identifier: EUPL-1.2
// The regional settings of a program without Qt (the batch tool on Linux): the locale the
// environment names for numbers, LC_ALL before LC_NUMERIC before LANG, as Qt reads them, and
// its separator from Qt's locale data (locale_separator.h).
#include <cstdlib>

#include "locale_separator.h"
#include "regional.h"

namespace tributello::platform {

char DecimalSeparator() {
    for (const char *variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return SeparatorOfLocaleName(value);
        }
    }
    return '.';
}

}  // namespace tributello::platform
