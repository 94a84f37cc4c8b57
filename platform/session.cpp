// SPDX-License-Identifier: EUPL-1.2
#include "session.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogContext>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tributello::platform {
namespace {

// Stops the program with a plain message when it has no graphical session, and holds Qt's messages
// back until then. The guard checks the environment, then installs Hold, which queues into
// messages_. A fatal message ends the process through NoSession; otherwise Release restores the
// earlier handler and replays the queue in order.
const char *program_ = "";
struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};
QList<HeldMessage> messages_;

[[noreturn]] void NoSession(const QString &detail) {
    std::fprintf(stderr,
                 "%s: serve una sessione grafica: la finestra non si può aprire senza un display "
                 "(DISPLAY o WAYLAND_DISPLAY).\n",
                 program_);
    if (!detail.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", program_, detail.toLocal8Bit().constData());
    }
    // _Exit runs no destructors or exit handlers and may leave streams unflushed.
    std::fflush(stderr);
    std::_Exit(kNoGraphicalSession);
}

void Hold(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtFatalMsg) {
        // The first thing Qt said about its platform is the reason ("could not connect to
        // display :1"); its fatal message only blames the plugins.
        for (const HeldMessage &m : messages_) {
            if (m.category.startsWith(QLatin1String("qt.qpa"))) {
                NoSession(m.text);
            }
        }
        NoSession(QString());
    }
    // The category is copied because the context's pointer need not outlive this call; null
    // becomes empty.
    messages_.append({type, QString::fromUtf8(context.category ? context.category : ""), text});
}

bool PlatformChosen(int argc, char **argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

GraphicalSessionGuard::GraphicalSessionGuard(const char *program, int argc, char **argv) {
    program_ = program;
    // A platform named explicitly, such as `-platform offscreen`, may need no display, so it skips
    // this test.
    if (!PlatformChosen(argc, argv) && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        NoSession(QString());
    }
    messages_.clear();
    previous_ = qInstallMessageHandler(Hold);
    active_ = true;
}

void GraphicalSessionGuard::Release() {
    if (!active_) {
        return;
    }
    active_ = false;
    // Restored before the replay: qt_message_output calls the installed handler, and Hold would
    // queue each message again.
    qInstallMessageHandler(previous_);
    const QList<HeldMessage> held = std::exchange(messages_, {});
    for (const HeldMessage &m : held) {
        // The context keeps only a pointer, so these bytes must live through the call below.
        const QByteArray category = m.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        qt_message_output(m.type, context, m.text);
    }
}

}  // namespace tributello::platform
