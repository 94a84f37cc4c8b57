// SPDX-License-Identifier: EUPL-1.2
#include "regional.h"

#include <QLocale>
#include <QString>

#include "window.h"

namespace tributello::platform {

// Hands the system locale's decimal symbol, as UTF-8, to SeparatorOf, which reduces it to one
// byte.
char DecimalSeparator() {
    return model::SeparatorOf(QLocale::system().decimalPoint().toStdString());
}

}  // namespace tributello::platform
