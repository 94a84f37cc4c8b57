// SPDX-License-Identifier: EUPL-1.2
// The message boxes: the warning box of the Compute command, the information box and the
// input-error box.
//
// Texts are Windows-1252 bytes, as the program's core keeps them; a lone carriage return in a
// message is a line break on screen. Every box is modal to the application's main window and
// takes its captions and buttons in English.
#pragma once

#include <QWidget>

#include <string_view>

namespace tributello::platform {

// The kinds of message dialog the program shows.
enum class MsgDlgType { mtWarning, mtInformation };

// Button sets; a set is a bit mask of these.
enum MsgDlgBtn : unsigned { mbOK = 1u << 0, mbYes = 1u << 1, mbNo = 1u << 2 };
using MsgDlgButtons = unsigned;

// The answers a box can give.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrYes = 6, mrNo = 7 };

// The platform's message dialog, centred on the screen, modal to the main window. mtWarning:
// caption "Warning", the exclamation icon, the message beside it; with mbOK one button "OK" that
// is both the default and the cancel button, so OK, Enter, Esc and the close box all close it
// (answer mrOk). mtInformation: caption "Information" and the information icon. With
// mbYes | mbNo two buttons "&Yes" and "&No" side by side, Yes the default (Enter, Space) and No
// the cancel button (Esc). The close box gives mrNo too: closing the box answers nothing, and
// the program acts only on mrYes.
// `helpContext` is accepted and unused: the program has no help.
int MessageDlg(std::string_view message, MsgDlgType type, MsgDlgButtons buttons, int helpContext);

// Flags of MessageBoxA; MB_OK alone is one button "OK" and no icon.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr int IDOK = 1;

// The system's plain message box, modal to `owner`: caption, text, one button "OK" that also
// answers Enter, Esc and the close box. Returns IDOK when closed.
int MessageBoxA(QWidget *owner, std::string_view text, std::string_view caption, unsigned type);

}  // namespace tributello::platform
