// Decoding of the two NMEA 0183 sentences the receiver link uses.
//
//   $GPGGA,123519.000,3733.1234,N,12657.5678,E,1,08,0.9,545.4,M,46.9,M,,0000*
//     1    2          3         4 5          6 7 8  9   10
//   $GPRMC,123519.000,A,3733.1234,N,12657.5678,E,0.13,309.62,280208,,*
//     1    2          3 4         5 6          7 8    9      10
//
// The decoding reads what real receivers send, and these are its rules:
// - fields are counted by position: the line is split at every comma, an
//   empty field is a field (a u-blox receiver at rest sends an empty
//   course), and a field that is empty or not a number reads as 0;
// - in a line whose checksum matched, the '*' before the digits ends the
//   last field; in a line without one a '*' is an ordinary character;
// - "S" and "W" (the first character, capital only) make the latitude and
//   longitude negative;
// - GGA and RMC of every GNSS talker count alike (GP, GN, GL, GA, GB, BD,
//   GQ, GI);
// - an empty RMC course, or one a float cannot hold, keeps the last course;
//   a GGA whose HDOP or altitude a float cannot hold ("nan", "inf", 1e39) is
//   rejected as one without a fix is;
// - local time is UTC + 9 hours, fixed;
// - a line of more than 88 characters is rejected untouched, and so is one
//   of fewer than 65 unless its checksum matched (u-blox and Garmin send
//   64-character sentences);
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

// Why a sentence was rejected, for the counts that tell a user why a log
// gives nothing.
enum class NmeaRejection : std::uint8_t {
    None,
    Length,        // shorter than 65 without a checksum, or longer than 88
    Fields,        // fewer fields than the decoder needs
    NoFix,         // GGA fix quality empty or 0
    ZeroPosition,  // GGA latitude or longitude reads as 0
    NotFinite,     // GGA HDOP or altitude a float cannot hold
    VoidStatus,    // RMC status other than A
    Date,          // RMC date not of 6 characters
    Year,          // RMC dated before 2008
};

// What the latest GGA time left for the RMC that completes the fix. Owned by
// the reader thread, lives as long as it.
struct NmeaDecoderState {
    int utcHour = 0;                // hour of the latest GGA time; the RMC makes it local in place
    char minuteSecondText[8] = {};  // "MM:SS" of the latest GGA time, NUL-terminated
    NmeaRejection lastRejection = NmeaRejection::None;  // of the latest decoder call
};

constexpr int kTimeZoneHours = 9;          // local time = UTC + 9 hours, not a setting
constexpr std::int64_t kTimeZoneMillis = kTimeZoneHours * 3600LL * 1000;
constexpr std::size_t kMinSentenceLength = 65;  // characters, checksum digits removed
constexpr std::size_t kMaxSentenceLength = 88;
constexpr int kFirstAcceptedYear = 2008;   // an RMC dated earlier is rejected

// A ddmm.mmmm / dddmm.mmmm value read as a number, to decimal degrees.
double DegreesFromNmea(double value);

// Decodes a GGA working copy (text up to its first NUL counts) into `fix`.
// `checksumMatched` tells that the copy ends in the '*' of a checksum the
// reader verified: that '*' ends the last field, and the copy is not held
// to the minimum length.
// Returns 1 when accepted, 0 when rejected. A sentence rejected at its
// latitude, longitude or fix quality has already updated `state` and
// `fix.statusTimeText`; nothing else changes. `track` is only counted: the
// altitude extremes restart while it holds exactly one point.
int DecodeGga(std::string_view line, GpsFix& fix, NmeaDecoderState& state,
              const PointerStore<TrackPoint>& track, bool checksumMatched = false);

// Decodes an RMC working copy with the time left by the latest GGA. Returns 1
// when accepted, 0 when rejected. A sentence rejected at its date has already
// updated `fix.course`; an empty course, or one a float cannot hold, keeps
// it. On acceptance it sets the local date and time texts, moves the newest
// TrackPoint (index = count, slot 0 while empty) to the current position
// under the store's lock and runs the duplicate test.
int DecodeRmc(std::string_view line, GpsFix& fix, NmeaDecoderState& state,
              PointerStore<TrackPoint>& track, bool checksumMatched = false);

// Moves a UTC date and hour to local time: at most one day forward.
void ApplyTimeZone(int& year, int& month, int& day, int& hour);

// True when the working copy holds a sentence of `kind` (three letters:
// "GGA", "RMC") from one of the GNSS talkers anywhere in the line, as the
// reader's dispatch and status line look for it.
bool IsSentence(std::string_view line, std::string_view kind);

// IsSentence for both kinds at once, on a working copy that ends before any
// NUL (the reader's own): what the dispatch asks of every line.
struct SentenceKinds {
    bool gga = false, rmc = false;
};
SentenceKinds ClassifySentence(std::string_view work);

enum class LineChecksum {
    Absent,   // no "*hh" at the end, or not a "$" line: handled unchecked
    Matched,  // the XOR of the bytes between '$' and '*' equals the digits
    Failed,   // a corrupted line: dropped whole
};

// Checks the checksum of a received line's text (CR and LF cut, and ended
// before its first NUL, as FinishReceivedLine gives it): the text ends in '*'
// and two hexadecimal digits of either case.
LineChecksum CheckLineChecksum(std::string_view text);
