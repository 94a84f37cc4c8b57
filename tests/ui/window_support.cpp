// SPDX-License-Identifier: EUPL-1.2
#include "window_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "sound.h"

namespace tributello::testing {

// The log is borrowed, so it must outlive this object. Polling starts at once, but a tick arrives
// only while some event loop runs, be it a wait in the test or the loop of an open box.
BoxAnswerer::BoxAnswerer(std::vector<std::string> *log) : log_(log) {
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start(5);
}

// Runs nested inside the box's own loop, so the command that opened the box goes on only after the
// answer. A modal widget that is no QMessageBox fails the cast and is left open.
void BoxAnswerer::Poll() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (busy_ || !box || !box->isVisible()) {
        return;
    }
    // Waiting for the box to close runs the timer again: one box at a time.
    busy_ = true;
    // Clears the flag on leaving Poll. Were it to stay true, later boxes would go unanswered and
    // hold up the test.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{busy_};
    BoxSeen seen;
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton *button : box->buttons()) {
        seen.buttons << button->text();
    }
    if (box->defaultButton()) {
        seen.defaultButton = box->defaultButton()->text();
    }
    if (box->escapeButton()) {
        seen.escapeButton = box->escapeButton()->text();
    }
    seen.modal = box->isModal();
    if (const auto *row = box->findChild<QDialogButtonBox *>()) {
        seen.buttonsCentred = row->centerButtons();
    }
    // A bare pointer, good for comparing with the window while that still exists; the texts in the
    // record are copies and outlast the box.
    seen.owner = box->parentWidget();
    boxes_.push_back(seen);
    // Logged before the answer is given, so a ding that follows the closing of the box comes after
    // it in the log.
    log_->push_back("box " + seen.caption.toStdString());
    if (snapshot_) {
        snapshot_(seen);
    }
    switch (answer_) {
        case Answer::ClickOk:
            // A box without an OK button gets no click here and ends in the failure below.
            if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
                QTest::mouseClick(ok, Qt::LeftButton);
            }
            break;
        case Answer::ClickYes:
        case Answer::ClickNo:
            for (QAbstractButton *button : box->buttons()) {
                // Matches the caption with its ampersand, so a button with another wording is not
                // found.
                if (button->text() == (answer_ == Answer::ClickYes ? "&Yes" : "&No")) {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
            break;
        case Answer::KeyY:
            QTest::keyClick(box, Qt::Key_Y);
            break;
        case Answer::KeyN:
            QTest::keyClick(box, Qt::Key_N);
            break;
        case Answer::Space:  // on the button that has the focus when the box opens
            if (QWidget *focus = box->focusWidget()) {
                QTest::keyClick(focus, Qt::Key_Space);
            }
            break;
        case Answer::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Answer::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Answer::CloseBox:
            box->close();
            break;
    }
    // A letter key clicks its button with a short animation before the box closes.
    QPointer<QMessageBox> open(box);
    const bool closed = QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 500);
    if (!closed && open) {  // the answer did not close it: fail, never hang
        ADD_FAILURE() << "the box \"" << seen.caption.toStdString() << "\" ignored the answer";
        open->done(0);
    }
}

// The sound hook comes first, to catch a ding from the window's constructor too. The answerer
// comes last, so a box opened before that point would find nobody to close it.
void WindowTest::SetUp() {
    platform::SetPlaySoundHook([this](std::string_view sound, unsigned flags) {
        EXPECT_EQ(sound, "Ding.Wav");
        EXPECT_EQ(flags, platform::SND_ASYNC);
        log.push_back("ding");
    });
    form = std::make_unique<TForm1>();
    ASSERT_EQ(Form1, form.get());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    answerer = std::make_unique<BoxAnswerer>(&log);
}

// The timer goes before the window. The hook goes last because it captures this fixture and may
// still be called while the window is destroyed.
void WindowTest::TearDown() {
    answerer.reset();
    form.reset();
    platform::SetPlaySoundHook({});
}

void WindowTest::Compute() {
    QTest::mouseClick(form->Eseguibtn, Qt::LeftButton);
}

void WindowTest::Fill(const QString &nome, const QString &cognome, const QString &codice,
                      const QStringList &numbers) {
    form->LEdit1->setText(nome);
    form->LEdit2->setText(cognome);
    form->LEdit3->setText(codice);
    QLineEdit *fields[] = {form->Edit1, form->Edit2, form->Edit3,
                           form->Edit4, form->Edit5, form->Edit6};
    // Stops at the shorter of the two: a list of two numbers sets Edit1 and Edit2 and leaves the
    // other four as they were.
    for (int i = 0; i < 6 && i < numbers.size(); ++i) {
        fields[i]->setText(numbers[i]);
    }
}

QStringList WindowTest::Numbers() const {
    return {form->Edit1->text(), form->Edit2->text(), form->Edit3->text(),
            form->Edit4->text(), form->Edit5->text(), form->Edit6->text()};
}

bool WindowTest::FocusSettlesOn(QWidget *widget) const {
    return QTest::qWaitFor([&] { return form->focusWidget() == widget; }, 1000);
}

QStringList WindowTest::MemoLines() const {
    return form->Memo1->Lines();
}

// Follows the names, not the screen: the final "0" belongs to Edit6, which stands second in the
// column.
QStringList DefaultNumbers() {
    return {"00,00", "00,00", "00,00", "100", "12", "0"};
}

}  // namespace tributello::testing
