// SPDX-License-Identifier: EUPL-1.2
// The application object: the program's name towards the system, its main window, the event
// loop, and the one hook that receives every exception escaping an event handler.
#pragma once

#include <QApplication>
#include <QObject>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace tributello::platform {

class Application : public QApplication {
public:
    // Receives the object whose handler failed (may be null) and the failure.
    using ExceptionHook = std::function<void(QObject *sender, std::exception_ptr failure)>;

    Application(int &argc, char **argv);
    ~Application() override;

    // The running application object; null before it is created.
    static Application *Instance();

    // The program's name towards the system (WM_CLASS, the taskbar). The window's title bar shows
    // only the window's own caption: no display name is set, so Qt appends nothing to it.
    void SetTitle(const QString &title);

    // Creates the main window, which the application owns from then on. The reference is set
    // before the window is built, so the window's constructor may already use it.
    template <typename Form>
    void CreateForm(Form *&reference) {
        reference = nullptr;
        auto form = std::make_unique<Form>();
        reference = form.get();
        mainForm_ = std::move(form);
    }
    QWidget *MainForm() const { return mainForm_.get(); }

    // Shows the main window and runs the event loop until it closes; returns the exit code.
    int Run();

    // The exception hook. Until one is installed a failure is written to the standard error
    // stream and the program goes on.
    void SetOnException(ExceptionHook hook) { onException_ = std::move(hook); }

    // Hands a failure to the hook. Never throws: a failure of the hook itself is swallowed.
    void HandleException(QObject *sender, std::exception_ptr failure) noexcept;

    // Catches what escapes the dispatch of an event (a handler of our own widgets) and hands it
    // to the hook; the event then counts as handled.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::unique_ptr<QWidget> mainForm_;
    ExceptionHook onException_;
};

// Hands every request the program has made of the display so far (showing or hiding a window)
// to the display server and waits until the server has handled them, without handling any of
// the program's own events meanwhile. Does nothing where the display is not X11.
void FlushDisplay();

// Runs one event handler; an exception leaving it goes to the application's hook with `sender`.
template <typename Handler>
void InvokeHandler(QObject *sender, Handler &&handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        if (Application *app = Application::Instance()) {
            app->HandleException(sender, std::current_exception());
        }
    }
}

// Binds a signal to a handler method `void Handler(QObject *Sender)` of `receiver`, the signal's
// sender being passed as Sender. Exceptions never unwind through Qt's own frames: each one is
// caught at the handler's edge and goes to the application's hook. Clicks, timer ticks and every
// other signal of the window are connected this way.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection ConnectHandler(Sender *sender, Signal signal, Receiver *receiver,
                                       void (Receiver::*handler)(QObject *)) {
    return QObject::connect(sender, signal, receiver, [sender, receiver, handler] {
        InvokeHandler(sender, [&] { (receiver->*handler)(sender); });
    });
}

}  // namespace tributello::platform
