// SPDX-License-Identifier: EUPL-1.2
#include "dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QString>

#include "application.h"
#include "cp1252.h"

namespace tributello::platform {

namespace {

// A Windows-1252 text as the box shows it: a carriage return (alone or before a line feed)
// starts a new line.
QString BoxText(std::string_view text) {
    QString shown = QString::fromStdString(Cp1252ToUtf8(text));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// The main window, or whatever window is active when there is none yet.
QWidget *DefaultOwner() {
    if (Application *app = Application::Instance(); app && app->MainForm()) {
        return app->MainForm();
    }
    return QApplication::activeWindow();
}

// A message box that opens centred on the screen of its owner instead of over the owner.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override {
        QMessageBox::showEvent(event);  // lays the box out and gives it its size
        if (event->spontaneous()) {
            return;
        }
        const QScreen *where = parentWidget() ? parentWidget()->screen() : screen();
        if (where) {
            QRect frame = frameGeometry();
            frame.moveCenter(where->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

// One OK button that is the default and the cancel button alike, a plain text button as the
// system's boxes have (some Qt styles would add an icon).
void OnlyOk(QMessageBox &box) {
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    ok->setIcon(QIcon());
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
}

// "&Yes" the default, "&No" the cancel button, which Qt also takes for the close box.
// Both take the same role, so that every desktop's button order keeps Yes first.
void YesNo(QMessageBox &box, QAbstractButton *&yes, QAbstractButton *&no) {
    QPushButton *yesButton = box.addButton(QStringLiteral("&Yes"), QMessageBox::ActionRole);
    QPushButton *noButton = box.addButton(QStringLiteral("&No"), QMessageBox::ActionRole);
    box.setDefaultButton(yesButton);
    box.setEscapeButton(noButton);
    yes = yesButton;
    no = noButton;
}

// The dialog's buttons stand centred below the message.
void CentreButtons(QMessageBox &box) {
    if (auto *row = box.findChild<QDialogButtonBox *>()) {
        row->setCenterButtons(true);
    }
}

}  // namespace

int MessageDlg(std::string_view message, MsgDlgType type, MsgDlgButtons buttons,
               int /*helpContext*/) {
    ScreenCentredBox box(DefaultOwner());
    box.setTextFormat(Qt::PlainText);
    box.setText(BoxText(message));
    switch (type) {
        case MsgDlgType::mtWarning:
            box.setWindowTitle(QStringLiteral("Warning"));
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgDlgType::mtInformation:
            box.setWindowTitle(QStringLiteral("Information"));
            box.setIcon(QMessageBox::Information);
            break;
    }
    if ((buttons & (mbYes | mbNo)) == (mbYes | mbNo)) {
        QAbstractButton *yes = nullptr;
        QAbstractButton *no = nullptr;
        YesNo(box, yes, no);
        CentreButtons(box);
        box.exec();
        return box.clickedButton() == yes ? mrYes : mrNo;
    }
    if (buttons & mbOK) {
        OnlyOk(box);
    }
    CentreButtons(box);
    box.exec();
    return mrOk;
}

int MessageBoxA(QWidget *owner, std::string_view text, std::string_view caption,
                unsigned /*type: MB_OK is the only one used*/) {
    QMessageBox box(owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(BoxText(caption));
    box.setText(BoxText(text));
    box.setIcon(QMessageBox::NoIcon);
    OnlyOk(box);
    box.exec();
    return IDOK;
}

}  // namespace tributello::platform
