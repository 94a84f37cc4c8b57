// SPDX-License-Identifier: EUPL-1.2
// The yardstick of the window program's start: the least a Qt Widgets program does to stand a
// window of the same size with a line of text on the screen (a window that draws any text pays
// for the font database once, as the program does).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Finestra minima"));
    window.resize(635, 422);
    QLabel label(QStringLiteral("Tributello"), &window);
    window.show();
    return application.exec();
}
