// Receiver lines through the reader's dispatch: every line goes to both
// decoders, with the decoder state and the fix carried from line to line.
// A line whose checksum matches is decoded as the reader does it (without
// its digits, the star ending the last field), a line without one as it is.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gps/nmea.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GpsFix fix;
    NmeaDecoderState state;
    PointerStore<TrackPoint> track;
    CreateStore(track, 3, 2);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

        const std::string_view text = line.substr(0, line.find('\0'));
        const bool matched = CheckLineChecksum(text) == LineChecksum::Matched;
        const std::string_view work = matched ? text.substr(0, text.size() - 2) : line;
        const GpsFix before = fix;
        const int gga = DecodeGga(work, fix, state, track, matched);
        if (!gga && (fix.lon != before.lon || fix.lat != before.lat || fix.altitude != before.altitude)) std::abort();
        const int rmc = DecodeRmc(work, fix, state, track, matched);
        // No number a float cannot hold reaches the fix.
        if (!std::isfinite(fix.altitude) || !std::isfinite(fix.hdop) || !std::isfinite(fix.course) ||
            !std::isfinite(fix.altitudeMax) || !std::isfinite(fix.altitudeMin)) {
            std::abort();
        }
        IsSentence(line, "GGA");
        IsSentence(line, "RMC");
        // The texts stay terminated inside their fields whatever came in.
        if (std::memchr(fix.dateText, 0, sizeof fix.dateText) == nullptr ||
            std::memchr(fix.timeText, 0, sizeof fix.timeText) == nullptr ||
            std::memchr(state.minuteSecondText, 0, sizeof state.minuteSecondText) == nullptr ||
            fix.statusTimeText[std::size(fix.statusTimeText) - 1] != u'\0') {
            std::abort();
        }
        if (rmc && fix.fixChanged) AppendRecord(track, [&](TrackPoint& p) { p.altitude = fix.altitude; });
        fix.fixChanged = 1;
        (void)gga;
    }
    return 0;
}
