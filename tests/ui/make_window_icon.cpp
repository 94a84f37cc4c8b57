// SPDX-License-Identifier: EUPL-1.2
// Writes ui/window_icon.inc: the window's icon, resources/tributello.png, as the pixels it holds,
// so that the window shows it without asking Qt's image plug-ins whether they read PNG files.
//   build/tests/ui/make_window_icon resources/tributello.png > ui/window_icon.inc
#include <QImage>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: make_window_icon ICON.png\n", stderr);
        return 2;
    }
    const QImage icon =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull()) {
        std::fprintf(stderr, "make_window_icon: %s is no image\n", argv[1]);
        return 1;
    }
    std::printf(
        "// SPDX-License-Identifier: EUPL-1.2\n"
        "// Made by tests/ui/make_window_icon from resources/tributello.png; do not edit.\n"
        "constexpr int kWindowIconSize = %d;\n"
        "constexpr unsigned kWindowIconPixels[] = {\n",
        icon.width());
    for (int y = 0; y < icon.height(); ++y) {
        std::printf("   ");
        for (int x = 0; x < icon.width(); ++x) {
            std::printf(" 0x%08x,", icon.pixel(x, y));
            if (x % 8 == 7 && x + 1 < icon.width()) {
                std::printf("\n   ");
            }
        }
        std::printf("\n");
    }
    std::printf("};\n");
    return 0;
}
