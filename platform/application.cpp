// SPDX-License-Identifier: EUPL-1.2
#include "application.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace tributello::platform {

namespace {

// What a failure says about itself, for the report that stands in until a hook is installed.
const char *Describe(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

// The main window goes before the QApplication base, which must outlive every widget.
Application::~Application() {
    mainForm_.reset();
}

Application *Application::Instance() {
    return dynamic_cast<Application *>(QCoreApplication::instance());
}

void Application::SetTitle(const QString &title) {
    setApplicationName(title);
}

int Application::Run() {
    if (mainForm_) {
        mainForm_->show();
    }
    return exec();
}

void Application::HandleException(QObject *sender, std::exception_ptr failure) noexcept {
    try {
        if (onException_) {
            onException_(sender, failure);
        } else {
            std::fprintf(stderr, "tributello: %s\n", Describe(failure));
        }
    } catch (...) {
        // The hook's own failure has nowhere left to go; the program goes on.
    }
}

bool Application::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        return true;
    }
}

void FlushDisplay() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return;
    }
    // Qt sends its pending requests on its own connection; a round trip on that connection
    // (any request with a reply) then proves the server has handled them. Events arriving
    // meanwhile stay queued for the event loop.
    xcb_connection_t *connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace tributello::platform
