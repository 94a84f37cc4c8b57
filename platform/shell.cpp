// SPDX-License-Identifier: EUPL-1.2
#include "shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tributello::platform {

long long ShellExecuteA(QWidget * /*parent*/, const char * /*operation*/, const char *file,
                        const char * /*parameters*/, const char * /*directory*/,
                        int /*showCommand*/) {
    // The link is the program's own text, never the user's: it is opened as it stands.
    const QUrl link(QString::fromUtf8(file), QUrl::StrictMode);
    return link.isValid() && QDesktopServices::openUrl(link) ? 33 : 2;
}

}  // namespace tributello::platform
