#include "geo/elapsed_time.h"

#include "core/calendar.h"

namespace {

constexpr std::uint32_t kSecondsPerDay = 86400;

// Seconds of months 1 .. month - 1 of `year`; a month past 12 adds no more
// than the whole year, so a damaged date never reads past the table.
std::uint32_t SecondsBeforeMonth(std::int64_t year, std::int64_t month) {
    std::uint32_t sum = 0;
    for (int m = 1; m < month && m <= 12; ++m) {
        sum += static_cast<std::uint32_t>(DaysInMonth(static_cast<int>(year), m)) * kSecondsPerDay;
    }
    return sum;
}

// Leap years in [0, y) for y >= 0, counted the Gregorian way.
std::int64_t LeapYearsBefore(std::int64_t y) {
    const std::int64_t last = y - 1;
    if (last < 0) return 0;
    return last / 4 - last / 100 + last / 400 + 1;  // year 0 is a leap year
}

}  // namespace

void CaptureHikeStart(const LocalTime& now, HikeClock& clock, HikeStart& start) {
    clock.reading.Set(now);
    start = {now.year, now.month, now.day, now.hour, now.minute, now.second};
}

std::int32_t SecondsSinceHikeStart(const HikeStart& start, HikeClock& clock, std::uint16_t year,
                                   std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                                   std::uint16_t minute, std::uint16_t second) {
    if (clock.useGivenTime.load(std::memory_order_relaxed) != 0) {
        clock.reading.SetDateTime(year, month, day, hour, minute, second);
    } else {
        const LocalTime now = clock.reading.Get();
        year = static_cast<std::uint16_t>(now.year);
        month = static_cast<std::uint16_t>(now.month);
        day = static_cast<std::uint16_t>(now.day);
        hour = static_cast<std::uint16_t>(now.hour);
        minute = static_cast<std::uint16_t>(now.minute);
        second = static_cast<std::uint16_t>(now.second);
    }
    // Unsigned arithmetic wraps exactly like the signed 32-bit sums, without
    // their undefined overflow.
    std::uint32_t total = 0;
    const std::int64_t y0 = start.year;
    if (year > y0 && y0 >= 0) {
        // Whole years y0 .. year - 1, 365 or 366 days each.
        const std::int64_t days = (year - y0) * 365 + LeapYearsBefore(year) - LeapYearsBefore(y0);
        total += static_cast<std::uint32_t>(days) * kSecondsPerDay;
    }
    total += SecondsBeforeMonth(year, month);
    total -= SecondsBeforeMonth(y0, start.month);
    std::uint32_t rest = static_cast<std::uint32_t>(day) - static_cast<std::uint32_t>(start.day);
    rest = rest * 24 - static_cast<std::uint32_t>(start.hour) + hour;
    rest = rest * 60 - static_cast<std::uint32_t>(start.minute) + minute;
    rest = rest * 60 - static_cast<std::uint32_t>(start.second) + second;
    return static_cast<std::int32_t>(total + rest);
}
