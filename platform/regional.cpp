// SPDX-License-Identifier: EUPL-1.2
#include "regional.h"

#include <QLocale>
#include <QString>

#include "cp1252.h"

namespace tributello::platform {

char DecimalSeparator() {
    const QString symbol = QLocale::system().decimalPoint();
    if (symbol.isEmpty()) {
        return '.';
    }
    const QString first = symbol.left(symbol.front().isHighSurrogate() ? 2 : 1);
    const auto single = Utf8ToCp1252(first.toUtf8().toStdString());
    return single && single->size() == 1 ? single->front() : '?';
}

}  // namespace tributello::platform
