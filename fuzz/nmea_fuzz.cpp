// Receiver lines through the reader's dispatch: every line goes to both
// decoders, with the decoder state and the fix carried from line to line.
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

        const int gga = DecodeGga(line, fix, state, track);
        const int rmc = DecodeRmc(line, fix, state, track);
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
