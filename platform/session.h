// SPDX-License-Identifier: EUPL-1.2
// The graphical session that the window needs, checked while the application object starts.
#pragma once

#include <QString>
#include <QtGlobal>

namespace tributello::platform {

// Exit status of a program started without a graphical session.
inline constexpr int kNoGraphicalSession = 2;

// From its construction until Release, a failure of Qt to open the display (which Qt would end
// with an abort and its own message about platform plugins) ends the program at once with
// kNoGraphicalSession and a message saying that it needs a graphical session; where neither
// DISPLAY nor WAYLAND_DISPLAY is set and no platform is chosen (QT_QPA_PLATFORM or -platform),
// the constructor itself ends it so. Qt's other messages meanwhile are held back and written
// out, in order, by Release.
class GraphicalSessionGuard {
public:
    GraphicalSessionGuard(const char *program, int argc, char **argv);
    ~GraphicalSessionGuard() { Release(); }
    GraphicalSessionGuard(const GraphicalSessionGuard &) = delete;
    GraphicalSessionGuard &operator=(const GraphicalSessionGuard &) = delete;

    void Release();

private:
    QtMessageHandler previous_ = nullptr;
    bool active_ = false;
};

}  // namespace tributello::platform
