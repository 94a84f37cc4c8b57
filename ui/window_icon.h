// SPDX-License-Identifier: EUPL-1.2
// The window's icon: resources/tributello.png, compiled in as its pixels (window_icon.inc).
#pragma once

#include <QIcon>
#include <QImage>

namespace tributello::ui {

// The icon's picture, 32 x 32.
QImage WindowIconImage();
QIcon WindowIcon();

}  // namespace tributello::ui
