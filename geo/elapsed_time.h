// The elapsed time of the hike and the shared reading of the local clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/records.h"

// The latest reading of the local clock: taken when the hike starts and when
// the summary page opens, overwritten by SecondsSinceHikeStart in given-time
// mode. The backup threads name their files from it while the window thread
// may write it, so it is read and written only as a whole, under its lock.
class ClockReading : public Guarded<LocalTime> {
public:
    // Sets date and time; day of week and milliseconds stay as they are.
    void SetDateTime(int year, int month, int day, int hour, int minute, int second) {
        Update([&](LocalTime& t) {
            t.year = year;
            t.month = month;
            t.day = day;
            t.hour = hour;
            t.minute = minute;
            t.second = second;
        });
    }
};

// The clock reading and the mode of SecondsSinceHikeStart, program-wide.
// Window thread: sets useGivenTime around filling the point list and around
// each paint of the altitude profile.
struct HikeClock {
    ClockReading reading;
    std::atomic<std::int32_t> useGivenTime{0};  // nonzero: measure to the given time
};

// Takes `now` as the clock reading and as the start of the hike.
void CaptureHikeStart(const LocalTime& now, HikeClock& clock, HikeStart& start);

// Whole seconds from `start` to a local time: the given one (also stored
// into the clock reading) when useGivenTime is set, else the time held in
// the clock reading. Negative before the start. 32-bit arithmetic, wrapping
// as the stored figures always did for spans beyond about 68 years.
std::int32_t SecondsSinceHikeStart(const HikeStart& start, HikeClock& clock, std::uint16_t year,
                                   std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                                   std::uint16_t minute, std::uint16_t second);
