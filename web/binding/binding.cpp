// SPDX-License-Identifier: EUPL-1.2
// The module's entry points for the page, its list worker and Node. Texts cross as UTF-8; inside,
// everything is the program's Windows-1252, exactly as in the window and the batch tool.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "clock.h"
#include "cp1252.h"
#include "errors.h"
#include "messages.h"
#include "number.h"
#include "report.h"
#include "window.h"

using namespace tributello;

namespace {

// The stops of CheckComputation, in the order of CheckStop.
const char *const kStops[] = {"not-a-number",
                              "overflow",
                              "nome-empty",
                              "cognome-empty",
                              "codice-fiscale-empty",
                              "saldo-not-above-zero",
                              "nome-control",
                              "cognome-control",
                              "codice-fiscale-control",
                              "report"};
static_assert(std::size(kStops) == static_cast<std::size_t>(CheckStop::kReport) + 1);
const char *const kFields[] = {"rendita",     "aliquota", "detrazione",
                               "percentuale", "mesi",     "rivalutazione"};
// The texts of a computation by model::Field, as the checks name them.
const char *const kInputNames[model::kFieldCount] = {"nome",        "cognome",  "codiceFiscale",
                                                     "rendita",     "aliquota", "detrazione",
                                                     "percentuale", "mesi",     "rivalutazione"};

std::string result;         // what the last call returned as text
std::vector<char> scratch;  // where the host puts the texts of a call

// The texts of a call with their lengths, so that any byte, a NUL included, is text: a count,
// then each text's length in bytes (32-bit words in the module's byte order), then the texts one
// after the other.
class SizedTexts {
public:
    explicit SizedTexts(const char *at) : at_(at) {
        std::memcpy(&count_, at_, 4);
        bytes_ = at_ + 4 * (1 + std::size_t(count_));
    }
    std::uint32_t Count() const { return count_; }
    // The next text; empty after the last.
    std::string_view Next() {
        if (next_ >= count_) {
            return {};
        }
        std::uint32_t length = 0;
        std::memcpy(&length, at_ + 4 * (1 + std::size_t(next_)), 4);
        ++next_;
        const std::string_view text(bytes_, length);
        bytes_ += length;
        return text;
    }

private:
    const char *at_;
    const char *bytes_;
    std::uint32_t count_ = 0;
    std::uint32_t next_ = 0;
};

const char *Answer(std::string text) {
    result = std::move(text);
    return result.c_str();
}

void AppendWrites(std::string &out, const std::vector<model::FieldWrite> &writes) {
    for (std::size_t i = 0; i < writes.size(); ++i) {
        out += i == 0 ? "" : ";";
        out += model::InfoOf(writes[i].field).name;
        out += '=';
        out += writes[i].text;
    }
}

// The nine texts of a call, sized (SizedTexts), in the order of the window's fields (their tab
// order, as tb_window gives them), as the model takes them; then the decimal symbol's separator.
model::FieldTexts FieldTextsOf(SizedTexts &in, char &separator) {
    model::FieldTexts fields;
    for (const model::FieldInfo &info : model::kFields) {
        fields[static_cast<int>(info.field)] = in.Next();
    }
    separator = model::SeparatorOf(in.Next());
    return fields;
}

}  // namespace

extern "C" {

// Room for `size` bytes of texts for the next call.
EMSCRIPTEN_KEEPALIVE char *tb_scratch(int size) {
    scratch.resize(static_cast<std::size_t>(size));
    return scratch.data();
}

// 1 when the first text is a number by the number rule, read with the separator of the decimal
// symbol in the second; else 0. `texts` are sized (SizedTexts).
EMSCRIPTEN_KEEPALIVE int tb_read_number(const char *texts) {
    SizedTexts in(texts);
    const std::optional<std::string> single = Utf8ToCp1252(in.Next());
    const std::string_view symbol = in.Next();
    if (!single) {
        return 0;
    }
    try {
        ReadNumber(*single, model::SeparatorOf(symbol));
        return 1;
    } catch (const ConversionError &) {
        return 0;
    }
}

// The Compute command of the window's model (model::Compute). `texts` are sized (SizedTexts):
// the nine fields' texts in the window's tab order (tb_window), then the decimal symbol; the date
// is the day of the report. The answer's first line is "STOP FIELD PERCENTUALE MESI" (STOP the
// check that stopped, kStops; FIELD the number it names with not-a-number and overflow, else "-";
// the last two 1 for a value out of range); with a report, its 23 lines follow; then one line for
// each warning, in order: "warning", the message (its line breaks carriage returns), the ding (1
// before the box), the writes after it ("Edit4=100;Edit5=12"), the field that gets the focus and
// whether the report area is emptied (1), separated by tabs. Every line is ended by a line feed.
EMSCRIPTEN_KEEPALIVE const char *tb_compute(const char *texts, int year, int month, int day) {
    SizedTexts in(texts);
    char separator = '.';
    const model::FieldTexts fields = FieldTextsOf(in, separator);
    const model::ComputeOutcome outcome = model::Compute(fields, separator, Date{year, month, day});
    const CheckOutcome &check = outcome.check;
    // A text that is not UTF-8 stops as a number that is not one: the check's own default.
    std::string answer = kStops[static_cast<int>(check.stop)];
    answer += ' ';
    answer += check.stop == CheckStop::kNotANumber || check.stop == CheckStop::kOverflow
                  ? kFields[static_cast<int>(check.field)]
                  : "-";
    answer += check.percentualeTooHigh ? " 1" : " 0";
    answer += check.mesiTooMany ? " 1\n" : " 0\n";
    for (const std::string &line : outcome.report) {
        answer += line;
        answer += '\n';
    }
    for (const model::Warning &warning : outcome.warnings) {
        answer += "warning\t";
        answer += Cp1252ToUtf8(warning.message);
        answer += warning.ding ? "\t1\t" : "\t0\t";
        AppendWrites(answer, warning.writes);
        answer += '\t';
        answer += model::InfoOf(warning.focus).name;
        answer += warning.emptiesReport ? "\t1\n" : "\t0\n";
    }
    return Answer(std::move(answer));
}

// The causes of the input error (model::InputProblems) on the texts of a call as tb_compute takes
// them: one line for each field, its name and the reason beside it, separated by a tab.
EMSCRIPTEN_KEEPALIVE const char *tb_input_problems(const char *texts) {
    SizedTexts in(texts);
    char separator = '.';
    const model::FieldTexts fields = FieldTextsOf(in, separator);
    std::string answer;
    for (const model::FieldProblem &problem : model::InputProblems(fields, separator)) {
        answer += model::InfoOf(problem.field).name;
        answer += '\t';
        answer += Cp1252ToUtf8(problem.reason);
        answer += '\n';
    }
    return Answer(std::move(answer));
}

// The bytes of the last answer given as text.
EMSCRIPTEN_KEEPALIVE int tb_result_size() {
    return static_cast<int>(result.size());
}

// The window's fields in tab order, one line each: name, label, hint, default, "name" or
// "number", the text of the computation it holds ("rendita", "nome", ...), separated by tabs; then
// the buttons in tab order ("button", name, caption, hint, 1 for a tab stop); then the input-error
// handler ("input-error", the message, the caption, 1 for the ding once the box has closed, the
// writes) and Reset ("reset", the writes, 1 where the report area is emptied, the field that gets
// the focus), each on a line of its own.
EMSCRIPTEN_KEEPALIVE const char *tb_window() {
    std::string answer;
    for (const model::FieldInfo &field : model::kFields) {
        answer += field.name;
        answer += '\t';
        answer += field.label;
        answer += '\t';
        answer += field.hint;
        answer += '\t';
        answer += field.defaultText;
        answer += field.kind == model::FieldKind::kName ? "\tname\t" : "\tnumber\t";
        answer += kInputNames[static_cast<int>(field.field)];
        answer += '\n';
    }
    for (const model::ButtonInfo &button : model::kButtons) {
        answer += "button\t";
        answer += button.name;
        answer += '\t';
        answer += button.caption;
        answer += '\t';
        answer += button.hint;
        answer += button.tabStop ? "\t1\n" : "\t0\n";
    }
    const model::InputErrorOutcome error = model::InputError();
    answer += "input-error\t";
    answer += Cp1252ToUtf8(error.message);
    answer += '\t';
    answer += error.caption;
    answer += error.dingAfterBox ? "\t1\t" : "\t0\t";
    AppendWrites(answer, error.writes);
    const model::ResetOutcome reset = model::Reset();
    answer += "\nreset\t";
    AppendWrites(answer, reset.writes);
    answer += reset.emptiesReport ? "\t1\t" : "\t0\t";
    answer += model::InfoOf(reset.focus).name;
    answer += '\n';
    return Answer(std::move(answer));
}

// The upper-case entry of a name field (model::UpperCaseName) on the one sized text.
EMSCRIPTEN_KEEPALIVE const char *tb_upper_case(const char *texts) {
    SizedTexts in(texts);
    return Answer(model::UpperCaseName(in.Next()));
}

// The decimal separator (model::SeparatorOf) of the one sized text, a decimal symbol, in UTF-8.
EMSCRIPTEN_KEEPALIVE const char *tb_separator(const char *texts) {
    SizedTexts in(texts);
    const char separator = model::SeparatorOf(in.Next());
    return Answer(Cp1252ToUtf8(std::string_view(&separator, 1)));
}

// The clock text (model::ClockText) of a local time; the sized texts are the time separator, the
// date separator, the seven weekdays from Monday and the twelve months, as the language gives
// them (model::ClockSettingsOf).
EMSCRIPTEN_KEEPALIVE const char *tb_clock_text(const char *texts, int year, int month, int day,
                                               int hour, int minute, int second) {
    SizedTexts in(texts);
    const std::string_view timeSeparator = in.Next();
    const std::string_view dateSeparator = in.Next();
    std::array<std::string, 7> weekdays;
    for (std::string &name : weekdays) {
        name = in.Next();
    }
    std::array<std::string, 12> months;
    for (std::string &name : months) {
        name = in.Next();
    }
    return Answer(
        model::ClockText({year, month, day, hour, minute, second},
                         model::ClockSettingsOf(timeSeparator, dateSeparator, weekdays, months)));
}

// The window's texts, a line feed after each: the warnings for nome, cognome and codice fiscale,
// the saldo, the percentuale and the mesi, the input error, the information, the feedback link,
// and the control-character warnings for nome, cognome and codice fiscale. Their own line breaks
// stay carriage returns.
EMSCRIPTEN_KEEPALIVE const char *tb_messages() {
    result.clear();
    for (const char *text :
         {messages::kNomeVuoto, messages::kCognomeVuoto, messages::kCodiceVuoto,
          messages::kSaldoNonPositivo, messages::kPercentualeTroppoAlta, messages::kMesiTroppi,
          messages::kInputError, messages::kInformationWeb, messages::kFeedbackLink,
          messages::kNomeControllo, messages::kCognomeControllo, messages::kCodiceControllo}) {
        result += Cp1252ToUtf8(text);
        result += '\n';
    }
    return result.c_str();
}

}  // extern "C"
