#include "gps/nmea.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// A checksum that matched vouches for the sentence, whatever its length.
bool LengthAccepted(std::string_view line, bool checksumMatched) {
    return line.size() <= kMaxSentenceLength && (checksumMatched || line.size() >= kMinSentenceLength);
}

// Fields by position: every comma ends one, so an empty field is a field.
class PositionalFields {
public:
    explicit PositionalFields(std::string_view text) : rest_(text) {}

    // The next field; false when the text has no more.
    bool Next(std::string_view& field) {
        if (done_) return false;
        std::size_t i = 0;
        while (i < rest_.size() && rest_[i] != ',') ++i;
        field = rest_.substr(0, i);
        if (i == rest_.size()) {
            done_ = true;
        } else {
            rest_.remove_prefix(i + 1);
        }
        return true;
    }

    // Passes over `count` fields unread; false when the text has fewer.
    bool Skip(int count) {
        if (done_) return false;
        std::size_t i = 0;
        const std::size_t size = rest_.size();
        for (; i < size; ++i) {
            if (rest_[i] == ',' && --count == 0) {
                rest_.remove_prefix(i + 1);
                return true;
            }
        }
        // The last field ends the text: it counts, and nothing follows it.
        done_ = true;
        return count == 1;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

// The text the fields are cut from: a verified checksum's '*' ends it.
std::string_view FieldText(std::string_view line, bool checksumMatched) {
    if (checksumMatched && !line.empty() && line.back() == '*') line.remove_suffix(1);
    return line;
}

// Whether the C library reads `field` as a number a float can hold: asked
// only for a field ReadDouble read as 0, which includes "nan", "inf",
// hexadecimal and values beyond a double.
[[gnu::noinline]] bool FiniteAsAtofReadsIt(std::string_view field) {
    char copy[kMaxSentenceLength + 1];
    const std::size_t n = std::min(field.size(), sizeof copy - 1);
    std::memcpy(copy, field.data(), n);
    copy[n] = '\0';
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c == static_cast<locale_t>(nullptr) || std::isfinite(static_cast<float>(::strtod_l(copy, nullptr, c)));
}

// A field as a float the way atof and a float conversion read it; false when
// that is not finite.
inline bool ReadFiniteFloat(std::string_view field, float& value) {
    const double number = ReadDouble(field);
    value = static_cast<float>(number);
    if (number != 0) return std::isfinite(value);
    // A zero in plain digits ("000.0" of a receiver at rest) is a zero.
    bool plain = true;
    for (const char c : field) plain = plain && ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+');
    return plain || FiniteAsAtofReadsIt(field);
}

// GPS, combined, GLONASS, Galileo, BeiDou (both names), QZSS, NavIC.
bool IsGnssTalker(char a, char b) {
    return (a == 'G' && (b == 'P' || b == 'N' || b == 'L' || b == 'A' || b == 'B' || b == 'Q' || b == 'I')) ||
           (a == 'B' && b == 'D');
}

// `kind` (three letters) after a GNSS talker anywhere in a text without NUL.
// The search runs on the kind's last letter, which a line holds seldom ("A"
// and "C" against the "G" of every talker), from where a talker could
// precede it.
bool HoldsSentence(std::string_view line, std::string_view kind) {
    constexpr std::size_t kLast = 4;  // two talker letters, then the kind's first two
    if (line.size() <= kLast) return false;
    const char* const start = line.data();
    const char* const end = start + line.size();
    for (const char* at = start + kLast; at < end;) {
        const void* found = std::memchr(at, kind[2], static_cast<std::size_t>(end - at));
        if (found == nullptr) return false;
        const char* last = static_cast<const char*>(found);
        if (last[-2] == kind[0] && last[-1] == kind[1] && IsGnssTalker(last[-4], last[-3])) return true;
        at = last + 1;
    }
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int Reject(NmeaDecoderState& state, NmeaRejection why) {
    state.lastRejection = why;
    return 0;
}

// Character i of a field; past its end a NUL, which ends every text formed
// from it: nothing beyond the field is read.
char CharAt(std::string_view field, std::size_t i) { return i < field.size() ? field[i] : '\0'; }

// Writes `value` like printf's "%<width>d" (pad ' ') or "%0<width>d" (pad
// '0'). Returns the end of what was written; `out` holds at least 12 bytes.
char* PutInt(char* out, int value, int width, char pad) {
    // Every clock and calendar field of a real fix takes one of these.
    if (width == 2 && value >= 0 && value < 100) {
        *out++ = value < 10 ? pad : static_cast<char>('0' + value / 10);
        *out++ = static_cast<char>('0' + value % 10);
        return out;
    }
    if (width == 4 && value >= 1000 && value < 10000) {
        *out++ = static_cast<char>('0' + value / 1000);
        *out++ = static_cast<char>('0' + value / 100 % 10);
        *out++ = static_cast<char>('0' + value / 10 % 10);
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

// Two characters read as ReadInt reads them; two digits, as a receiver
// sends them, without the general parse.
int ReadTwoChars(char a, char b) {
    if (a >= '0' && a <= '9' && b >= '0' && b <= '9') return (a - '0') * 10 + (b - '0');
    const char two[2] = {a, b};
    return ReadInt(UpToNul(std::string_view(two, 2)));
}

// The year "20yy" of a date's last two characters, as ReadInt reads it.
int YearOf(char a, char b) {
    if (a >= '0' && a <= '9' && b >= '0' && b <= '9') return 2000 + (a - '0') * 10 + (b - '0');
    const char yearText[4] = {'2', '0', a, b};
    return ReadInt(std::string_view(yearText, 4));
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
    state.utcHour = ReadTwoChars(CharAt(field, 0), CharAt(field, 1));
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
              const PointerStore<TrackPoint>& track, bool checksumMatched) {
    line = UpToNul(line);
    if (!LengthAccepted(line, checksumMatched)) return Reject(state, NmeaRejection::Length);
    PositionalFields split(FieldText(line, checksumMatched));
    std::string_view field;
    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);  // tag
    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);
    TakeGgaTime(field, fix, state);

    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);
    const double latitude = ReadDouble(field);
    if (latitude == 0) return Reject(state, NmeaRejection::ZeroPosition);
    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);
    const bool south = !field.empty() && field[0] == 'S';
    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);
    const double longitude = ReadDouble(field);
    if (longitude == 0) return Reject(state, NmeaRejection::ZeroPosition);
    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);
    const bool west = !field.empty() && field[0] == 'W';
    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);
    if (field.empty() || field[0] == '0') return Reject(state, NmeaRejection::NoFix);
    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);  // satellites in use
    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);
    float hdop = 0;
    const bool hdopFinite = ReadFiniteFloat(field, hdop);
    // Every field is read before any is stored, so a sentence that runs out
    // of fields here leaves the fix as it was.
    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);
    float altitude = 0;
    const bool altitudeFinite = ReadFiniteFloat(field, altitude);
    // An infinite altitude would stay in the extremes until the restart.
    if (!hdopFinite || !altitudeFinite) return Reject(state, NmeaRejection::NotFinite);

    fix.hdop = hdop;
    fix.altitude = altitude;
    const double lon = DegreesFromNmea(longitude);
    const double lat = DegreesFromNmea(latitude);
    fix.lon = west ? -lon : lon;
    fix.lat = south ? -lat : lat;
    if (StoreCount(track) == 1) {
        fix.altitudeMax = altitude;
        fix.altitudeMin = altitude;
    }
    if (fix.altitudeMax < altitude) fix.altitudeMax = altitude;
    if (fix.altitudeMin > altitude) fix.altitudeMin = altitude;
    state.lastRejection = NmeaRejection::None;
    return 1;
}

int DecodeRmc(std::string_view line, GpsFix& fix, NmeaDecoderState& state,
              PointerStore<TrackPoint>& track, bool checksumMatched) {
    line = UpToNul(line);
    if (!LengthAccepted(line, checksumMatched)) return Reject(state, NmeaRejection::Length);
    PositionalFields split(FieldText(line, checksumMatched));
    std::string_view field;
    // Tag and time: the fix takes the GGA time.
    if (!split.Skip(2) || !split.Next(field)) return Reject(state, NmeaRejection::Fields);
    if (field.empty() || field[0] != 'A') return Reject(state, NmeaRejection::VoidStatus);  // V: no valid fix
    // Latitude, N/S, longitude, E/W and speed: the position is the GGA's.
    if (!split.Skip(5) || !split.Next(field)) return Reject(state, NmeaRejection::Fields);
    // A receiver at rest sends no course: the last one stays.
    float course = 0;
    if (!field.empty() && ReadFiniteFloat(field, course)) fix.course = course;

    if (!split.Next(field)) return Reject(state, NmeaRejection::Fields);
    if (field.size() != 6) return Reject(state, NmeaRejection::Date);  // ddmmyy
    int day = ReadTwoChars(field[0], field[1]);
    int month = ReadTwoChars(field[2], field[3]);
    int year = YearOf(field[4], field[5]);
    if (year < kFirstAcceptedYear) return Reject(state, NmeaRejection::Year);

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
    state.lastRejection = NmeaRejection::None;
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

bool IsSentence(std::string_view line, std::string_view kind) { return HoldsSentence(UpToNul(line), kind); }

SentenceKinds ClassifySentence(std::string_view work) {
    return {HoldsSentence(work, "GGA"), HoldsSentence(work, "RMC")};
}

LineChecksum CheckLineChecksum(std::string_view text) {
    const std::size_t n = text.size();
    if (n < 4 || text[0] != '$' || text[n - 3] != '*') return LineChecksum::Absent;
    const int high = HexValue(text[n - 2]);
    const int low = HexValue(text[n - 1]);
    if (high < 0 || low < 0) return LineChecksum::Absent;
    // Eight bytes at a time, folded at the end: the line is checked once per
    // line the reader frames.
    const char* bytes = text.data() + 1;
    const std::size_t count = n - 4;
    std::uint64_t wide = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        wide ^= word;
    }
    unsigned sum = 0;
    for (; i < count; ++i) sum ^= static_cast<unsigned char>(bytes[i]);
    for (int shift = 0; shift < 64; shift += 8) sum ^= static_cast<unsigned>(wide >> shift) & 0xFFu;
    return sum == static_cast<unsigned>(high * 16 + low) ? LineChecksum::Matched : LineChecksum::Failed;
}
