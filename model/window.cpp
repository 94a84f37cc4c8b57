// SPDX-License-Identifier: EUPL-1.2
#include "window.h"

#include <algorithm>

#include "cp1252.h"
#include "messages.h"
#include "number.h"

namespace tributello::model {
namespace {

// These texts are shared by kFields, NumbersToDefaults and the range warnings in Compute, so a
// default changed here changes in all of them. They are field texts, not numbers.
constexpr std::string_view kZeroAmount = "00,00";
constexpr std::string_view kFullShare = "100";
constexpr std::string_view kFullYear = "12";
constexpr std::string_view kNoRevaluation = "0";

// Beside a-z and à-þ (but ÷), the characters whose upper case is another single character of
// Windows-1252.
constexpr char32_t kUpperCases[][2] = {
    {U'\u00FF', U'\u0178'},  // ÿ Ÿ
    {U'\u0131', U'I'},       // dotless ı
    {U'\u0153', U'\u0152'},  // œ Œ
    {U'\u0161', U'\u0160'},  // š Š
    {U'\u017E', U'\u017D'},  // ž Ž
    {U'\u017F', U'S'},       // long ſ
};

// Both ranges hold pairs that lie 0x20 apart: è, U+00E8, becomes È, U+00C8. ÷ (0xF7) is left out
// because subtracting 0x20 would turn it into ×. ß (0xDF) lies below the second range and comes
// back unchanged, as does every character found neither here nor in kUpperCases.
char32_t UpperOf(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return c - 0x20;
    }
    for (const auto &pair : kUpperCases) {
        if (pair[0] == c) {
            return pair[1];
        }
    }
    return c;
}

// The length of the UTF-8 sequence that starts with `lead`; 1 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
    // The tests must run from the highest lead downwards, since each one also accepts the leads
    // above it. Continuation bytes (0x80 to 0xBF) fall through to 1. Only the lead is looked at,
    // so callers cap the length to the bytes that are left and check the sequence themselves.
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The code point of one complete, valid UTF-8 sequence of one to four bytes. Nothing is checked
// here: UpperCaseName calls IsValidUtf8 first, and an empty view would be read out of bounds.
char32_t Decode(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) {
        return lead;
    }
    // The mask keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For è, C3 A8, the lead leaves 3, and the loop makes (3 << 6) | 0x28 = 0xE8.
    char32_t c = lead & (0x3F >> (sequence.size() - 1));
    for (std::size_t k = 1; k < sequence.size(); ++k) {
        c = (c << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    }
    return c;
}

// Edit6 is optional because Reset keeps the revaluation the user typed, while the input error and
// the zero-balance warning put it back too.
std::vector<FieldWrite> NumbersToDefaults(bool withEdit6) {
    std::vector<FieldWrite> writes = {{Field::Edit1, kZeroAmount},
                                      {Field::Edit2, kZeroAmount},
                                      {Field::Edit3, kZeroAmount},
                                      {Field::Edit4, kFullShare},
                                      {Field::Edit5, kFullYear}};
    if (withEdit6) {
        writes.push_back({Field::Edit6, kNoRevaluation});
    }
    return writes;
}

}  // namespace

// Edit6 stands between Edit1 and Edit2, so a position in this table is not to be taken for a Field
// value: InfoOf searches by the field member. InputProblems walks the table, so its problems come
// out in this order.
const std::array<FieldInfo, kFieldCount> kFields = {{
    {Field::LEdit1,
     "LEdit1",
     {"Nome", ""},
     {"Label1", ""},
     "Nome",
     "   Inserire qui il nome",
     "",
     FieldKind::kName,
     0},
    {Field::LEdit2,
     "LEdit2",
     {"Cognome", ""},
     {"Label2", ""},
     "Cognome",
     "   Inserire qui il cognome",
     "",
     FieldKind::kName,
     1},
    {Field::LEdit3,
     "LEdit3",
     {"Codice Fiscale", ""},
     {"Label3", ""},
     "Codice Fiscale",
     "   Inserire qui il codice fiscale",
     "",
     FieldKind::kName,
     2},
    {Field::Edit1,
     "Edit1",
     {"Rendita catastale", ""},
     {"Label4", ""},
     "Rendita catastale",
     "  Inserire qui la rendita catastale",
     kZeroAmount,
     FieldKind::kNumber,
     3},
    {Field::Edit6,
     "Edit6",
     {"Rivalutazione", ""},
     {"Label13", ""},
     "Rivalutazione",
     "Inserire qui la rivalutazione catastale",
     kNoRevaluation,
     FieldKind::kNumber,
     4},
    {Field::Edit2,
     "Edit2",
     {"Aliquota ICI", ""},
     {"Label5", ""},
     "Aliquota ICI",
     "   Inserire qui l'aliquota ICI",
     kZeroAmount,
     FieldKind::kNumber,
     5},
    {Field::Edit3,
     "Edit3",
     {"Detrazione", ""},
     {"Label6", ""},
     "Detrazione",
     "   Inserire qui la detrazione ICI totale",
     kZeroAmount,
     FieldKind::kNumber,
     6},
    {Field::Edit4,
     "Edit4",
     {"Percentuale", "di possesso"},
     {"Label7", "Label12"},
     "Percentuale di possesso",
     "Percentuale di possesso senza il segno %",
     kFullShare,
     FieldKind::kNumber,
     7},
    {Field::Edit5,
     "Edit5",
     {"Mesi di possesso", ""},
     {"Label9", ""},
     "Mesi di possesso",
     "   inserire qui il numero dei mesi di possesso",
     kFullYear,
     FieldKind::kNumber,
     8},
}};

const std::array<ButtonInfo, 5> kButtons = {{
    {"Eseguibtn", "&Esegui", "   Cliccare qui per eseguire il conteggio", true},
    {"StampaBtn", "&Stampa", "   Invia la scheda alla stampante", true},
    {"ResetBtn", "&Reset", "   Azzera l'applicazione", true},
    {"ChiudiBtn", "&Chiudi", "   Chiude e termina il programma", true},
    {"InfoBtn", "&Inform.", " Licenza e informazioni sull'uso", false},
}};

// A field missing from the table gets the first entry, so the reference is valid in every case; it
// points into kFields and needs no care about lifetime.
const FieldInfo &InfoOf(Field field) {
    for (const FieldInfo &info : kFields) {
        if (info.field == field) {
            return info;
        }
    }
    return kFields[0];
}

// Nothing is changed in the window: the result carries the warnings and the field writes for the
// caller to apply. The first stop that CheckComputation reports ends the work, and the report is
// filled only when the check ends in kReport.
ComputeOutcome Compute(const FieldTexts &texts, char separator, const Date &today) {
    ComputeOutcome outcome;
    auto text = [&texts](Field field) { return texts[static_cast<int>(field)]; };
    // The numbers in Windows-1252, where the number rule reads them; a text that does not convert
    // is no number. The names stay as typed: the checks only ask whether they are empty.
    std::string numbers[kNumberFields];
    // This order is a contract: the numbers go to CheckComputation by position, and FieldOf
    // repeats the same list to turn a NumberField back into a Field. A change here must be made in
    // both places.
    const Field numberFields[kNumberFields] = {Field::Edit1, Field::Edit2, Field::Edit3,
                                               Field::Edit4, Field::Edit5, Field::Edit6};
    bool readable = true;
    for (int i = 0; i < kNumberFields; ++i) {
        std::optional<std::string> single = Utf8ToCp1252(text(numberFields[i]));
        readable = readable && single.has_value();
        numbers[i] = single.value_or("");
    }
    // The names are not converted, but they must be valid UTF-8, because ReportLines copies their
    // bytes unchanged into its UTF-8 lines.
    const Field nameFields[3] = {Field::LEdit1, Field::LEdit2, Field::LEdit3};
    for (const Field name : nameFields) {
        readable = readable && IsValidUtf8(text(name));
    }
    if (!readable) {
        outcome.inputError = true;
        return outcome;
    }
    outcome.check =
        CheckComputation({numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5],
                          text(Field::LEdit1), text(Field::LEdit2), text(Field::LEdit3)},
                         separator);
    const CheckOutcome &check = outcome.check;
    // Each stop listed here returns, except kReport, which goes on to the report below.
    switch (check.stop) {
        case CheckStop::kNotANumber:
        case CheckStop::kOverflow:
            outcome.inputError = true;
            return outcome;
        case CheckStop::kNomeEmpty:
            outcome.warnings.push_back({messages::kNomeVuoto, false, {}, Field::LEdit1, false});
            return outcome;
        case CheckStop::kCognomeEmpty:
            outcome.warnings.push_back({messages::kCognomeVuoto, false, {}, Field::LEdit2, false});
            return outcome;
        case CheckStop::kCodiceFiscaleEmpty:
            outcome.warnings.push_back({messages::kCodiceVuoto, false, {}, Field::LEdit3, false});
            return outcome;
        // All nine fields are written: the three names are emptied and the six numbers go back to
        // their defaults, Edit6 included, unlike in Reset.
        case CheckStop::kSaldoNotAboveZero: {
            std::vector<FieldWrite> writes = {
                {Field::LEdit1, ""}, {Field::LEdit2, ""}, {Field::LEdit3, ""}};
            for (const FieldWrite &write : NumbersToDefaults(true)) {
                writes.push_back(write);
            }
            outcome.warnings.push_back(
                {messages::kSaldoNonPositivo, true, std::move(writes), Field::LEdit1, true});
            return outcome;
        }
        case CheckStop::kNomeControl:
            outcome.warnings.push_back({messages::kNomeControllo, false, {}, Field::LEdit1, false});
            return outcome;
        case CheckStop::kCognomeControl:
            outcome.warnings.push_back(
                {messages::kCognomeControllo, false, {}, Field::LEdit2, false});
            return outcome;
        case CheckStop::kCodiceFiscaleControl:
            outcome.warnings.push_back(
                {messages::kCodiceControllo, false, {}, Field::LEdit3, false});
            return outcome;
        case CheckStop::kReport:
            break;
    }
    // The rate (Edit2, numbers[1]) goes before the cadastral income (Edit1, numbers[0]), against
    // the order of the fields. Both are plain texts, so a swap would compile and print each in the
    // other's place.
    outcome.report = ReportLines(text(Field::LEdit1), text(Field::LEdit2), text(Field::LEdit3),
                                 numbers[1], numbers[0], check.amounts, today, separator);
    // The ranges were checked on the numbers as read; their warnings come once the report stands.
    if (check.percentualeTooHigh) {
        // The two range checks are independent, so both warnings can be present, the share's
        // first. Each one rewrites only its own field and leaves the report in place.
        outcome.warnings.push_back({messages::kPercentualeTroppoAlta,
                                    true,
                                    {{Field::Edit4, kFullShare}},
                                    Field::Edit4,
                                    true});
    }
    if (check.mesiTooMany) {
        outcome.warnings.push_back(
            {messages::kMesiTroppi, true, {{Field::Edit5, kFullYear}}, Field::Edit5, true});
    }
    return outcome;
}

// The values of NumberField must follow this list, which is the order of numberFields in Compute;
// the index is not checked.
Field FieldOf(NumberField field) {
    const Field fields[kNumberFields] = {Field::Edit1, Field::Edit2, Field::Edit3,
                                         Field::Edit4, Field::Edit5, Field::Edit6};
    return fields[static_cast<int>(field)];
}

// Gives one reason for each numeric field that holds no number, and an empty list when there is
// nothing to report. An amount out of scale is looked for only once every numeric field reads as a
// number, so the two kinds never appear together.
std::vector<FieldProblem> InputProblems(const FieldTexts &texts, char separator) {
    std::vector<FieldProblem> problems;
    for (const FieldInfo &info : kFields) {
        if (info.kind != FieldKind::kNumber) {
            continue;
        }
        const std::optional<std::string> single = Utf8ToCp1252(texts[static_cast<int>(info.field)]);
        // A text that does not convert to Windows-1252 skips WhyNotANumber and ends in the plain
        // "not a number" reason.
        const NumberCause cause = single ? WhyNotANumber(*single, separator) : NumberCause::kOther;
        if (cause == NumberCause::kNumber) {
            continue;
        }
        // The reason stays in Windows-1252 throughout, like the messages it is built from, and so
        // does the separator added to it. With a comma as separator, a plain refusal ends in
        // "(separatore decimale: virgola)".
        std::string reason = cause == NumberCause::kGrouping   ? messages::kNonNumeroMigliaia
                             : cause == NumberCause::kCurrency ? messages::kNonNumeroEuro
                             : cause == NumberCause::kGroupingAndCurrency
                                 ? messages::kNonNumeroMigliaiaEuro
                                 : messages::kNonNumero;
        reason += " (";
        reason += messages::kSeparatoreDecimale;
        reason += ": ";
        reason += separator == ','   ? "virgola"
                  : separator == '.' ? "punto"
                                     : "\"" + std::string(1, separator) + "\"";
        reason += ')';
        problems.push_back({info.field, std::move(reason)});
    }
    if (problems.empty()) {
        // The date is arbitrary: it only reaches the report, which is thrown away here. Stops
        // caused by an empty name leave inputError false and so add no problem.
        const ComputeOutcome outcome = Compute(texts, separator, Date{2000, 1, 1});
        if (outcome.inputError && outcome.check.stop == CheckStop::kOverflow) {
            problems.push_back({FieldOf(outcome.check.field), messages::kFuoriScala});
        }
    }
    return problems;
}

// Puts all six numbers back to their defaults, not just the faulty one; the names stay as typed.
InputErrorOutcome InputError() {
    return {messages::kInputError, "Tributello", true, NumbersToDefaults(true)};
}

ResetOutcome Reset() {
    // Reset leaves Edit6 as it is.
    std::vector<FieldWrite> writes = NumbersToDefaults(false);
    for (const Field name : {Field::LEdit1, Field::LEdit2, Field::LEdit3}) {
        writes.push_back({name, ""});
    }
    return {std::move(writes), true, Field::LEdit1};
}

// BuildPaymentReport sees a one-byte mark for each name, so nothing it lays out can depend on a
// name's length, and a name may hold characters that Windows-1252 lacks.
std::vector<std::string> ReportLines(std::string_view nome, std::string_view cognome,
                                     std::string_view codiceFiscale, std::string_view aliquota,
                                     std::string_view rendita, const IciAmounts &amounts,
                                     const Date &date, char separator) {
    // The report is Windows-1252; it is made with marks in place of the names, converted, and
    // the names put in as typed. The numeric texts were read as Windows-1252.
    const PaymentReport marked = BuildPaymentReport(
        ReportFields{"\x01", "\x02", "\x03", aliquota, rendita}, amounts, date, separator);
    const std::string_view names[3] = {nome, cognome, codiceFiscale};
    std::vector<std::string> lines;
    lines.reserve(marked.size());
    for (const std::string &line : marked) {
        std::string out;
        // The marks are ASCII, so they stay single bytes in UTF-8 and cannot occur inside a longer
        // sequence. Byte 2 picks names[1], the surname. Names are appended to `out`, which is not
        // scanned again, so their own bytes are never taken for marks.
        for (const char c : Cp1252ToUtf8(line)) {
            if (c >= '\x01' && c <= '\x03') {
                out += names[c - 1];
            } else {
                out += c;
            }
        }
        lines.push_back(std::move(out));
    }
    return lines;
}

std::string UpperCaseName(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view sequence = text.substr(i, length);
        if (!IsValidUtf8(sequence)) {
            // Only one byte is skipped, so that a good character after a stray one is still
            // converted: C3 followed by "a" gives C3 and "A". A sequence cut off at the end of the
            // text is copied in the same way.
            out += text[i++];
            continue;
        }
        i += length;
        const char32_t c = Decode(sequence);
        const char32_t upper = UpperOf(c);
        if (upper == c) {
            out += sequence;
        } else {
            AppendUtf8(out, upper);
        }
    }
    return out;
}

// Reduces the system's decimal symbol to the single Windows-1252 character that Compute and
// InputProblems take. Only the first character counts; an empty symbol, or one that Windows-1252
// cannot hold, such as the Arabic separator U+066B, gives a point.
char SeparatorOf(std::string_view symbol) {
    if (symbol.empty()) {
        return '.';
    }
    const std::size_t length =
        std::min(SequenceLength(static_cast<unsigned char>(symbol[0])), symbol.size());
    const std::string_view first = symbol.substr(0, length);
    const std::optional<std::string> single = Utf8ToCp1252(first);
    // Utf8ToCp1252 writes "?" for a character it cannot hold.
    return single && single->size() == 1 && (single->front() != '?' || first == "?")
               ? single->front()
               : '.';
}

}  // namespace tributello::model
