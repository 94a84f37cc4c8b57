// SPDX-License-Identifier: EUPL-1.2
// A row's numbers read and its checks run, as the window does, on the numbers in the program's
// own Windows-1252; and whether the other decimal separator would read them, for the summary.
#include "number.h"
#include "rows.h"

namespace tributello::batch {
namespace {

// A number's UTF-8 text in Windows-1252, where the narrow no-break space U+202F, which groups
// thousands in some locales and has no place there, becomes the no-break space.
bool NumberInCp1252(std::string &out, std::string_view text) {
    constexpr std::string_view kNarrowNoBreakSpace = "\xE2\x80\xAF";
    for (std::size_t at; (at = text.find(kNarrowNoBreakSpace)) != std::string_view::npos;) {
        if (!AppendConverted(out, text.substr(0, at), Encoding::kUtf8, Encoding::kCp1252)) {
            return false;
        }
        out.push_back('\xA0');
        text.remove_prefix(at + kNarrowNoBreakSpace.size());
    }
    return AppendConverted(out, text, Encoding::kUtf8, Encoding::kCp1252);
}

// IsAscii written out for the short texts of numbers, in a row that is not all ASCII.
inline bool NumberIsAscii(std::string_view text) {
    unsigned char bits = 0;
    for (const char c : text) {
        bits |= static_cast<unsigned char>(c);
    }
    return bits < 0x80;
}

}  // namespace

std::string_view RowStage::Text(const std::vector<std::string_view> &fields, int column) const {
    const int i = context_.columns[column];
    return i < 0 ? std::string_view() : fields[i];
}

std::string_view RowStage::InCp1252(std::string_view text, int column) {
    std::string &number = numbers_[column];
    number.clear();
    if (context_.input == Encoding::kCp1252) {
        number.assign(text);
    } else if (!NumberInCp1252(number, text)) {
        number = "\x01";  // no number: a character outside the code page
    }
    return number;
}

std::string_view RowStage::NumberText(const std::vector<std::string_view> &fields, int column,
                                      bool ascii) {
    const std::string_view t = Text(fields, column);
    return ascii || NumberIsAscii(t) ? t : InCp1252(t, column);
}

CheckOutcome RowStage::Check(const std::vector<std::string_view> &fields, bool ascii,
                             bool controls) {
    auto number = [&](Column c) {
        // NumberText, written out for the common row.
        const std::string_view t = Text(fields, c);
        return SpreadsheetNumber(ascii || NumberIsAscii(t) ? t : InCp1252(t, c), context_.decimal,
                                 context_.grouping, plain_[c]);
    };
    return CheckComputation(
        {number(kRendita), number(kAliquota), number(kDetrazione), number(kPercentuale),
         number(kMesi), number(kRivalutazione), Text(fields, kNome), Text(fields, kCognome),
         Text(fields, kCodiceFiscale), context_.input == Encoding::kUtf8, controls},
        context_.decimal);
}

int RowStage::AmbiguousColumn(const std::vector<std::string_view> &fields,
                              const CheckOutcome &outcome, bool ascii) {
    // The checks read the numbers in the order of the numeric columns, up to the first that is
    // not one: that may be one that reads both ways, its mark taken for grouping ("12.345" with
    // the system's ",").
    const int read = outcome.stop == CheckStop::kNotANumber ? static_cast<int>(outcome.field) + 1
                                                            : kNumericColumns;
    for (int c = 0; c < read; ++c) {
        if (Text(fields, c).find_first_of(",.") != std::string_view::npos &&
            DecimalSeparatorClue(NumberText(fields, c, ascii)) == SeparatorClue::kAmbiguous) {
            return c;
        }
    }
    return -1;
}

void RowStage::RefuseAmbiguous(const std::vector<std::string_view> &fields, int column, long line,
                               BlockResult &result) {
    std::string shown;
    AppendConverted(shown, Text(fields, column), context_.input, Encoding::kUtf8);
    const std::string name = kColumnNames[column];
    result.stats.ambiguous++;
    if (result.stats.firstAmbiguousLine == 0) {
        result.stats.firstAmbiguousLine = line;
    }
    if (!context_.options->quiet) {
        result.messages.push_back({line, 0,
                                   name + ": \"" + shown +
                                       "\" pu\u00F2 essere letto in due modi e l'elenco non dice "
                                       "quale sia il separatore decimale",
                                   false, true});
    }
    Refuse(name + ": pu\u00F2 essere letto in due modi (separatore decimale non indicato)", line,
           result, fields);
}

void RowStage::Disagreement(const std::vector<std::string_view> &fields, long line, bool ascii,
                            BlockResult &result) {
    for (int c = 0; c < kNumericColumns; ++c) {
        const SeparatorClue clue = DecimalSeparatorClue(NumberText(fields, c, ascii));
        const char told = clue == SeparatorClue::kComma      ? ','
                          : clue == SeparatorClue::kFullStop ? '.'
                                                             : '\0';
        if (told == 0 || told == context_.decimal) {
            continue;
        }
        result.stats.disagreeingLine = line;
        result.stats.disagreeing = told;
        if (!context_.options->quiet) {
            std::string shown, given;
            AppendConverted(shown, Text(fields, c), context_.input, Encoding::kUtf8);
            AppendConverted(given, std::string_view(&context_.decimal, 1), Encoding::kCp1252,
                            Encoding::kUtf8);
            ListMessage message{line, 0,
                                std::string(kColumnNames[c]) + ": \"" + shown +
                                    "\" \u00E8 scritto con il separatore decimale \"" + told +
                                    "\", non con quello indicato, \"" + given + "\""};
            message.disagreeing = true;
            result.messages.push_back(std::move(message));
        }
        return;
    }
}

bool RowStage::OtherSeparatorReads(const std::vector<std::string_view> &fields, bool ascii) {
    auto text = [&](int c) { return Text(fields, c); };
    std::string_view again[kNumericColumns];
    std::string plain[kNumericColumns];
    for (int c = 0; c < kNumericColumns; ++c) {
        const std::string_view t =
            ascii || NumberIsAscii(text(c)) ? text(c) : std::string_view(numbers_[c]);
        again[c] = SpreadsheetNumber(t, context_.otherSeparator, true, plain[c]);
    }
    const ComputeTexts other{again[0],
                             again[1],
                             again[2],
                             again[3],
                             again[4],
                             again[5],
                             text(kNome),
                             text(kCognome),
                             text(kCodiceFiscale),
                             context_.input == Encoding::kUtf8};
    return CheckComputation(other, context_.otherSeparator).stop != CheckStop::kNotANumber;
}

}  // namespace tributello::batch
