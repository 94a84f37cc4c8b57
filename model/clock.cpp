// SPDX-License-Identifier: EUPL-1.2
#include "clock.h"

#include "cp1252.h"

namespace tributello::model {
namespace {

// One character: one code point of valid UTF-8.
bool IsOneCharacter(std::string_view text) {
    // Validity comes first, because counting lead bytes below only gives a number of characters on
    // well-formed UTF-8.
    if (text.empty() || !IsValidUtf8(text)) {
        return false;
    }
    std::size_t leads = 0;
    for (const char c : text) {
        // Continuation bytes have the form 10xxxxxx; each other byte starts a character. "é" (C3
        // A9) counts one, "::" counts two and is refused.
        leads += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return leads == 1;
}

// The width counts digits only and the sign is put in front of the padding: 5 with width 2 gives
// "05", -5 gives "-05", and a longer number is not cut.
void AppendDigits(std::string &out, int n, std::size_t width) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    if (n < 0) {
        out += '-';
    }
    out += digits;
}

}  // namespace

ClockSettings ClockSettingsOf(std::string_view timeSeparator, std::string_view dateSeparator,
                              const std::array<std::string, 7> &weekdays,
                              const std::array<std::string, 12> &months) {
    ClockSettings settings;
    if (IsOneCharacter(timeSeparator)) {
        settings.timeSeparator = timeSeparator;
    }
    if (IsOneCharacter(dateSeparator)) {
        settings.dateSeparator = dateSeparator;
    }
    for (std::size_t i = 0; i < weekdays.size(); ++i) {
        if (!weekdays[i].empty()) {
            settings.weekdays[i] = weekdays[i];
        }
    }
    for (std::size_t i = 0; i < months.size(); ++i) {
        if (!months[i].empty()) {
            settings.months[i] = months[i];
        }
    }
    return settings;
}

int DayOfWeek(int year, int month, int day) {
    // Sakamoto's method: 0 Sunday to 6 Saturday.
    static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so that a leap day comes last in the
    // counted year.
    const int y = month < 3 ? year - 1 : year;
    // C++ division truncates towards zero, so one is taken off when the signs differ and something
    // remains: -1 by 4 gives -1, not 0.
    const auto floorDiv = [](int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
    // For 15 November 2005: 2005 + 501 - 20 + 5 + 2 + 15 = 2508, which leaves 2, a Tuesday.
    int sunday0 = (y + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400) +
                   kOffsets[(month - 1) % 12] + day) %
                  7;
    // The remainder takes the sign of the sum, which can be negative for early years.
    if (sunday0 < 0) {
        sunday0 += 7;
    }
    return sunday0 == 0 ? 7 : sunday0;
}

std::string ClockText(const LocalTime &when, const ClockSettings &s) {
    std::string text = " Sono le ";
    text += ' ';
    AppendDigits(text, when.hour, 2);
    text += s.timeSeparator;
    AppendDigits(text, when.minute, 2);
    text += s.timeSeparator;
    AppendDigits(text, when.second, 2);
    text += "  ";
    text += " di ";
    text += ' ';
    // DayOfWeek counts from 1 for Monday, the array from 0.
    text += s.weekdays[DayOfWeek(when.year, when.month, when.day) - 1];
    text += ' ';
    AppendDigits(text, when.day, 2);
    text += s.dateSeparator;
    text += s.months[(when.month - 1) % 12];
    text += s.dateSeparator;
    AppendDigits(text, when.year, 4);
    return text;
}

}  // namespace tributello::model
