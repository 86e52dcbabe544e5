/*
 * Draws altitude against distance walked in a dialog window, for the current hike and for earlier
 * tracks. A paint message samples the current track into a private copy and draws it; each stylus
 * tap then draws the next earlier track over the whole window, until the store is used up. A
 * cursor held by the caller remembers where the next track starts, and OK resets it. Earlier
 * tracks are not drawn again by a paint, so a repaint brings back the current hike while the
 * cursor keeps its place. Both drawings share the same frame, scales and labels, and need the
 * total length and altitude range before the first point.
 */
#include "screens/altitude_profile.h"

#include <cmath>
#include <cstring>

#include "core/cp949.h"
#include "core/text.h"
#include "geo/distance.h"
#include "map/georef.h"
#include "screens/screen_pixels.h"
#include "screens/summary.h"

namespace {

constexpr ColorRef kHikeBlue = Rgb(0, 0, 255);
constexpr ColorRef kFarGreen = Rgb(0, 255, 0);
constexpr ColorRef kWithin40Yellow = Rgb(255, 255, 0);
constexpr ColorRef kWithin30Orange = Rgb(255, 128, 0);
constexpr ColorRef kWithin20Red = Rgb(255, 0, 0);
constexpr ColorRef kCanvasWhite = Rgb(255, 255, 255);
// Turns i * total metres into the kilometres at the i-th sixth of the axis: a total of 12000 m
// gives 2.0 at i = 1 and 12.0 at i = 6.
constexpr double kSixthOfAKilometre = 0.00016666666666666666;  // 1/6 of a kilometre per metre
constexpr float kSixth = 0.16666667f;
constexpr int kJohabCharset = 130;
constexpr int kLabelFontHeight = 12;  // px
constexpr float kRangeStart = 10000.0f;  // metres: the scan's range starts empty beyond any altitude
constexpr int kTitleX = 30, kTitleY = 3;  // px
constexpr int kAltitudeLabelX = 3;       // px
constexpr int kTitleGap = 2;             // px between a wide top label and the title

// The caller owns the font, and must select another one into the context before deleting it.
Font CreateLabelFont() {
    LogFont lf;
    lf.height = kLabelFontHeight;
    lf.charset = kJohabCharset;
    return CreateFontIndirect(lf);
}

void Text(DeviceContext* dc, int x, int y, const std::string& utf8) { ExtTextOut(dc, x, y, std::string_view(utf8)); }

// Measures in the font selected at the moment, so the font the text will be drawn in has to be
// selected first.
int TextWidth(DeviceContext* dc, const std::string& utf8) { return GetTextExtent(dc, Utf16FromUtf8(utf8)).cx; }

// A label that would run past the window's right edge ends at it.
void EdgeText(DeviceContext* dc, int x, int y, const std::string& utf8, int W) {
    Text(dc, KeepLabelInside(x, TextWidth(dc, utf8), W), y, utf8);
}

// The altitude at grid line k: hi - (hi - lo) * k / 6 in single precision,
// in double where the range overflows it.
double GridAltitude(const AltitudeRange& range, int k) {
    // For hi 900, lo 300 and k = 2 this is 900 - 1200 / 6 = 700. An infinite range times k = 0
    // gives NaN, which the finite test below catches as well.
    const float span = (range.hi - range.lo) * static_cast<float>(k);
    const float v = range.hi - span * kSixth;
    if (std::isfinite(v)) return v;
    return static_cast<double>(range.hi) - (static_cast<double>(range.hi) - range.lo) * k * (1.0 / 6);
}

}  // namespace

// Declared ahead because DrawTitle measures the top label with it. It stays outside the unnamed
// namespace, where the same declaration would name a different function from the one defined
// below.
std::string AltitudeLabel(const AltitudeRange& range, int k);

namespace {

// The title, clear of the top altitude label: a label wider than the room
// left of the title (four digits and more) pushes the title to its right.
void DrawTitle(DeviceContext* dc, const Font& labelFont, const AltitudeRange& range) {
    // The label is measured in its own font, then the previous font is put back for the title
    // itself. A label 25 px wide ends at 28 and leaves the title at 30; one of 34 px ends at 37
    // and moves it to 39.
    const Font previous = SelectObject(dc, labelFont);
    const int labelRight = kAltitudeLabelX + TextWidth(dc, AltitudeLabel(range, 0));
    SelectObject(dc, previous);
    ExtTextOut(dc, labelRight > kTitleX ? labelRight + kTitleGap : kTitleX, kTitleY, kAltitudeProfileTitle);
}

// Accepts only ten characters in the form 2009-03-01. On failure the three outputs keep their
// values, and HoursSinceStart relies on this: it fills them with the start date beforehand.
bool ReadDate(const char* text, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day) {
    const std::string_view t = FieldText(text, 12);
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    const int y = ReadInt(t.substr(0, 4)), m = ReadInt(t.substr(5, 2)), d = ReadInt(t.substr(8, 2));
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    year = static_cast<std::uint16_t>(y);
    month = static_cast<std::uint16_t>(m);
    day = static_cast<std::uint16_t>(d);
    return true;
}

}  // namespace

std::string AltitudeLabel(const AltitudeRange& range, int k) {
    const double rounded = std::trunc(GridAltitude(range, k) + 0.5);
    // The range is tested before the cast because converting a double beyond int is undefined.
    // Larger values, and NaN, which fails both comparisons, are printed as floating point instead.
    if (rounded >= -2147483648.0 && rounded <= 2147483647.0) return FormatC("%dm", static_cast<int>(rounded));
    return FormatC("%.0fm", rounded);
}

// Maps lo to H - 115 and hi to 20, the bottom and top grid lines. With H = 255 an altitude halfway
// between gives 140 - 0.5 * 120 = 80, which is also GridLineY(3, 255).
int ProfileY(float a, const AltitudeRange& range, int H) {
    // Without a range (every point at one altitude) the points lie on the
    // middle grid line.
    const float share = range.hi > range.lo ? (a - range.lo) / (range.hi - range.lo) : 0.5f;
    const float y = static_cast<float>(H - 115) - share * static_cast<float>(H - 135);
    if (std::isfinite(y)) return ScreenPixel(y);
    // A range too wide for single precision (altitudes near its limits).
    const double wide = range.hi > range.lo ? (static_cast<double>(a) - range.lo) /
                                                  (static_cast<double>(range.hi) - range.lo)
                                            : 0.5;
    return ScreenPixel((H - 115) - wide * (H - 135));
}

int ProfileX(double metres, double total, int W) {
    // Written as a negation so that NaN is caught along with zero, before the division. Otherwise
    // 0 maps to 2 and the total to W - 3, the two sides of the frame.
    if (!(total > 0)) return 2;
    return ScreenPixel((static_cast<double>(W - 5) / total) * metres + 2.0);
}

int GridLineY(int k, int H) { return 20 + k * (H - 135) / 6; }

void DrawProfileFrame(DeviceContext* dc, int W, int H, double total) {
    MoveToEx(dc, 2, 20);
    LineTo(dc, 2, H - 115);
    MoveToEx(dc, W - 3, 20);
    LineTo(dc, W - 3, H - 115);
    for (int k = 0; k <= 6; ++k) {
        const int y = GridLineY(k, H);
        MoveToEx(dc, 2, y);
        // A line excludes its end point, so ending at W - 2 paints up to the right side at W - 3.
        // The bottom line likewise fills the pixel at H - 115 that the two sides leave out.
        LineTo(dc, W - 2, y);
    }
    Text(dc, 4, H - 113, "(km)");
    for (int i = 1; i <= 5; ++i) {
        const int x = 2 + i * (W - 5) / 6;
        MoveToEx(dc, x, H - 117);
        LineTo(dc, x, H - 113);
        EdgeText(dc, x - 5, H - 113, FormatC("%0.1f", i * total * kSixthOfAKilometre), W);
    }
    // The last label starts only 13 px from the window's edge, so it depends on EdgeText to slide
    // it left until it fits.
    EdgeText(dc, (W - 5) - 8, H - 113, FormatC("%0.1fkm", 6 * total * kSixthOfAKilometre), W);
}

void DrawAltitudeLabels(DeviceContext* dc, int W, int H, const AltitudeRange& range) {
    // The 12 px offset equals the label font's height, so each label stands on its grid line. The
    // top one starts at y = 8, beside the title, which is why DrawTitle makes room for it.
    for (int k = 0; k <= 6; ++k) EdgeText(dc, kAltitudeLabelX, GridLineY(k, H) - 12, AltitudeLabel(range, k), W);
}

std::vector<ProfilePoint> SampleProfilePoints(const PointerStore<TrackPoint>& store) {
    std::vector<ProfilePoint> points;
    // Only a hint to save reallocations; the vector still grows if the sampling yields more
    // points.
    points.reserve(std::min<std::uint32_t>(StoreCount(store), 1000));
    ForEachSampledTrackPoint(store, [&](std::uint32_t, const TrackPoint& p) {
        ProfilePoint q;
        q.lon = p.lon;
        q.lat = p.lat;
        q.altitude = p.altitude;
        // The destination's size is copied, so the fields of TrackPoint must be at least as long
        // as those of ProfilePoint. The last byte is then overwritten to guarantee a terminator.
        std::memcpy(q.dateText, p.dateText, sizeof q.dateText);
        std::memcpy(q.timeText, p.timeText, sizeof q.timeText);
        q.dateText[sizeof q.dateText - 1] = '\0';
        q.timeText[sizeof q.timeText - 1] = '\0';
        points.push_back(q);
    });
    return points;
}

std::int32_t HoursSinceStart(const ProfilePoint& p, const HikeStart& start, HikeClock& clock) {
    const std::string_view t = FieldText(p.timeText, sizeof p.timeText);
    // Hours, minutes and seconds start at characters 0, 3 and 6; a part beyond the end of the text
    // counts as 0.
    auto two = [&](std::size_t at) { return at < t.size() ? ReadInt(t.substr(at, 2)) : 0; };
    const int hh = two(0), mm = two(3), ss = two(6);
    std::uint16_t year = static_cast<std::uint16_t>(start.year);
    std::uint16_t month = static_cast<std::uint16_t>(start.month);
    std::uint16_t day = static_cast<std::uint16_t>(start.day);
    ReadDate(p.dateText, year, month, day);
    const std::int32_t e = SecondsSinceHikeStart(start, clock, year, month, day, static_cast<std::uint16_t>(hh),
                                                 static_cast<std::uint16_t>(mm), static_cast<std::uint16_t>(ss));
    // Whole hours, cut towards zero: 3599 s is hour 0 and 7325 s is hour 2.
    return e / 3600;
}

void PaintCurrentProfile(DeviceContext* dc, int W, int H, const std::vector<ProfilePoint>& points,
                         const ProfileFix& fix, const HikeStart& start, HikeClock& clock) {
    // Each point's elapsed time is measured to its own time, also in a
    // repaint long after.
    clock.useGivenTime.store(1);
    // The range comes from the fix's recorded extremes and not from the sampled points, so the
    // grid agrees with the figures printed below it.
    const AltitudeRange range{fix.altitudeMax, fix.altitudeMin};
    const Font labelFont = CreateLabelFont();
    DrawTitle(dc, labelFont, range);
    const Font oldFont = SelectObject(dc, labelFont);

    // A pass of its own, because ProfileX needs the full length to place even the second point.
    // The drawing loop adds up the same distances in the same order, so the last point lands on
    // the right side.
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += HorizontalDistance(points[i].lon, points[i].lat, points[i - 1].lon, points[i - 1].lat);
    DrawProfileFrame(dc, W, H, total);

    const Brush blueBrush = CreateSolidBrush(kHikeBlue);
    const Pen bluePen = CreatePen(PenStyle::Solid, 1, kHikeBlue);
    const Brush oldBrush = SelectObject(dc, blueBrush);
    const Pen oldPen = SelectObject(dc, bluePen);
    double along = 0;
    std::int32_t lastMarkedHour = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ProfilePoint& p = points[i];
        if (i > 0) along += HorizontalDistance(p.lon, p.lat, points[i - 1].lon, points[i - 1].lat);
        const int x = i == 0 ? 2 : ProfileX(along, total, W);
        const int y = ProfileY(p.altitude, range, H);
        if (i == 0) {
            Ellipse(dc, 0, y - 2, 4, y + 2);
        } else {
            Rectangle(dc, x - 2, y - 2, x + 2, y + 2);
        }
        const std::int32_t h = HoursSinceStart(p, start, clock);
        // One mark for each new highest hour, at the first point that reaches it. Hours 0, 0, 1,
        // 1, 4 give 1H and 4H: the hours skipped by a gap get no mark, nor does hour 0.
        if (h > lastMarkedHour) {
            EdgeText(dc, x - 1, H - 97, FormatC("%dH", h), W);
            Rectangle(dc, x - 2, H - 99, x + 2, H - 95);
            lastMarkedHour = h;
        }
    }
    // Over the points, so that each stays readable where the hike passes it.
    DrawAltitudeLabels(dc, W, H, range);
    // The old objects go back first, since GDI objects must not be deleted while selected. The
    // summary lines below are therefore drawn in the context's original font.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(labelFont);
    DeleteObject(bluePen);
    DeleteObject(blueBrush);

    Text(dc, 3, H - 70, FormatC("최고고도 %0.0fm, 최저고도 %0.0fm", fix.altitudeMax, fix.altitudeMin));
    const float spread = fix.altitudeMax - fix.altitudeMin;
    Text(dc, 3, H - 55, FormatC("최고저차 %0.0fm", spread));
    Text(dc, 3, H - 40, FormatC("현재고도 %0.0fm", fix.altitude));
    Text(dc, 3, H - 20, FormatC("수평산행거리(2D)  %0.1fkm", total * 0.001));
    // An early return added above would have to clear this flag too, or the clock would stay on
    // given times.
    clock.useGivenTime.store(0);
}

bool CanDrawNextEarlierTrack(const PointerStore<PastTrackPoint>& store, const PastSegmentCursor& cursor) {
    const std::uint32_t n = StoreCount(store);
    // segmentEnd equals the count once the last track has been drawn, so further taps do nothing
    // until the cursor is reset or the store grows.
    return store.created && n != 0 && cursor.segmentEnd != n;
}

void DrawNextEarlierTrack(DeviceContext* dc, int W, int H, const PointerStore<PastTrackPoint>& store,
                          PastSegmentCursor& cursor, const ProfileFix& fix) {
    const Brush white = CreateSolidBrush(kCanvasWhite);
    const Brush previousWhite = SelectObject(dc, white);
    // Drawn outside a paint message, so the previous profile is still in the window and has to be
    // covered.
    Rectangle(dc, 0, 0, W, H);
    SelectObject(dc, previousWhite);
    DeleteObject(white);

    const Font labelFont = CreateLabelFont();

    // The scan: up to the zero record that ends this track. A store whose
    // last track has no zero record yet ends the track at its last point.
    const std::uint32_t n = StoreCount(store);
    float hi = -kRangeStart, lo = kRangeStart;
    double total = 0;
    std::uint32_t end = n + 1;  // one past the last point to plot
    for (std::uint32_t i = cursor.segmentStart; i <= n; ++i) {
        const PastTrackPoint& p = StoreAt(store, i);
        if (p.lon == 0.0) {
            end = i;
            break;
        }
        if (p.altitude > hi) hi = p.altitude;
        if (p.altitude < lo) lo = p.altitude;
        // The first point has no predecessor in its track: for a later track, the record before it
        // is the zero record of the one before, and measuring from there would add a huge
        // distance.
        if (i > cursor.segmentStart) {
            const PastTrackPoint& q = StoreAt(store, i - 1);
            total += HorizontalDistance(p.lon, p.lat, q.lon, q.lat);
        }
    }
    // With five records and a zero record at 4, the first call plots 1 to 3 and sets segmentEnd to
    // 4; the next starts at 5, finds no zero record, plots 5 and sets segmentEnd to 5, the count.
    cursor.segmentEnd = end <= n ? end : n;
    // A track without points has no range: its labels read 0 m.
    if (hi < lo) hi = lo = 0;
    const AltitudeRange range{hi, lo};
    DrawTitle(dc, labelFont, range);
    const Font oldFont = SelectObject(dc, labelFont);
    DrawProfileFrame(dc, W, H, total);

    const Brush green = CreateSolidBrush(kFarGreen), red = CreateSolidBrush(kWithin20Red),
                orange = CreateSolidBrush(kWithin30Orange), yellow = CreateSolidBrush(kWithin40Yellow);
    const Pen greenPen = CreatePen(PenStyle::Solid, 1, kFarGreen), redPen = CreatePen(PenStyle::Solid, 1, kWithin20Red),
              orangePen = CreatePen(PenStyle::Solid, 1, kWithin30Orange),
              yellowPen = CreatePen(PenStyle::Solid, 1, kWithin40Yellow);
    const Brush oldBrush = SelectObject(dc, green);
    const Pen oldPen = SelectObject(dc, greenPen);
    double along = 0;
    for (std::uint32_t i = cursor.segmentStart; i < end && i <= n; ++i) {
        const PastTrackPoint& p = StoreAt(store, i);
        if (i > cursor.segmentStart) {
            const PastTrackPoint& q = StoreAt(store, i - 1);
            along += HorizontalDistance(p.lon, p.lat, q.lon, q.lat);
        }
        const int x = i == cursor.segmentStart ? 2 : ProfileX(along, total, W);
        const int y = ProfileY(p.altitude, range, H);
        const double r = HorizontalDistance(p.lon, p.lat, fix.lon, fix.lat);
        // Puts green back after each circle, so the far points can be drawn without selecting
        // anything.
        auto circle = [&](int radius, const Brush& brush, const Pen& pen) {
            SelectObject(dc, brush);
            SelectObject(dc, pen);
            Ellipse(dc, x - radius, y - radius, x + radius, y + radius);
            SelectObject(dc, green);
            SelectObject(dc, greenPen);
        };
        // Metres from the latest fix, with each limit belonging to the nearer band: exactly 40 is
        // yellow and exactly 20 is red. Circles grow as the point gets closer.
        if (r > 40) {
            Ellipse(dc, x - 1, y - 1, x + 1, y + 1);
        } else if (r > 30) {
            circle(5, yellow, yellowPen);
        } else if (r > 20) {
            circle(6, orange, orangePen);
        } else {
            circle(7, red, redPen);
        }
    }
    cursor.segmentStart = cursor.segmentEnd + 1;
    DrawAltitudeLabels(dc, W, H, range);
    SelectObject(dc, oldFont);
    DeleteObject(labelFont);

    Text(dc, 3, H - 85, FormatC("최고고도 %0.0fm", hi));
    Text(dc, 3, H - 70, FormatC("최저고도 %0.0fm", lo));
    Text(dc, 3, H - 55, FormatC("현재고도 %0.0fm", fix.altitude));
    Text(dc, 3, H - 35, FormatC("수평산행거리(2D)  %0.1fkm", total * 0.001));
    Text(dc, 165, H - 85, "20m이내");
    Text(dc, 165, H - 70, "30m이내");
    Text(dc, 165, H - 55, "40m이내");
    // The legend circles are 14, 12 and 10 px across, matching the radii 7, 6 and 5 used in the
    // plot.
    SelectObject(dc, red);
    SelectObject(dc, redPen);
    Ellipse(dc, 143, H - 84, 157, H - 70);
    SelectObject(dc, orange);
    SelectObject(dc, orangePen);
    Ellipse(dc, 144, H - 68, 156, H - 56);
    SelectObject(dc, yellow);
    SelectObject(dc, yellowPen);
    Ellipse(dc, 145, H - 52, 155, H - 42);

    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    for (const Brush& b : {green, red, orange, yellow}) DeleteObject(b);
    for (const Pen& p : {greenPen, redPen, orangePen, yellowPen}) DeleteObject(p);
}

namespace {

ProfileFix ReadProfileFix(Hike& hike) {
    // A single Get for all five values, so that position and altitudes come from the same fix.
    const GpsFix f = hike.fix.Get();
    return ProfileFix{f.lon, f.lat, f.altitude, f.altitudeMax, f.altitudeMin};
}

}  // namespace

bool AltitudeProfileProc(WindowHandle dialog, const Message& message, AltitudeProfileSources& sources) {
    const Rect area = GetClientRect(dialog);
    const int W = area.right, H = area.bottom;
    switch (message.kind) {
        case MessageKind::InitDialog: SHInitDialog(dialog); return true;
        case MessageKind::Paint: {
            PaintStruct ps;
            if (DeviceContext* dc = BeginPaint(dialog, ps)) {
                PaintCurrentProfile(dc, W, H, SampleProfilePoints(sources.hike.stores.trackPoints),
                                    ReadProfileFix(sources.hike), sources.hike.start, sources.clock);
                EndPaint(dialog, ps);
            }
            return false;
        }
        case MessageKind::StylusDown: {
            PointerStore<PastTrackPoint>& store = sources.hike.stores.pastTrackPoints;
            if (!CanDrawNextEarlierTrack(store, sources.cursor)) return false;
            if (DeviceContext* dc = GetDC(dialog)) {
                DrawNextEarlierTrack(dc, W, H, store, sources.cursor, ReadProfileFix(sources.hike));
                ReleaseDC(dialog, dc);
            }
            return false;
        }
        case MessageKind::Command:
            if (message.command == kIdOk) {
                // The cursor belongs to the caller and outlives the dialog; without this reset the
                // next opening would continue after the last track drawn.
                sources.cursor = PastSegmentCursor{};
                EndDialog(dialog, kIdOk);
                return true;
            }
            return false;
        default: return false;
    }
}
