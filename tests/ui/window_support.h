// SPDX-License-Identifier: EUPL-1.2
// Drives the real window on Qt's offscreen platform: answers its modal boxes as a user would and
// records, in one log, each box and each ding in the order they happen.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Unit1.h"

namespace tributello::testing {

// What a box showed when it was answered.
struct BoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    bool modal = false;
    bool buttonsCentred = false;
    QWidget *owner = nullptr;
};

// How the user closes a box.
enum class Answer { ClickOk, ClickYes, ClickNo, KeyY, KeyN, Enter, Space, Escape, CloseBox };

// Watches for modal message boxes (a 5 ms timer, which the box's own event loop keeps running)
// and closes each as soon as it is open, after recording it and running the snapshot callback.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(std::vector<std::string> *log);

    void SetAnswer(Answer answer) { answer_ = answer; }
    // Runs while a box is open, before it is answered: for looking at the window behind it.
    void OnOpen(std::function<void(const BoxSeen &)> snapshot) { snapshot_ = std::move(snapshot); }
    const std::vector<BoxSeen> &Boxes() const { return boxes_; }

private:
    void Poll();

    std::vector<std::string> *log_;
    QTimer timer_;
    Answer answer_ = Answer::ClickOk;
    std::function<void(const BoxSeen &)> snapshot_;
    std::vector<BoxSeen> boxes_;
    bool busy_ = false;
};

// A fresh, shown and active main window for every test, with its dings recorded (never played)
// and its boxes answered.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Clicks Esegui with the mouse; returns when the command, boxes included, has ended.
    void Compute();
    // Fills the names and the six numeric fields (in the order Edit1 .. Edit6).
    void Fill(const QString &nome, const QString &cognome, const QString &codice,
              const QStringList &numbers);
    QStringList Numbers() const;
    // Waits (up to a second) for `widget` to be the window's focus: the one that has the focus
    // while the window is active, and gets it back when the window becomes active again. (With
    // no window manager offscreen, nothing re-activates the window when a box has closed.)
    bool FocusSettlesOn(QWidget *widget) const;
    QStringList MemoLines() const;

    std::unique_ptr<TForm1> form;
    std::vector<std::string> log;  // "ding" and "box <caption>", in order
    std::unique_ptr<BoxAnswerer> answerer;
};

// The field defaults, Edit1 .. Edit6.
QStringList DefaultNumbers();

}  // namespace tributello::testing

// Readable QStrings in test failures.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}
