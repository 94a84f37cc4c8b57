// SPDX-License-Identifier: EUPL-1.2
// The window's tests run the real widgets on Qt's offscreen platform, inside the program's own
// application object, so that failures take the program's own road to AppException.
#include <QByteArray>

#include <gtest/gtest.h>

#include "application.h"

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    tributello::platform::Application application(argc, argv);
    application.SetTitle(QStringLiteral("Tributello_v5"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
