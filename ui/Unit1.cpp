// SPDX-License-Identifier: EUPL-1.2
#include "Unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "application.h"
#include "checks.h"
#include "dialogs.h"
#include "errors.h"
#include "messages.h"
#include "pause.h"
#include "print_module.h"
#include "regional.h"
#include "report.h"
#include "shell.h"
#include "sound.h"
#include "window.h"

namespace tributello {

TForm1 *Form1 = nullptr;

namespace {

QString WindowText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

void Ding() {
    platform::PlaySoundA("Ding.Wav", nullptr, platform::SND_ASYNC);
}

void Warning(const char *message) {
    platform::MessageDlg(message, platform::MsgDlgType::mtWarning, platform::mbOK, 0);
}

// Shows `window` as the active window. Hiding the active window deactivates it inside Qt at once,
// but the display's focus, which leaves during the pause and comes back when the window manager
// maps the window again, is still the window's in Qt's eyes: Qt would then never activate the
// window again, and it would take keys without looking focused, with no caret and no focus for
// assistive technology. So where the display's focus is still on the window, Qt is told so here;
// otherwise the request goes to the window manager and Qt follows when the focus arrives.
void Activate(QWidget *window) {
    window->raise();
    window->activateWindow();
    if (QGuiApplication::focusWindow() == window->windowHandle() &&
        QApplication::activeWindow() != window) {
        QApplication::setActiveWindow(window);
    }
}

// To assistive technology the window is a frame with its caption as its name (a plain widget
// would be a nameless filler), and Panel1, which holds the numeric fields' captions, a group.
QAccessibleInterface *AccessibleControl(const QString &className, QObject *object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String(TForm1::staticMetaObject.className())) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    if (className == QLatin1String("QFrame") && widget->objectName() == QLatin1String("Panel1") &&
        qobject_cast<TForm1 *>(widget->parentWidget()) != nullptr) {
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    }
    return nullptr;
}

Date Today() {
    const QDate today = QDate::currentDate();
    return Date{today.year(), today.month(), today.day()};
}

}  // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent) {
    Form1 = this;
    static const bool accessibleControls = (QAccessible::installFactory(AccessibleControl), true);
    (void)accessibleControls;
    setupUi(this);
    Timer1 = new ui::Timer(this);
    platform::ConnectHandler(Eseguibtn, &QPushButton::clicked, this, &TForm1::EseguibtnClick);
    platform::ConnectHandler(StampaBtn, &QPushButton::clicked, this, &TForm1::StampaBtnClick);
    platform::ConnectHandler(ResetBtn, &QPushButton::clicked, this, &TForm1::ResetBtnClick);
    platform::ConnectHandler(ChiudiBtn, &QPushButton::clicked, this, &TForm1::ChiudiBtnClick);
    platform::ConnectHandler(InfoBtn, &QPushButton::clicked, this, &TForm1::InfoBtnClick);
    platform::ConnectHandler(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    // StatusBar1 shows hints by itself, as a status line with automatic hints does.
    hints_ = new ui::HintTracker(StatusBar1, this);
    clock_ = ui::ClockSettingsFor(QLocale::system());
    FormCreate(this);
    // The clock stands in the window's first frame, not only from the first tick a second later.
    Timer1Timer(this);
    // Fonts and texts set: the status lines are laid out before the first frame.
    StatusBar1->LayOutNow();
    StatusBar2->LayOutNow();
}

TForm1::~TForm1() {
    // The hook must not outlive the window it calls.
    if (platform::Application *app = platform::Application::Instance()) {
        app->SetOnException({});
    }
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::FormCreate(QObject * /*Sender*/) {
    if (platform::Application *app = platform::Application::Instance()) {
        app->SetOnException([this](QObject *sender, std::exception_ptr failure) {
            AppException(sender, std::move(failure));
        });
    }
    for (ui::StatusBar *bar : {StatusBar1, StatusBar2}) {
        QFont font = bar->font();
        font.setPointSize(10);
        font.setBold(true);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
        bar->setFont(font);
    }
    // The numeric fields in the order they stand on the screen, as the form description has it.
    setTabOrder(LEdit3, Edit1);
    setTabOrder(Edit1, Edit6);
    setTabOrder(Edit6, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, Eseguibtn);
}

ui::Edit *TForm1::Control(model::Field field) const {
    ui::Edit *const controls[model::kFieldCount] = {LEdit1, LEdit2, LEdit3, Edit1, Edit2,
                                                    Edit3,  Edit4,  Edit5,  Edit6};
    return controls[static_cast<int>(field)];
}

void TForm1::Write(const std::vector<model::FieldWrite> &writes) {
    for (const model::FieldWrite &write : writes) {
        Control(write.field)->setText(WindowText(write.text));
    }
}

void TForm1::EseguibtnClick(QObject * /*Sender*/) {
    // The separator is read anew by every command, so a change of the regional settings counts
    // from the next command on: the same as re-reading it when the system announces the change.
    const char separator = platform::DecimalSeparator();

    model::FieldTexts texts;
    std::string utf8[model::kFieldCount];
    for (int i = 0; i < model::kFieldCount; ++i) {
        utf8[i] = Control(model::Field(i))->text().toStdString();
        texts[i] = utf8[i];
    }
    const model::ComputeOutcome outcome = model::Compute(texts, separator, Today());

    // A text that is not a number, or an overflow, leaves here for AppException with nothing
    // changed.
    if (outcome.inputError) {
        if (outcome.check.stop == CheckStop::kOverflow) {
            throw OverflowError();
        }
        throw ConversionError();
    }
    if (!outcome.report.empty()) {
        Memo1->ClearLines();
        for (const std::string &line : outcome.report) {
            Memo1->AddLine(WindowText(line));
        }
    }
    for (const model::Warning &warning : outcome.warnings) {
        if (warning.ding) {
            Ding();
        }
        Warning(warning.message);
        Write(warning.writes);
        Control(warning.focus)->SetFocus();
        if (warning.emptiesReport) {
            Memo1->ClearLines();
        }
    }
}

void TForm1::AppException(QObject * /*Sender*/, std::exception_ptr /*E*/) {
    const model::InputErrorOutcome outcome = model::InputError();
    platform::MessageBoxA(this, outcome.message, outcome.caption, platform::MB_OK);
    if (outcome.dingAfterBox) {
        Ding();
    }
    Write(outcome.writes);
}

void TForm1::ResetBtnClick(QObject * /*Sender*/) {
    const model::ResetOutcome outcome = model::Reset();
    Write(outcome.writes);
    if (outcome.emptiesReport) {
        Memo1->ClearLines();
    }
    Form1->setEnabled(false);
    Form1->setEnabled(true);
    Form1->hide();
    // Hand the hiding to the display now, so that the window really is off the screen during the
    // pause rather than being hidden and shown again in one go afterwards; no event of the
    // program's own is handled meanwhile.
    platform::FlushDisplay();
    platform::Sleep(50);
    Form1->show();
    Activate(Form1);
    Control(outcome.focus)->SetFocus();
}

void TForm1::ChiudiBtnClick(QObject * /*Sender*/) {
    close();
}

void TForm1::StampaBtnClick(QObject * /*Sender*/) {
    // The report area's lines as they stand; a printer error goes to AppException.
    PrintReportOnDemand(Memo1->Lines());
}

void TForm1::InfoBtnClick(QObject * /*Sender*/) {
    Ding();
    if (platform::MessageDlg(messages::kInformation, platform::MsgDlgType::mtInformation,
                             platform::mbYes | platform::mbNo, 0) == platform::mrYes) {
        platform::ShellExecuteA(Form1, nullptr, messages::kFeedbackLink, nullptr, nullptr,
                                platform::SW_SHOWNORMAL);
    }
}

void TForm1::Timer1Timer(QObject * /*Sender*/) {
    const QString text = ui::ClockText(QDateTime::currentDateTime(), clock_);
    if (text != StatusBar2->SimpleText()) {
        StatusBar2->SetSimpleText(text);
    }
}

void TForm1::keyPressEvent(QKeyEvent *event) {
    if (const int key = ui::AltAcceleratorKey(event)) {
        if (ui::Button *button = ui::AcceleratorButton(this, key)) {
            button->animateClick();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        clock_ = ui::ClockSettingsFor(QLocale::system());
    }
}

void TForm1::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (placed_ || event->spontaneous()) {
        return;
    }
    placed_ = true;
    if (const QScreen *where = screen()) {
        const QRect area = where->availableGeometry();
        const QSize size = frameGeometry().size();
        move(area.left() + std::max(0, (area.width() - size.width()) / 2),
             area.top() + std::max(0, (area.height() - size.height()) / 2));
    }
}

}  // namespace tributello
