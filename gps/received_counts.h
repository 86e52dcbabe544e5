// What the reader received and why it rejected what it did, so that a user
// whose log or receiver gives no fix learns the cause.
//
// Threads: counted by the reader thread; read by others only once it ended.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gps/nmea.h"

struct ReceivedCounts {
    std::uint64_t lines = 0;         // every line framed
    std::uint64_t gga = 0;           // GGA lines that reached the decoder
    std::uint64_t ggaAccepted = 0;
    std::uint64_t rmc = 0;           // RMC lines (after a matching or absent checksum)
    std::uint64_t rmcAccepted = 0;   // complete fixes
    std::uint64_t checksumFailed = 0;  // "$" lines dropped whole
    std::uint64_t rmcWithoutGga = 0;   // no GGA line in the epoch before the RMC
    std::uint64_t rmcAfterRejectedGga = 0;  // the epoch's GGA was rejected: counted there
    // GGA and RMC rejections by the decoder's cause, indexed by NmeaRejection.
    std::array<std::uint64_t, static_cast<std::size_t>(NmeaRejection::Year) + 1> rejected{};

    void Reject(NmeaRejection why) { ++rejected[static_cast<std::size_t>(why)]; }
    std::uint64_t Rejected(NmeaRejection why) const { return rejected[static_cast<std::size_t>(why)]; }
};

// Two lines of Korean text, each ended by '\n': what was read, then the
// rejections by cause (the causes that occur only with damaged sentences
// are listed when they occurred).
std::string FormatReceivedCounts(const ReceivedCounts& counts);
