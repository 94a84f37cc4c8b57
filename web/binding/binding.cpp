// SPDX-License-Identifier: EUPL-1.2
// The module's entry points for the page, its list worker and Node. Texts cross as UTF-8; inside,
// everything is the program's Windows-1252, exactly as in the window and the batch tool.
#include <emscripten.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "binding_io.h"
#include "checks.h"
#include "cp1252.h"
#include "errors.h"
#include "messages.h"
#include "number.h"
#include "report.h"

using namespace tributello;

namespace tributello::web {

// The decimal separator from the decimal symbol of the user's language: its first character,
// a full stop where it has none or one that Windows-1252 cannot hold (as in the window).
char SeparatorOf(const char *symbol) {
    const std::string text = symbol;
    if (text.empty()) {
        return '.';
    }
    std::size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        ++length;
    }
    const std::string first = text.substr(0, length);
    const std::optional<std::string> single = Utf8ToCp1252(first);
    return single && single->size() == 1 && (single->front() != '?' || first == "?")
               ? single->front()
               : '.';
}

}  // namespace tributello::web

using tributello::web::SeparatorOf;

namespace {

const char *const kStops[] = {
    "not-a-number",         "overflow", "nome-empty", "cognome-empty", "codice-fiscale-empty",
    "saldo-not-above-zero", "report"};
const char *const kFields[] = {"rendita",     "aliquota", "detrazione",
                               "percentuale", "mesi",     "rivalutazione"};

std::string result;         // what the last call returned as text
std::vector<char> scratch;  // where the host puts the texts of a call

// The texts of a call, one after the other, each ended by a NUL.
class Texts {
public:
    explicit Texts(const char *at) : at_(at) {}
    const char *Next() {
        const char *text = at_;
        at_ += std::strlen(at_) + 1;
        return text;
    }

private:
    const char *at_;
};

}  // namespace

extern "C" {

// Room for `size` bytes of texts for the next call.
EMSCRIPTEN_KEEPALIVE char *tb_scratch(int size) {
    scratch.resize(static_cast<std::size_t>(size));
    return scratch.data();
}

// 1 when the first text is a number by the number rule, read with the separator of the decimal
// symbol in the second; else 0.
EMSCRIPTEN_KEEPALIVE int tb_read_number(const char *texts) {
    Texts in(texts);
    const std::optional<std::string> single = Utf8ToCp1252(in.Next());
    const char *symbol = in.Next();
    if (!single) {
        return 0;
    }
    try {
        ReadNumber(*single, SeparatorOf(symbol));
        return 1;
    } catch (const ConversionError &) {
        return 0;
    }
}

// The Compute command's checks and report. `texts` holds ten texts: rendita, aliquota,
// detrazione, percentuale, mesi, rivalutazione, nome, cognome, codice fiscale, then the decimal
// symbol; the date is the day of the report. The
// answer's first line is "STOP FIELD PERCENTUALE MESI" (FIELD "-" unless STOP is not-a-number;
// the last two 1 for a value out of range); with STOP "report", the 23 lines of the report
// follow, each ended by a line feed.
EMSCRIPTEN_KEEPALIVE const char *tb_compute(const char *texts, int year, int month, int day) {
    Texts in(texts);
    std::string converted[9];
    bool readable = true;  // as in the window, a text that does not convert is no number
    for (std::string &text : converted) {
        const std::optional<std::string> single = Utf8ToCp1252(in.Next());
        readable = readable && single.has_value();
        text = single.value_or("");
    }
    const char separator = SeparatorOf(in.Next());
    const CheckOutcome outcome = readable
                                     ? CheckComputation({converted[0], converted[1], converted[2],
                                                         converted[3], converted[4], converted[5],
                                                         converted[6], converted[7], converted[8]},
                                                        separator)
                                     : CheckOutcome{};
    result = kStops[static_cast<int>(outcome.stop)];
    result += ' ';
    result +=
        outcome.stop == CheckStop::kNotANumber ? kFields[static_cast<int>(outcome.field)] : "-";
    result += outcome.percentualeTooHigh ? " 1" : " 0";
    result += outcome.mesiTooMany ? " 1\n" : " 0\n";
    if (outcome.stop == CheckStop::kReport) {
        const PaymentReport report = BuildPaymentReport(
            {converted[6], converted[7], converted[8], converted[1], converted[0]}, outcome.amounts,
            Date{year, month, day}, separator);
        for (const std::string &line : report) {
            result += Cp1252ToUtf8(line);
            result += '\n';
        }
    }
    return result.c_str();
}

// The window's texts, a line feed after each: the warnings for nome, cognome and codice fiscale,
// the saldo, the percentuale and the mesi, the input error, the information and the feedback
// link. Their own line breaks stay carriage returns.
EMSCRIPTEN_KEEPALIVE const char *tb_messages() {
    result.clear();
    for (const char *text :
         {messages::kNomeVuoto, messages::kCognomeVuoto, messages::kCodiceVuoto,
          messages::kSaldoNonPositivo, messages::kPercentualeTroppoAlta, messages::kMesiTroppi,
          messages::kInputError, messages::kInformation, messages::kFeedbackLink}) {
        result += Cp1252ToUtf8(text);
        result += '\n';
    }
    return result.c_str();
}

}  // extern "C"
