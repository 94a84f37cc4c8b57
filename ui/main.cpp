// SPDX-License-Identifier: EUPL-1.2
// Tributello: the ICI calculator's window program.
#include <QThreadPool>

#include <cstdio>

#include "Unit1.h"
#include "application.h"
#include "command_line.h"
#include "session.h"
#include "window_icon.h"

namespace {

// Qt's raster engine hands each fill of more than 95 spans (a scroll bar's long lines and its
// gradient, one span a row) to Qt's global thread pool, a thread for every 64 spans, and waits for
// them: for fills of this window's size the hand-overs cost more than the drawing, and at the
// first frame the pool would first start those threads. One thread, started while the window is
// built and kept, does the same drawing with the fewest hand-overs. What is drawn is the same.
void OneDrawingThread() {
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    pool->start([] {});
}

}  // namespace

int main(int argc, char **argv) {
    using namespace tributello;
    switch (ui::ReadCommandLine(argc, argv)) {
        case ui::CommandLineRequest::Help:
            std::fputs(ui::kUsage, stdout);
            return 0;
        case ui::CommandLineRequest::Version:
            std::fputs(ui::kVersion, stdout);
            return 0;
        case ui::CommandLineRequest::Window:
            break;
    }

    platform::GraphicalSessionGuard session("tributello", argc, argv);
    platform::Application application(argc, argv);
    session.Release();
    // What Qt did not take as its own option is no argument of the program's.
    if (argc > 1) {
        std::fprintf(stderr, "tributello: argomento non riconosciuto: %s\n%s", argv[1], ui::kUsage);
        return ui::kUsageError;
    }
    OneDrawingThread();
    application.SetTitle(QStringLiteral("Tributello_v5"));
    // The desktop entry's name: how a Wayland desktop, and a launcher, tie the window to it.
    application.setDesktopFileName(QStringLiteral("tributello"));
    application.CreateForm(Form1);
    Form1->setWindowIcon(ui::WindowIcon());
    return application.Run();
}
