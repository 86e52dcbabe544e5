/*
 * Builds checksummed NMEA sentences from one simulated fix. The sentence makers format a body,
 * with shared helpers for time and coordinates, and NmeaSentence puts the frame and checksum
 * around it. One satellite table feeds both GSA and GSV, so the satellites in use are the first
 * ones of the visible sky. No state is kept between calls, so they may come in any order.
 */
#include "sim/nmea_synth.h"

#include <cmath>
#include <cstdlib>

#include "core/text.h"

namespace {

// "ddmm.mmmm" / "dddmm.mmmm" and the hemisphere letter, rounded to the
// fourth decimal of a minute without ever printing 60 minutes.
std::string Coordinate(double degrees, int degreeDigits, char positive, char negative) {
    const double magnitude = std::fabs(degrees);
    // Rounding once over the whole angle lets a carry reach the degrees: 37.99999999 gives
    // 22800000, printed "3800.0000". 37.552057 gives 22531234, that is 37 degrees and a rest of
    // 331234, printed "3733.1234".
    const long long tenThousandths = std::llround(magnitude * 60.0 * 10000.0);
    const long long whole = tenThousandths / (60LL * 10000);
    const long long minutes = tenThousandths % (60LL * 10000);
    return FormatC("%0*lld%02lld.%04lld,%c", degreeDigits, whole, minutes / 10000, minutes % 10000,
                   degrees < 0 ? negative : positive);
}

std::string TimeField(const UtcTime& t) {
    return FormatC("%02d%02d%02d.%03d", t.hour, t.minute, t.second, t.millis);
}

constexpr int kSkySatellites = 12;
struct SkySatellite {
    int prn, elevation, azimuth, snr;
};
// SynthGsa may read the first twelve entries, so the table must not get shorter than that.
constexpr SkySatellite kSky[kSkySatellites] = {
    {2, 62, 34, 44},  {5, 41, 121, 42}, {9, 18, 285, 36},  {12, 74, 198, 47}, {15, 27, 62, 39},  {17, 8, 330, 31},
    {19, 55, 254, 45}, {21, 33, 160, 40}, {24, 12, 98, 33}, {25, 47, 306, 43}, {29, 22, 223, 37}, {31, 5, 12, 28},
};

}  // namespace

std::uint8_t NmeaChecksum(std::string_view body) {
    std::uint8_t sum = 0;
    // An empty body sums to 0; "AB" gives 0x41 xor 0x42, printed as "03".
    for (const char c : body) sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

std::string NmeaSentence(std::string_view body) {
    std::string sentence;
    // The six extra bytes are "$", "*", two hex digits, CR and LF.
    sentence.reserve(body.size() + 6);
    sentence += '$';
    sentence += body;
    sentence += FormatC("*%02X\r\n", NmeaChecksum(body));
    return sentence;
}

std::string SynthGga(const SynthFix& fix) {
    const UtcTime t = UtcFromMillis(fix.utcMillis);
    return NmeaSentence(FormatC("GPGGA,%s,%s,%s,1,%02d,%.1f,%.1f,M,0.0,M,,", TimeField(t).c_str(),
                                Coordinate(fix.lat, 2, 'N', 'S').c_str(), Coordinate(fix.lon, 3, 'E', 'W').c_str(),
                                fix.satellites, static_cast<double>(fix.hdop), static_cast<double>(fix.altitude)));
}

std::string SynthRmc(const SynthFix& fix) {
    const UtcTime t = UtcFromMillis(fix.utcMillis);
    return NmeaSentence(FormatC("GPRMC,%s,A,%s,%s,%.2f,%.2f,%02d%02d%02d,,,A", TimeField(t).c_str(),
                                Coordinate(fix.lat, 2, 'N', 'S').c_str(), Coordinate(fix.lon, 3, 'E', 'W').c_str(),
                                fix.speedKnots, fix.course, t.day, t.month, t.year % 100));
}

std::string SynthGsa(const SynthFix& fix) {
    std::string body = "GPGSA,A,3";
    const int used = fix.satellites < 0 ? 0 : (fix.satellites > 12 ? 12 : fix.satellites);
    // Unused slots keep their comma, so the dilution values after them stay in the same fields.
    for (int i = 0; i < 12; ++i) body += i < used ? FormatC(",%02d", kSky[i].prn) : std::string(",");
    // The default 0.9 prints as 1.4, 0.9 and 1.2.
    body += FormatC(",%.1f,%.1f,%.1f", static_cast<double>(fix.hdop) * 1.6, static_cast<double>(fix.hdop),
                    static_cast<double>(fix.hdop) * 1.3);
    return NmeaSentence(body);
}

std::string SynthGsv(const SynthFix&) {
    std::string lines;
    // Rounds up at four satellites a sentence: 12 give 3, 13 would give 4.
    const int messages = (kSkySatellites + 3) / 4;
    for (int m = 0; m < messages; ++m) {
        std::string body = FormatC("GPGSV,%d,%d,%02d", messages, m + 1, kSkySatellites);
        for (int i = m * 4; i < m * 4 + 4 && i < kSkySatellites; ++i) {
            body += FormatC(",%02d,%02d,%03d,%02d", kSky[i].prn, kSky[i].elevation, kSky[i].azimuth, kSky[i].snr);
        }
        lines += NmeaSentence(body);
    }
    return lines;
}

