// SPDX-License-Identifier: EUPL-1.2
// The main window as data and rules, for every front end that shows it (the desktop window and
// the web page): its fields, and what the Compute command, the input-error handler and Reset do
// to them. Standard C++ only: no toolkit, no clock, no locale. The date and the decimal
// separator come in as values.
//
// Texts are UTF-8, as the front ends hold them, except the messages, which are the program's
// Windows-1252 texts of messages.h (a lone carriage return breaks their lines).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "report.h"

namespace tributello::model {

// The edit fields, by their names.
enum class Field { LEdit1, LEdit2, LEdit3, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6 };
inline constexpr int kFieldCount = 9;

enum class FieldKind {
    kName,    // upper-case entry, the window's own colour
    kNumber,  // yellow, read by the number rule
};

struct FieldInfo {
    Field field;
    std::string_view name;  // "Edit1"
    // The captions above the field, one per line of its label ("Percentuale", "di possesso"),
    // with the names of their labels.
    std::array<std::string_view, 2> captions;
    std::array<std::string_view, 2> captionNames;
    std::string_view label;  // the captions joined by one blank: the field's accessible name
    std::string_view hint;   // exactly as stored, leading blanks included
    std::string_view defaultText;
    FieldKind kind;
    int tabOrder;
};

// The nine fields in tab order: LEdit1, LEdit2, LEdit3, Edit1, Edit6, Edit2, Edit3, Edit4,
// Edit5.
extern const std::array<FieldInfo, kFieldCount> kFields;

const FieldInfo &InfoOf(Field field);

// The buttons, in tab order: Eseguibtn, StampaBtn, ResetBtn, ChiudiBtn, InfoBtn.
struct ButtonInfo {
    std::string_view name;
    std::string_view caption;  // "&Esegui": the letter after "&" is the accelerator
    std::string_view hint;
    bool tabStop;  // InfoBtn is reached by the mouse and its accelerator only
};
extern const std::array<ButtonInfo, 5> kButtons;

// The texts of the nine fields as they stand, indexed by Field.
using FieldTexts = std::array<std::string_view, kFieldCount>;

// One field set to a text.
struct FieldWrite {
    Field field;
    std::string_view text;
};

// A warning box of the Compute command and what follows it. The ding, where there is one,
// starts just before the box opens; the rest is done in this order once the box has closed.
struct Warning {
    const char *message;  // messages.h
    bool ding;
    std::vector<FieldWrite> writes;
    Field focus;
    bool emptiesReport;
};

// What one Compute command does, in this order: when `inputError`, nothing but the input-error
// handler (InputError); otherwise the report area is filled with `report` where it is not
// empty, then each warning is shown with what follows it.
struct ComputeOutcome {
    CheckOutcome check;
    bool inputError = false;  // a numeric text that is no number, or an amount that overflows
    std::vector<std::string> report;  // the 23 lines, names as typed
    std::vector<Warning> warnings;
};

// The Compute command on the fields' texts: CheckComputation (checks.h) in its order, the same as
// the batch tool's, a name holding a control character refused in its place there. A text that
// is not valid UTF-8 is no number, and no name. `today` is the report's date.
ComputeOutcome Compute(const FieldTexts &texts, char separator, const Date &today);

// The field that a check names: the numeric field of a NumberField, the name field of a
// control-character stop.
Field FieldOf(NumberField field);

// A numeric field that the input error is owed to, and why, for a front end that names the
// cause beside the field (the page): a Windows-1252 text of messages.h.
struct FieldProblem {
    Field field;
    std::string reason;
};

// The causes of Compute's input error: in tab order, each numeric field whose text the number
// rule refuses (WhyNotANumber, number.h), the decimal separator named after the reason; where
// every number reads but an amount overflows, the amount out of range (CheckOutcome::field).
// Empty where Compute shows no input error, or where only a name is not UTF-8.
std::vector<FieldProblem> InputProblems(const FieldTexts &texts, char separator);

// The input-error handler: the box, closed, then the ding, then the writes in their order.
struct InputErrorOutcome {
    const char *message;  // messages.h
    std::string_view caption;
    bool dingAfterBox;
    std::vector<FieldWrite> writes;
};
InputErrorOutcome InputError();

// Reset: the writes in their order, the report area emptied, then (after the window's blink)
// the focus.
struct ResetOutcome {
    std::vector<FieldWrite> writes;
    bool emptiesReport;
    Field focus;
};
ResetOutcome Reset();

// The 23 lines of the payment report, in UTF-8, with the names exactly as typed (any Unicode
// text) and the two numeric texts as typed.
std::vector<std::string> ReportLines(std::string_view nome, std::string_view cognome,
                                     std::string_view codiceFiscale, std::string_view aliquota,
                                     std::string_view rendita, const IciAmounts &amounts,
                                     const Date &date, char separator);

// Upper-case entry: each character of `text` (UTF-8) whose upper case is a different single
// character of Windows-1252 becomes that upper case ("ß" and "µ" stay, and so does every
// character outside Windows-1252 but "ı" and "ſ", whose upper cases are "I" and "S").
std::string UpperCaseName(std::string_view text);

// The decimal separator of a decimal symbol (UTF-8): its first character as one Windows-1252
// byte; a full stop where the symbol is empty, not UTF-8, or starts with a character that
// Windows-1252 cannot hold (the Arabic "٫"), so that the window, the batch tool and the page
// read numbers alike.
char SeparatorOf(std::string_view symbol);

}  // namespace tributello::model
