// Decoding of the two NMEA 0183 sentences the receiver link uses.
//
//   $GPGGA,123519.000,3733.1234,N,12657.5678,E,1,08,0.9,545.4,M,46.9,M,,0000*
//     1    2          3         4 5          6 7 8  9   10
//   $GPRMC,123519.000,A,3733.1234,N,12657.5678,E,0.13,309.62,280208,,*
//     1    2          3 4         5 6          7 8    9      10
//
// The decoding is narrow by design, and these are the system's own rules:
// - fields are counted, not named; a run of commas is one separator, so an
//   empty field does not count (an RMC with an empty course reads its date
//   as the course: ublox-lea-5h.log);
// - the checksum is not verified (the reader has already dropped its digits);
// - the hemisphere letters are not read: every position is north and east
//   (bu353s4.log records 37.78 S as 37.78), and an RMC whose longitude letter
//   is not E skips one more field and so is normally rejected (mt3339.log);
// - local time is UTC + 9 hours, fixed;
// - a line of fewer than 65 or more than 88 characters is rejected untouched
//   (bundg_zeus_9.log: every GGA is 63 characters);
// - an RMC dated before 2008 is rejected (haicom-305N.log).
// Numbers are read independently of the process locale.
//
// Threads: both decoders run on the reader thread only. The GpsFix they
// fill is the reader's own copy, which it publishes after each line.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/pointer_store.h"
#include "core/records.h"

// What the latest GGA time left for the RMC that completes the fix. Owned by
// the reader thread, lives as long as it.
struct NmeaDecoderState {
    int utcHour = 0;                // hour of the latest GGA time; the RMC makes it local in place
    char minuteSecondText[8] = {};  // "MM:SS" of the latest GGA time, NUL-terminated
};

constexpr int kTimeZoneHours = 9;          // local time = UTC + 9 hours, not a setting
constexpr std::int64_t kTimeZoneMillis = kTimeZoneHours * 3600LL * 1000;
constexpr std::size_t kMinSentenceLength = 65;  // characters, checksum digits removed
constexpr std::size_t kMaxSentenceLength = 88;
constexpr int kFirstAcceptedYear = 2008;   // an RMC dated earlier is rejected

// A ddmm.mmmm / dddmm.mmmm value read as a number, to decimal degrees.
double DegreesFromNmea(double value);

// Decodes a GGA working copy (text up to its first NUL counts) into `fix`.
// Returns 1 when accepted, 0 when rejected. A sentence rejected at its
// latitude, longitude or fix quality has already updated `state` and
// `fix.statusTimeText`; nothing else changes. `track` is only counted: the
// altitude extremes restart while it holds exactly one point.
int DecodeGga(std::string_view line, GpsFix& fix, NmeaDecoderState& state,
              const PointerStore<TrackPoint>& track);

// Decodes an RMC working copy with the time left by the latest GGA. Returns 1
// when accepted, 0 when rejected. A sentence rejected at its date has already
// updated `fix.course`. On acceptance it sets the local date and time texts,
// moves the newest TrackPoint (index = count, slot 0 while empty) to the
// current position under the store's lock and runs the duplicate test.
int DecodeRmc(std::string_view line, GpsFix& fix, NmeaDecoderState& state,
              PointerStore<TrackPoint>& track);

// Moves a UTC date and hour to local time: at most one day forward.
void ApplyTimeZone(int& year, int& month, int& day, int& hour);

// True when the working copy holds a sentence of `kind` ("GGA", "RMC") from
// the GPS talker "GP" or the combined-systems talker "GN", anywhere in the
// line, as the reader's dispatch and status line look for it.
bool IsSentence(std::string_view line, std::string_view kind);
