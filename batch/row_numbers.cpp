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

}  // namespace

std::string_view RowStage::Text(const std::vector<std::string_view> &fields, int column) const {
    const int i = context_.columns[column];
    return i < 0 ? std::string_view() : fields[i];
}

CheckOutcome RowStage::Check(const std::vector<std::string_view> &fields, bool ascii,
                             bool controls) {
    auto number = [&](Column c) {
        std::string_view t = Text(fields, c);
        if (!ascii && !IsAscii(t)) {
            numbers_[c].clear();
            if (context_.input == Encoding::kCp1252) {
                numbers_[c].assign(t);
            } else if (!NumberInCp1252(numbers_[c], t)) {
                numbers_[c] = "\x01";  // no number: a character outside the code page
            }
            t = numbers_[c];
        }
        return SpreadsheetNumber(t, context_.decimal, context_.grouping, plain_[c]);
    };
    return CheckComputation(
        {number(kRendita), number(kAliquota), number(kDetrazione), number(kPercentuale),
         number(kMesi), number(kRivalutazione), Text(fields, kNome), Text(fields, kCognome),
         Text(fields, kCodiceFiscale), context_.input == Encoding::kUtf8, controls},
        context_.decimal);
}

bool RowStage::OtherSeparatorReads(const std::vector<std::string_view> &fields, bool ascii) {
    auto text = [&](int c) { return Text(fields, c); };
    std::string_view again[kNumericColumns];
    std::string plain[kNumericColumns];
    for (int c = 0; c < kNumericColumns; ++c) {
        const std::string_view t =
            ascii || IsAscii(text(c)) ? text(c) : std::string_view(numbers_[c]);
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
