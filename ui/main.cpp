// SPDX-License-Identifier: EUPL-1.2
// Tributello: the ICI calculator's window program.
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <cstdio>

#include "Unit1.h"
#include "application.h"
#include "command_line.h"
#include "session.h"

namespace {

// The window's icon (resources/), read as the PNG it is: a QIcon made from the file's name would
// first have every image plugin installed asked whether it reads the file, each one opened for it.
QIcon WindowIcon() {
    QImageReader reader(QStringLiteral(":/tributello.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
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
    application.SetTitle(QStringLiteral("Tributello_v5"));
    // The desktop entry's name: how a Wayland desktop, and a launcher, tie the window to it.
    application.setDesktopFileName(QStringLiteral("tributello"));
    application.CreateForm(Form1);
    Form1->setWindowIcon(WindowIcon());
    return application.Run();
}
