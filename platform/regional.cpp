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
    // A symbol that Windows-1252 cannot hold (Arabic, Persian) would become "?": a full stop
    // stands in for it, as for no symbol at all.
    return single && single->size() == 1 && (single->front() != '?' || first == "?")
               ? single->front()
               : '.';
}

}  // namespace tributello::platform
