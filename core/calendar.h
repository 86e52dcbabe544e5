// Month lengths for the local-time arithmetic of the decoder and of the
// elapsed-time computation.
#pragma once

#include <array>

// January first; February is the common-year length. Callers never change
// the table: the leap-year February is asked of DaysInMonth, so the reader
// thread and the window thread never share a mutable entry.
inline constexpr std::array<int, 12> MonthLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Divisible by 4, except centuries not divisible by 400.
constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days in `month` (1..12) of `year`; 0 for a month outside 1..12, so that a
// month read from outside input never indexes past the table.
constexpr int DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    if (month == 2) return IsLeapYear(year) ? 29 : 28;
    return MonthLengths[static_cast<std::size_t>(month - 1)];
}
