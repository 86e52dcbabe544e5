// Month lengths for the local-time arithmetic of the decoder and of the
// elapsed-time computation, and civil UTC dates of the GPX times and the
// receiver simulator.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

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

// Civil UTC date and time of milliseconds since 1970.
struct UtcTime {
    int year, month, day, hour, minute, second, millis;
};

// Milliseconds since 1970 of a civil UTC date and time; a day past the
// month's end counts on into the next month.
inline std::int64_t MillisFromUtc(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days first = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / 1;
    const std::int64_t days = first.time_since_epoch().count() + day - 1;
    return ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL;
}

inline UtcTime UtcFromMillis(std::int64_t utcMillis) {
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds{utcMillis}};
    const sys_days date = floor<days>(time);
    const year_month_day civil{date};
    const auto ms = static_cast<int>((time - date).count());
    return UtcTime{static_cast<int>(civil.year()), static_cast<int>(static_cast<unsigned>(civil.month())),
                   static_cast<int>(static_cast<unsigned>(civil.day())), ms / 3600000, ms / 60000 % 60,
                   ms / 1000 % 60, ms % 1000};
}
