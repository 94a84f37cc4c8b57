// SPDX-License-Identifier: EUPL-1.2
// Runs the printing tests with an application object (QPrinter needs one) and without a
// display. They need the private print server of cups_sandbox.sh: without it they fail.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>

#include "cups_support.h"

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (const QString missing = tributello::cupstest::CupsSandbox::Missing(); !missing.isEmpty()) {
        std::fprintf(stderr, "FAILED: no print server: %s\n", qPrintable(missing));
        return 1;
    }
    return RUN_ALL_TESTS();
}
