#include "core/calendar.h"

#include <gtest/gtest.h>

// Figures from `date -u -d ... +%s`.
TEST(Calendar, CivilUtcDatesBothWays) {
    struct Case {
        int year, month, day, hour, minute, second;
        std::int64_t seconds;
    };
    static const Case cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},               // the epoch
        {1969, 12, 31, 23, 59, 59, -1},         // before it
        {2000, 2, 29, 12, 0, 0, 951825600},     // a leap day of a 400-year
        {2009, 3, 12, 21, 35, 19, 1236893719},  // a hike
        {2100, 3, 1, 0, 0, 0, 4107542400},      // after a century's missing leap day
        {1900, 1, 1, 0, 0, 0, -2208988800},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MillisFromUtc(c.year, c.month, c.day, c.hour, c.minute, c.second), c.seconds * 1000) << c.year;
        const UtcTime t = UtcFromMillis(c.seconds * 1000 + 250);
        EXPECT_EQ((std::array{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millis}),
                  (std::array{c.year, c.month, c.day, c.hour, c.minute, c.second, 250}))
            << c.year;
    }
    // A day past the month's end counts on into the next month.
    EXPECT_EQ(MillisFromUtc(2009, 1, 32, 0, 0, 0), MillisFromUtc(2009, 2, 1, 0, 0, 0));
    EXPECT_EQ(UtcFromMillis(-1).millis, 999);
}
