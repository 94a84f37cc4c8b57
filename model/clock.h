// SPDX-License-Identifier: EUPL-1.2
// The clock text of the status line's right bar, from a given local time and the regional
// settings as values.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tributello::model {

// A local date and time on the 24-hour clock, as the system's clock gives it.
struct LocalTime {
    int year = 2000;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// What the clock takes from the regional settings. Texts are UTF-8.
struct ClockSettings {
    std::string timeSeparator = ":";
    std::string dateSeparator = "/";
    std::array<std::string, 7> weekdays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};  // Monday first
    std::array<std::string, 12> months = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
};

// The settings from what the system gives: each separator where it is one character, else ":"
// and "/"; each long name where it is not empty, else the English one.
ClockSettings ClockSettingsOf(std::string_view timeSeparator, std::string_view dateSeparator,
                              const std::array<std::string, 7> &weekdays,
                              const std::array<std::string, 12> &months);

// The day of the week of a date of the Gregorian calendar: 1 Monday to 7 Sunday.
int DayOfWeek(int year, int month, int day);

// " Sono le  09:05:03   di  Tuesday 15/November/2005": the time with two digits to each number,
// the weekday, the day with two digits, the month's name and the year with at least four digits.
std::string ClockText(const LocalTime &when, const ClockSettings &settings);

}  // namespace tributello::model
