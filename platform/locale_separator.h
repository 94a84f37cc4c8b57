// SPDX-License-Identifier: EUPL-1.2
// The decimal separator of a locale named as the environment names it ("it_IT.UTF-8",
// "de_CH@euro", "sr_Latn_RS"), as Qt's locale data gives it: the same answer as
// model::SeparatorOf(QLocale(name).decimalPoint()), without Qt.
#pragma once

#include <string_view>

namespace tributello::platform {

// "," or ".". A name that names no language Qt knows, "C" and "POSIX" among them, gives ".".
char SeparatorOfLocaleName(std::string_view name);

}  // namespace tributello::platform
