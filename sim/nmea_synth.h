// Making NMEA 0183 sentences the way a receiver sends them: for the
// receiver simulator and for tests. Each sentence is "$" body "*" hh CR LF
// with hh the XOR of the body's bytes in upper-case hex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"  // MillisFromUtc and UtcFromMillis for the fixes' utcMillis

// One epoch of the simulated receiver.
struct SynthFix {
    double lon = 0;          // degrees, east positive
    double lat = 0;          // degrees, north positive
    float altitude = 0;      // metres above sea level
    float hdop = 0.9f;
    double speedKnots = 0;   // over ground
    double course = 0;       // degrees true, 0..360
    std::int64_t utcMillis = 0;  // milliseconds since 1970-01-01 UTC
    int satellites = 8;
};

// XOR of the bytes between "$" and "*".
std::uint8_t NmeaChecksum(std::string_view body);

// "$" body "*" hh "\r\n".
std::string NmeaSentence(std::string_view body);

// "$GPGGA,hhmmss.sss,ddmm.mmmm,N,dddmm.mmmm,E,1,08,0.9,545.4,M,0.0,M,,*hh":
// 66 to 80 characters once the reader has dropped the checksum digits, well
// inside the decoder's 65..88 gate.
std::string SynthGga(const SynthFix& fix);
// "$GPRMC,hhmmss.sss,A,ddmm.mmmm,N,dddmm.mmmm,E,s.ss,c.cc,ddmmyy,,,A*hh"
std::string SynthRmc(const SynthFix& fix);
// "$GPGSA,A,3,..." with the satellites in use.
std::string SynthGsa(const SynthFix& fix);
// The "$GPGSV" sentences of a fixed sky (several lines).
std::string SynthGsv(const SynthFix& fix);

