/*
 * Gathers one snapshot of the hike and the device, and turns it into the text lines of the summary
 * page. ReadSummaryInputs does the collecting, and walks the kept track through
 * SampleTrackStatistics; SummaryLines then formats the snapshot without going back to the stores.
 * SummaryPageProc joins the two in a function it hands to ListPageProc, so the values stay as they
 * were at the opening. The shared HikeClock is written on the way, because the elapsed time is
 * measured through it.
 */
#include "screens/summary.h"

#include <cmath>

#include "core/cp949.h"
#include "core/text.h"
#include "geo/distance.h"
#include "geo/sun.h"

namespace {

constexpr std::size_t kLineUnits = 127;  // a line buffer of 128 units with its NUL
constexpr double kBytesToMegabytes = 9.5367431640625e-07;  // 2^-20

// The cut comes after the conversion because the limit counts UTF-16 units: a Korean syllable is
// three bytes in UTF-8 but one unit here.
std::u16string Line(const std::string& utf8) {
    std::u16string line = Utf16FromUtf8(utf8);
    if (line.size() > kLineUnits) line.resize(kLineUnits);
    return line;
}

// Both 0 and 12 leave a remainder of 0 and read 12. The half of the day is lost here, so callers
// choose (오전) or (오후) from the original hour.
int TwelveHour(int hour) {
    const int h = hour % 12;
    return h == 0 ? 12 : h;
}

// "일출시각  (오전) 5시 16분(사무박명)": the hour as the sun module gives it,
// minus `hourOffset`, then the minutes truncated. A day on which the sun
// neither rises nor sets has no time to show.
std::u16string SunLine(const char* label, const char* half, int hourOffset, const std::optional<double>& hours) {
    if (!hours) return Line(FormatC("%s  없음", label));
    const double v = *hours;
    const int whole = static_cast<int>(v);
    // The minutes come from the fraction before the offset is applied. With 18.75 and an offset of
    // 12, `whole` is 18, the minutes are 45 and the line reads 6시 45분.
    const int minutes = static_cast<int>((v - whole) * 60.0);
    return Line(FormatC("%s  %s %d시 %d분(사무박명)", label, half, whole - hourOffset, minutes));
}

}  // namespace

TrackStatistics SampleTrackStatistics(const PointerStore<TrackPoint>& store) {
    TrackStatistics s;
    float previousAltitude = 0;
    // Pointing into the store is sound here because the walk holds the store's lock from its first
    // point to its last.
    const TrackPoint* previous = nullptr;
    ForEachSampledTrackPoint(store, [&](std::uint32_t, const TrackPoint& p) {
        // The first visited point has no predecessor and adds no length, although its altitude
        // does count below.
        if (previous) {
            s.length3d += GeoDistance(p.lon, previous->lon, p.lat, previous->lat, p.altitude, previous->altitude);
            s.length2d += HorizontalDistance(p.lon, p.lat, previous->lon, previous->lat);
        }
        // Altitudes 100, 150 and 120 give an ascent of 100 + 50 = 150 and a descent of 30, which
        // differ by the last altitude, 120. Equal altitudes add zero to the ascent.
        if (previousAltitude > p.altitude) {
            s.descent += previousAltitude - p.altitude;
        } else {
            s.ascent += p.altitude - previousAltitude;
        }
        previousAltitude = p.altitude;
        previous = &p;
        ++s.visited;
    });
    return s;
}

std::u16string TwelveHourText(int hour) {
    return Line(FormatC("%s %d시", hour < 12 ? "(오전)" : "(오후)", TwelveHour(hour)));
}

std::vector<std::u16string> SummaryLines(const SummaryInputs& in, HikeClock& clock) {
    std::vector<std::u16string> lines;
    lines.reserve(16);
    auto clockLine = [&](const char* label, int hour, int minute) {
        lines.push_back(Line(FormatC("%s  %s %d시 %d분(System)", label, hour < 12 ? "(오전)" : "(오후)",
                                     TwelveHour(hour), minute)));
    };
    // Must precede the elapsed time below, so that it is measured to the same instant as the
    // current time shown.
    clock.reading.Set(in.now);
    clockLine("현재시각", in.now.hour, in.now.minute);
    clockLine("출발시각", in.start.hour, in.start.minute);

    const std::int32_t e = SecondsSinceHikeStart(in.start, clock, 0, 0, 0, 0, 0, 0);
    // 3725 seconds read 1, 2 and 5. The hours are not wrapped at a day: 90000 seconds read 25
    // hours.
    lines.push_back(Line(FormatC("산행시간  %d시간 %d분 %d초", e / 3600, (e / 60) % 60, e % 60)));

    // Both sun lines use the current position but the start of the hike, not `now`.
    lines.push_back(SunLine("일출시각", "(오전)", 0, SunEventHours(kSunrise, in.fix.lon, in.fix.lat, in.start)));
    lines.push_back(SunLine("일몰시각", "(오후)", 12, SunEventHours(0, in.fix.lon, in.fix.lat, in.start)));

    // The coordinate texts are 8-bit; the line is made in 8-bit and then
    // converted, as names are.
    auto coordinateLine = [&](const char* label, double value, int layout) {
        std::u16string line = Utf16FromUtf8(label) + Utf16FromCp949(DmsText(value, layout));
        if (line.size() > kLineUnits) line.resize(kLineUnits);
        lines.push_back(std::move(line));
    };
    coordinateLine("경      도  ", in.fix.lon, kLongitudeLayout);
    coordinateLine("위      도  ", in.fix.lat, 0);
    lines.emplace_back();

    lines.push_back(Line(FormatC("현재고도  %0.1fm", in.fix.altitude)));
    lines.push_back(Line(FormatC("최고최저  %0.1fm(고), %0.1fm(저)", in.fix.altitudeMax, in.fix.altitudeMin)));
    lines.push_back(Line(FormatC("승강고도  %0.0fm(↑), %0.0fm(↓)", in.track.ascent, in.track.descent)));
    lines.push_back(Line(FormatC("산행거리  %0.1fkm(3D), %0.1fkm(2D)", in.track.length3d * 0.001,
                                 in.track.length2d * 0.001)));
    lines.push_back(Line(FormatC("행점갯수  %u / %u개(%u/%u개)", in.trackPointCount, in.recordedFixCount,
                                 in.pastTrackPointCount, in.trailPointCount)));
    lines.emplace_back();

    // A machine without a battery, or a battery that does not say, would
    // read "255％": say plainly which it is.
    if (!in.batteryPresent) {
        lines.push_back(Line("전지잔량  전지 없음"));
    } else if (in.batteryPercent == kBatteryUnknown || in.batteryPercent < 0 || in.batteryPercent > 100) {
        lines.push_back(Line("전지잔량  알 수 없음"));
    } else {
        lines.push_back(Line(FormatC("전지잔량  %d％", in.batteryPercent)));
    }
    const float freeBytes = static_cast<float>(in.freeMemoryBytes);
    lines.push_back(Line(FormatC("프로그램SRAM잔량  %0.1fMB", freeBytes * kBytesToMegabytes)));
    return lines;
}

SummaryInputs ReadSummaryInputs(SummarySources& sources) {
    SummaryInputs in;
    in.now = GetLocalTime();
    Hike& hike = sources.hike;
    in.start = hike.start;
    in.fix = hike.fix.Get();
    in.track = SampleTrackStatistics(hike.stores.trackPoints);
    // Read after the walk has released the lock, so the count may already include points that the
    // statistics did not see.
    in.trackPointCount = StoreCount(hike.stores.trackPoints);
    in.recordedFixCount = sources.recordedFixCount;
    in.pastTrackPointCount = StoreCount(hike.stores.pastTrackPoints);
    in.trailPointCount = StoreCount(hike.stores.trailPoints);
    const BatteryStatus battery = ReadBattery();
    in.batteryPresent = battery.present;
    in.batteryPercent = battery.percent;
    in.freeMemoryBytes = FreeMemoryBytes();
    return in;
}

bool SummaryPageProc(WindowHandle dialog, const Message& message, SummarySources& sources) {
    // The page description is rebuilt for every message, which is cheap: the inputs are read only
    // if the function in it is called.
    return ListPageProc(dialog, message,
                        {u"이모 저모", [&sources] { return SummaryLines(ReadSummaryInputs(sources), sources.clock); }});
}
