// SPDX-License-Identifier: EUPL-1.2
// The pixels, not the PNG file: reading a PNG would first have every image plug-in installed
// asked whether it reads the file, each one opened for it, at every start.
#include "window_icon.h"

#include <QPixmap>

namespace tributello::ui {
namespace {

#include "window_icon.inc"

static_assert(sizeof(kWindowIconPixels) == sizeof(unsigned) * kWindowIconSize * kWindowIconSize);

}  // namespace

QImage WindowIconImage() {
    // The image reads the table in place: it is constant and lives as long as the program.
    return QImage(reinterpret_cast<const uchar *>(kWindowIconPixels), kWindowIconSize,
                  kWindowIconSize, kWindowIconSize * int(sizeof(unsigned)), QImage::Format_ARGB32);
}

QIcon WindowIcon() {
    return QIcon(QPixmap::fromImage(WindowIconImage()));
}

}  // namespace tributello::ui
