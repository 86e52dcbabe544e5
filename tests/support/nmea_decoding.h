// The reader's decoding state over a track store of the usual shape, for
// the decoder's tests and benchmarks.
#pragma once

#include <string>
#include <string_view>

#include "gps/nmea.h"

struct NmeaDecoding {
    GpsFix fix;
    NmeaDecoderState state;
    PointerStore<TrackPoint> track;
    NmeaDecoding() { CreateStore(track, kTrackPointShape.capacity, kTrackPointShape.step); }
    int Gga(std::string_view line) { return DecodeGga(line, fix, state, track); }
    int Rmc(std::string_view line) { return DecodeRmc(line, fix, state, track); }
};

// A GGA of 12:35:19 UTC at 37 deg 33.1234' N, 126 deg 57.5678' E, its
// checksum digits already removed.
inline const std::string kSampleGga = "$GPGGA,123519.000,3733.1234,N,12657.5678,E,1,08,0.9,545.4,M,46.9,M,,0000*";
