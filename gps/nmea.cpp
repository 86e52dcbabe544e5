#include "gps/nmea.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

#include "core/calendar.h"
#include "core/text.h"

namespace {

constexpr double kMinutesToDegrees = 1.6666666666666667;  // 100 / 60, as the receiver link always used it

// The text as the C string functions of the working copy see it.
std::string_view UpToNul(std::string_view line) {
    const std::size_t nul = line.find('\0');
    return nul == std::string_view::npos ? line : line.substr(0, nul);
}

bool LengthAccepted(std::string_view line) {
    return line.size() >= kMinSentenceLength && line.size() <= kMaxSentenceLength;
}

// Character i of a field; past its end the splitter left the NUL of the
// cut delimiter, which ends every text formed from it.
char CharAt(std::string_view field, std::size_t i) { return i < field.size() ? field[i] : '\0'; }

// Writes `value` like printf's "%<width>d" (pad ' ') or "%0<width>d" (pad
// '0'). Returns the end of what was written; `out` holds at least 12 bytes.
char* PutInt(char* out, int value, int width, char pad) {
    if (width == 2 && value >= 10 && value < 100) {  // every clock and calendar field of a real fix
        *out++ = static_cast<char>('0' + value / 10);
        *out++ = static_cast<char>('0' + value % 10);
        return out;
    }
    char digits[11];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const int length = n + (value < 0 ? 1 : 0);
    if (pad == ' ') {
        for (int i = length; i < width; ++i) *out++ = ' ';
        if (value < 0) *out++ = '-';
    } else {
        if (value < 0) *out++ = '-';
        for (int i = length; i < width; ++i) *out++ = '0';
    }
    while (n > 0) *out++ = digits[--n];
    return out;
}

// Copies NUL-terminated `text` into `field` of `size` bytes, cut to fit.
void StoreText(char* field, std::size_t size, const char* text, std::size_t length) {
    const std::size_t n = std::min(length, size - 1);
    // A few bytes: a plain loop, cheaper here than a library copy.
    for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
    field[n] = '\0';
}

// The GGA time field: utc hour, minute-second text and the status clock.
void TakeGgaTime(std::string_view field, GpsFix& fix, NmeaDecoderState& state) {
    const char two[2] = {CharAt(field, 0), CharAt(field, 1)};
    state.utcHour = ReadInt(UpToNul(std::string_view(two, 2)));
    const char ms[5] = {CharAt(field, 2), CharAt(field, 3), ':', CharAt(field, 4), CharAt(field, 5)};
    std::size_t msLength = 0;
    while (msLength < sizeof ms && ms[msLength] != '\0') ++msLength;
    StoreText(state.minuteSecondText, sizeof state.minuteSecondText, ms, msLength);

    // "%2d:%c%c:%c%c" of the local hour and the four characters.
    char text[20];
    char* end = PutInt(text, (state.utcHour + kTimeZoneHours) % 24, 2, ' ');
    *end++ = ':';
    for (char c : ms) *end++ = c;
    const std::size_t length = static_cast<std::size_t>(end - text);
    std::size_t i = 0;
    for (; i < length && text[i] != '\0' && i + 1 < std::size(fix.statusTimeText); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A lone byte of the 8-bit code page is no character on its own.
        fix.statusTimeText[i] = byte < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
    }
    for (; i < std::size(fix.statusTimeText); ++i) fix.statusTimeText[i] = u'\0';
}

}  // namespace

double DegreesFromNmea(double value) {
    // Truncated as a double: the same as an integer truncation for every real
    // coordinate, and defined for the huge numbers a damaged field can hold.
    const double d = std::trunc(value * 0.01);
    const double f = value * 0.01 - d;
    return f * kMinutesToDegrees + d;
}

int DecodeGga(std::string_view line, GpsFix& fix, NmeaDecoderState& state,
              const PointerStore<TrackPoint>& track) {
    line = UpToNul(line);
    if (!LengthAccepted(line)) return 0;
    FieldSplitter split(line);
    std::string_view field;
    if (!split.Next(field)) return 0;  // tag
    if (!split.Next(field)) return 0;
    TakeGgaTime(field, fix, state);

    if (!split.Next(field)) return 0;
    const double latitude = ReadDouble(field);
    if (latitude == 0) return 0;
    if (!split.Next(field)) return 0;  // N/S, not read
    if (!split.Next(field)) return 0;
    const double longitude = ReadDouble(field);
    if (longitude == 0) return 0;
    if (!split.Next(field)) return 0;  // E/W, not read
    if (!split.Next(field)) return 0;
    if (field[0] == '0') return 0;     // fix quality: no fix
    if (!split.Next(field)) return 0;  // satellites in use
    if (!split.Next(field)) return 0;
    const float hdop = static_cast<float>(ReadDouble(field));
    // Every field is read before any is stored, so a sentence that runs out
    // of fields here leaves the fix as it was.
    if (!split.Next(field)) return 0;
    const float altitude = static_cast<float>(ReadDouble(field));

    fix.hdop = hdop;
    fix.altitude = altitude;
    fix.lon = DegreesFromNmea(longitude);
    fix.lat = DegreesFromNmea(latitude);
    if (StoreCount(track) == 1) {
        fix.altitudeMax = altitude;
        fix.altitudeMin = altitude;
    }
    if (fix.altitudeMax < altitude) fix.altitudeMax = altitude;
    if (fix.altitudeMin > altitude) fix.altitudeMin = altitude;
    return 1;
}

int DecodeRmc(std::string_view line, GpsFix& fix, NmeaDecoderState& state,
              PointerStore<TrackPoint>& track) {
    line = UpToNul(line);
    if (!LengthAccepted(line)) return 0;
    FieldSplitter split(line);
    std::string_view field;
    if (!split.Next(field)) return 0;  // tag
    if (!split.Next(field)) return 0;  // time: the fix takes the GGA time
    if (!split.Next(field)) return 0;
    if (field[0] != 'A') return 0;     // status V: no valid fix
    // Latitude, N/S, longitude and E/W: the position is the GGA's.
    for (int i = 0; i < 4; ++i) {
        if (!split.Next(field)) return 0;
    }
    if (field[0] != 'E' && !split.Next(field)) return 0;
    if (!split.Next(field)) return 0;  // speed
    if (!split.Next(field)) return 0;
    fix.course = static_cast<float>(ReadDouble(field));

    if (!split.Next(field)) return 0;
    if (field.size() != 6) return 0;   // ddmmyy
    int day = ReadInt(field.substr(0, 2));
    int month = ReadInt(field.substr(2, 2));
    const char yearText[4] = {'2', '0', field[4], field[5]};
    int year = ReadInt(std::string_view(yearText, 4));
    if (year < kFirstAcceptedYear) return 0;

    ApplyTimeZone(year, month, day, state.utcHour);

    // "%4d-%02d-%02d" and "%02d:%s".
    char text[40];
    char* end = PutInt(text, year, 4, ' ');
    *end++ = '-';
    end = PutInt(end, month, 2, '0');
    *end++ = '-';
    end = PutInt(end, day, 2, '0');
    StoreText(fix.dateText, sizeof fix.dateText, text, static_cast<std::size_t>(end - text));
    end = PutInt(text, state.utcHour, 2, '0');
    *end++ = ':';
    for (std::size_t i = 0; i + 1 < sizeof state.minuteSecondText && state.minuteSecondText[i] != '\0'; ++i) {
        *end++ = state.minuteSecondText[i];
    }
    StoreText(fix.timeText, sizeof fix.timeText, text, static_cast<std::size_t>(end - text));

    {
        std::lock_guard guard(track.lock);
        const std::uint32_t newest = track.count.load(std::memory_order_relaxed);
        // A store that does not exist yet has no record to follow the fix.
        if (newest < track.items.size() && track.items[newest] != nullptr) {
            track.items[newest]->lon = fix.lon;
            track.items[newest]->lat = fix.lat;
        }
    }

    const double altitude = fix.altitude;
    if (fix.lat == fix.previousFix.lat && fix.lon == fix.previousFix.lon &&
        altitude == fix.previousFix.altitude) {
        fix.fixChanged = 0;
    }
    fix.previousFix = {fix.lon, fix.lat, altitude};
    return 1;
}

void ApplyTimeZone(int& year, int& month, int& day, int& hour) {
    hour = hour + kTimeZoneHours;
    if (hour < 24) return;
    hour = hour - 24;
    day = day + 1;
    const int length = DaysInMonth(year, month);
    if (day > length) {
        day = day - length;
        month = month + 1;
    }
    if (month > 12) {
        month = month - 12;
        year = year + 1;
    }
}

bool IsSentence(std::string_view line, std::string_view kind) {
    line = UpToNul(line);
    for (std::size_t at = line.find(kind); at != std::string_view::npos; at = line.find(kind, at + 1)) {
        if (at >= 2 && line[at - 2] == 'G' && (line[at - 1] == 'P' || line[at - 1] == 'N')) return true;
    }
    return false;
}
