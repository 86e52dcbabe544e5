// vorneka-demomap: draws the demo map - a shaded hillside with contour
// lines, trails and Korean place names - and writes beside it what the map
// maker and the receiver simulator need to turn it into the demo:
//
//   demo-map.png     the picture
//   demo-map.map     its calibration (OziExplorer .map, three points)
//   demo-marks.csv   the named places
//   demo-trails.gpx  the three trails, vertices named at the places
//   demo-hike.gpx    a hike along the main trail, one fix a second
//   demo-hike.nmea   the same hike as receiver output (GGA and RMC)
//
// Nothing here is random or read from the clock, so every run writes the
// same files.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/command_line.h"
#include "core/safe_file.h"
#include "core/text.h"
#include "demo_area.h"

namespace {

// Has to move together with kDemoDegPerPixelX: 0.00004 degrees at about 88.2 km per degree of
// longitude gives 3.527 m.
constexpr double kMetresPerPixel = 3.527;  // east-west at 37.63 N; north-south is 3.33

// Blends linearly between the two stops around h; heights outside the table take the colour of its
// nearest end. For h = 200, halfway from 100 to 300, t is 0.5 and the result is (147, 187, 112).
QColor Tint(double h) {
    struct Stop {
        double h;
        int r, g, b;
    };
    // Heights must rise strictly: the search takes the first stop not below h, and the blend
    // divides by the gap between neighbours.
    static const Stop stops[] = {{100, 126, 178, 104}, {300, 168, 196, 120}, {480, 214, 206, 140},
                                 {620, 202, 172, 128}, {760, 236, 226, 214}};
    if (h <= stops[0].h) return QColor(stops[0].r, stops[0].g, stops[0].b);
    for (std::size_t i = 1; i < std::size(stops); ++i) {
        if (h <= stops[i].h) {
            const double t = (h - stops[i - 1].h) / (stops[i].h - stops[i - 1].h);
            return QColor(static_cast<int>(stops[i - 1].r + t * (stops[i].r - stops[i - 1].r)),
                          static_cast<int>(stops[i - 1].g + t * (stops[i].g - stops[i - 1].g)),
                          static_cast<int>(stops[i - 1].b + t * (stops[i].b - stops[i - 1].b)));
        }
    }
    const Stop& last = stops[std::size(stops) - 1];
    return QColor(last.r, last.g, last.b);
}

// Hill shading lit from the north-west, tinted by height, with a contour
// line every 20 m and a darker one every 100 m.
void DrawTerrain(QImage& image) {
    // The grid is one sample wider than the picture on each side, so the slopes at the edge pixels
    // have neighbours to read.
    std::vector<double> h(static_cast<std::size_t>(kDemoWidth + 2) * (kDemoHeight + 2));
    // Shifts both indices by one: at(-1, -1) is element 0 and at(1200, 1000) is the last one.
    auto at = [&](int x, int y) -> double& { return h[static_cast<std::size_t>(y + 1) * (kDemoWidth + 2) + (x + 1)]; };
    for (int y = -1; y <= kDemoHeight; ++y)
        for (int x = -1; x <= kDemoWidth; ++x) at(x, y) = DemoHeight(x, y);
    // Points towards the light. Picture y grows southwards, so negative x and y mean west and
    // north.
    const double lx = -1, ly = -1, lz = 1.2;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    for (int y = 0; y < kDemoHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kDemoWidth; ++x) {
            // The factor 2.5 exaggerates the slope for shading only; tint and contours use the
            // true heights.
            const double dzdx = (at(x + 1, y) - at(x - 1, y)) / (2 * kMetresPerPixel) * 2.5;
            const double dzdy = (at(x, y + 1) - at(x, y - 1)) / (2 * kMetresPerPixel) * 2.5;
            const double nl = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1);
            // Cosine of the angle between the surface normal (-dzdx, -dzdy, 1) and the light.
            // Slopes turned away would come out negative and count as 0.
            const double shade = std::max(0.0, (-dzdx * lx - dzdy * ly + lz) / (nl * ll));
            // Keeps shadows at 0.45 rather than black, while a slope facing the light reaches
            // 1.07. Flat ground has shade 0.65 and lands near 0.85.
            const double f = 0.45 + 0.62 * shade;
            QColor c = Tint(at(x, y));
            // The factor can exceed 1, so the channels are capped. The lightest tint now reaches
            // only 236 * 1.07 = 252, but a paler stop would need the cap.
            int r = std::min(255, static_cast<int>(c.red() * f));
            int g = std::min(255, static_cast<int>(c.green() * f));
            int b = std::min(255, static_cast<int>(c.blue() * f));
            // Numbers the 20 m bands. A pixel belongs to a contour when its right or lower
            // neighbour lies in another band, as with 119.8 m and 120.3 m in bands 5 and 6.
            const int level = static_cast<int>(std::floor(at(x, y) / 20));
            const int right = static_cast<int>(std::floor(at(x + 1, y) / 20));
            const int below = static_cast<int>(std::floor(at(x, y + 1) / 20));
            if (level != right || level != below) {
                // The higher band number names the contour being crossed: between 99 m and 101 m
                // the bands are 4 and 5, and 5 * 20 is the 100 m line.
                const bool index = std::max({level, right, below}) % 5 == 0;
                const double k = index ? 0.45 : 0.7;
                // Mixes in a dark brown instead of painting a flat colour, so the shading shows
                // through the line. A red of 200 becomes 123 on a 100 m line and 158 on the
                // others.
                r = static_cast<int>(r * k + 120 * (1 - k) * 0.5);
                g = static_cast<int>(g * k + 80 * (1 - k) * 0.5);
                b = static_cast<int>(b * k + 40 * (1 - k) * 0.5);
            }
            row[x] = qRgb(r, g, b);
        }
    }
}

// Needs at least one point, since front() of an empty list is undefined.
QPainterPath PathOf(const std::vector<DemoPoint>& points) {
    QPainterPath path;
    path.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    return path;
}

// Here x and y give the left end of the text's baseline, not a corner. The painter keeps the font,
// pen and empty brush set here, so callers must set their own again before drawing shapes.
void DrawLabel(QPainter& p, double x, double y, const QString& text, const QFont& font) {
    p.setFont(font);
    QPainterPath outline;
    outline.addText(x, y, font, text);
    // A pale halo is stroked first and the text drawn over it, which keeps names readable on dark
    // ground and across lines.
    p.setPen(QPen(QColor(255, 255, 255, 220), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.setPen(QColor(40, 30, 20));
    p.drawText(QPointF(x, y), text);
}

// Later strokes cover earlier ones, so the order matters: stream, trails, place symbols with
// names, then title box, scale bar and arrow.
void DrawFeatures(QImage& image) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    p.setPen(QPen(QColor(60, 120, 210), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(PathOf(DemoStream()));

    for (const DemoTrail& trail : DemoTrails()) {
        const QPainterPath path = PathOf(trail.points);
        // Each trail is drawn twice: a wide pale band, then narrower red dashes whose gaps show
        // the band. Flat caps keep the dashes from growing into the gaps.
        p.setPen(QPen(QColor(255, 250, 240), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.setPen(QPen(QColor(190, 40, 40), 3, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPath(path);
    }

    QFont nameFont("NanumGothic");
    // Sizes are set in pixels so that the lettering does not depend on the resolution recorded in
    // the image.
    nameFont.setPixelSize(17);
    nameFont.setBold(true);
    for (const DemoPlace& place : DemoPlaces()) {
        // Set again on each pass, because DrawLabel leaves its own pen behind.
        p.setPen(QPen(QColor(40, 30, 20), 1.5));
        if (place.summit) {
            p.setBrush(QColor(150, 70, 30));
            const QPointF tri[] = {{place.x, place.y - 8}, {place.x - 7, place.y + 5}, {place.x + 7, place.y + 5}};
            p.drawPolygon(tri, 3);
            // The printed height comes from the same function as the terrain, so label and
            // contours agree.
            const QString label = QString::fromUtf8(place.name.c_str()) +
                                  QString(" %1m").arg(static_cast<int>(std::lround(DemoHeight(place.x, place.y))));
            DrawLabel(p, place.x - 30, place.y - 14, label, nameFont);
        } else {
            p.setBrush(QColor(255, 255, 255));
            p.drawEllipse(QPointF(place.x, place.y), 5, 5);
            DrawLabel(p, place.x + 9, place.y - 8, QString::fromUtf8(place.name.c_str()), nameFont);
        }
    }

    QFont titleFont("NanumGothic");
    titleFont.setPixelSize(30);
    titleFont.setBold(true);
    p.setPen(QPen(QColor(60, 50, 40), 2));
    p.setBrush(QColor(255, 252, 240, 230));
    p.drawRoundedRect(QRectF(20, 20, 300, 84), 8, 8);
    p.setFont(titleFont);
    p.setPen(QColor(60, 40, 20));
    p.drawText(QPointF(38, 60), QString::fromUtf8("보람산 등산 안내도"));
    QFont smallFont("NanumGothic");
    smallFont.setPixelSize(16);
    p.setFont(smallFont);
    p.drawText(QPointF(40, 90), QString::fromUtf8("데모 지도 · 등고선 간격 20m"));

    // Scale bar of 500 m and a north arrow, bottom right.
    const double bar = 500.0 / kMetresPerPixel;
    // The bar is 500 / 3.527, about 142 px, so its left end falls near x = 998 and its right end
    // stays 60 px from the edge.
    const double bx = kDemoWidth - 60 - bar, by = kDemoHeight - 40;
    p.setPen(QPen(QColor(30, 30, 30), 3));
    p.drawLine(QPointF(bx, by), QPointF(bx + bar, by));
    p.drawLine(QPointF(bx, by - 8), QPointF(bx, by + 2));
    p.drawLine(QPointF(bx + bar, by - 8), QPointF(bx + bar, by + 2));
    DrawLabel(p, bx + bar / 2 - 22, by - 12, "500 m", smallFont);
    const QPointF arrow[] = {{kDemoWidth - 40.0, 40}, {kDemoWidth - 50.0, 70}, {kDemoWidth - 30.0, 70}};
    // DrawLabel has just switched the brush off; without this the arrow would be only an outline.
    p.setBrush(QColor(30, 30, 30));
    p.drawPolygon(arrow, 3);
    DrawLabel(p, kDemoWidth - 46, 92, "N", titleFont);
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    // Whole or not at all, and never through a link planted at the name.
    if (!ReplaceFileContents(path, text)) {
        std::fprintf(stderr, "vorneka-demomap: %s 파일을 쓸 수 없습니다.\n", path.c_str());
        return false;
    }
    return true;
}

// A single pass over the input, so the ampersands it inserts are not escaped again. Bytes of
// multi-byte UTF-8 characters never equal these ASCII signs and pass through unchanged.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// Splits an angle into whole degrees and decimal minutes, with the sign moved into the letter:
// 37.647 with N and S becomes "  37, 38.8200,N".
std::string OziAngle(double value, char positive, char negative) {
    const double a = std::fabs(value);
    const int deg = static_cast<int>(a);
    return FormatC("%4d,%8.4f,%c", deg, (a - deg) * 60.0, value < 0 ? negative : positive);
}

std::string CalibrationFile() {
    std::string s =
        "OziExplorer Map Data File Version 2.2\r\n"
        "보람산 데모\r\n"
        "demo-map.png\r\n"
        "1 ,Map Code,\r\n"
        "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84\r\n"
        "Reserved 1\r\nReserved 2\r\n"
        "Magnetic Variation,,,E\r\n"
        "Map Projection,Latitude/Longitude,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No\r\n";
    // The three points form a right angle, 1000 px across and 800 px down, so both axes are fixed.
    const int px[][2] = {{100, 100}, {1100, 100}, {1100, 900}};
    // Thirty point lines are written in any case; those after the third keep their fields blank.
    for (int i = 0; i < 30; ++i) {
        if (i < 3) {
            s += FormatC("Point%02d,xy,%5d,%5d,in, deg,", i + 1, px[i][0], px[i][1]) +
                 OziAngle(DemoLat(px[i][1]), 'N', 'S') + "," + OziAngle(DemoLon(px[i][0]), 'E', 'W') +
                 ", grid,   ,           ,           ,N\r\n";
        } else {
            s += FormatC("Point%02d,xy,     ,     ,in, deg,    ,        ,N,    ,        ,E, grid,   ,           ,"
                         "           ,N\r\n",
                         i + 1);
        }
    }
    s += "Projection Setup,,,,,,,,,,\r\nMap Feature = MF ; Map Comment = MC     These follow if they exist\r\n"
         "Track File = TF      These follow if they exist\r\n"
         "Moving Map Parameters = MM?    These follow if they exist\r\nMM0,Yes\r\nMMPNUM,4\r\n";
    // Both loops below walk this one list, so each numbered pixel corner pairs with the coordinate
    // of the same number. Corners are the last pixels, 1199 and 999, while IWH gives the full
    // size.
    const int corners[][2] = {{0, 0}, {kDemoWidth - 1, 0}, {kDemoWidth - 1, kDemoHeight - 1}, {0, kDemoHeight - 1}};
    for (int i = 0; i < 4; ++i) s += FormatC("MMPXY,%d,%d,%d\r\n", i + 1, corners[i][0], corners[i][1]);
    for (int i = 0; i < 4; ++i)
        s += FormatC("MMPLL,%d,%12.6f,%12.6f\r\n", i + 1, DemoLon(corners[i][0]), DemoLat(corners[i][1]));
    s += FormatC("IWH,Map Image Width/Height,%d,%d\r\n", kDemoWidth, kDemoHeight);
    return s;
}

// Names are written without quoting, so a place name must not hold a comma or a line break.
std::string MarksFile() {
    std::string s = "이름,경도,위도\n";
    for (const DemoPlace& place : DemoPlaces())
        s += place.name + FormatC(",%.6f,%.6f\n", DemoLon(place.x), DemoLat(place.y));
    return s;
}

std::string TrailsFile() {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"vorneka-demomap\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (const DemoTrail& trail : DemoTrails()) {
        s += "  <trk><name>" + XmlEscape(trail.name) + "</name><trkseg>\n";
        for (const DemoPoint& p : trail.points) {
            s += FormatC("    <trkpt lat=\"%.7f\" lon=\"%.7f\">", DemoLat(p.y), DemoLon(p.x));
            // Only the named places get a name element; vertices added by the smoothing stay bare.
            if (!p.name.empty()) s += "<name>" + XmlEscape(p.name) + "</name>";
            s += "</trkpt>\n";
        }
        s += "  </trkseg></trk>\n";
    }
    return s + "</gpx>\n";
}

// One fix of the demo hike.
struct HikeFix {
    // DemoHike fills this struct by position, so a change in the order of the fields must be made
    // there too.
    double lon, lat;  // degrees
    double altitude;  // metres
    double course;    // degrees from north
    double hdop;
    int second;       // since the start
};

// A small generator of its own, so that the hike's noise is the same on
// every machine and library.
struct Lcg {
    std::uint32_t state = 20071003u;
    double Next() {  // -1 .. 1
        // Relies on unsigned 32-bit arithmetic wrapping around.
        state = state * 1664525u + 1013904223u;
        // Uses the upper 24 bits, as the low bits of such a generator repeat quickly. The quotient
        // runs from 0 to just under 2, so the result can be -1 but not 1.
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// Walks the main trail at 1.2 m/s, one fix a second, with a wandering
// error of a couple of metres such as a handheld receiver shows.
std::vector<HikeFix> DemoHike() {
    const DemoTrail trail = DemoTrails().front();
    std::vector<HikeFix> fixes;
    Lcg rng;
    double ex = 0, ey = 0;
    const double speed = 1.2;  // m/s
    std::size_t seg = 0;
    double along = 0;          // metres into the current segment
    // Has no end condition: the loop is left through the return below. The trail must have at
    // least two points, because seg + 1 is read at once.
    for (int second = 0;; ++second) {
        const DemoPoint& a = trail.points[seg];
        const DemoPoint& b = trail.points[seg + 1];
        const double dxm = (b.x - a.x) * kMetresPerPixel, dym = (b.y - a.y) * 3.33;
        const double length = std::hypot(dxm, dym);
        // Two equal neighbouring points give length 0; t then stays 0 instead of dividing by it.
        const double t = length > 0 ? along / length : 0;
        const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
        // Keeps nine tenths of the last error and adds at most 0.4 m, so the error drifts smoothly
        // instead of jumping and stays within 0.4 / 0.1 = 4 m on each axis.
        ex = 0.9 * ex + 0.4 * rng.Next();
        ey = 0.9 * ey + 0.4 * rng.Next();
        // Taking east first and north second makes 0 north and 90 east; dym is negated because y
        // grows southwards. Due west gives -90, which becomes 270.
        double course = std::atan2(dxm, -dym) * 180.0 / M_PI;
        if (course < 0) course += 360.0;
        // Braces evaluate their items from left to right, so the altitude always draws its random
        // number before the hdop. Reordering the draws would change the whole hike. The hdop stays
        // between 0.9 and 1.4.
        fixes.push_back({DemoLon(x + ex / kMetresPerPixel), DemoLat(y + ey / 3.33),
                         DemoHeight(x, y) + 1.5 * rng.Next(), course, 0.9 + 0.25 * (rng.Next() + 1), second});
        along += speed;
        while (along >= length) {
            // The rest of the step carries over into the next segment: 10.8 m along a 10 m segment
            // leaves 0.8 m.
            along -= length;
            // Returns without adding a fix for the end point itself.
            if (++seg + 1 >= trail.points.size()) return fixes;
            const DemoPoint& c = trail.points[seg];
            const DemoPoint& d = trail.points[seg + 1];
            const double l = std::hypot((d.x - c.x) * kMetresPerPixel, (d.y - c.y) * 3.33);
            if (l > 0) break;
        }
    }
}

// The hike starts on 3 October 2026 at 09:30 local time (00:30 UTC).
constexpr int kStartUtcSeconds = 30 * 60;

std::string HikeGpx(const std::vector<HikeFix>& fixes) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"vorneka-demomap\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                    "  <trk><name>보람산 데모 산행</name><trkseg>\n";
    for (const HikeFix& f : fixes) {
        // The date is fixed text in both hike files, so the hike must end before midnight UTC,
        // 23.5 hours after its start. Second 75 gives t = 1875, written 00:31:15.
        const int t = kStartUtcSeconds + f.second;
        s += FormatC("    <trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele>"
                     "<time>2026-10-03T%02d:%02d:%02dZ</time><hdop>%.1f</hdop></trkpt>\n",
                     f.lat, f.lon, f.altitude, t / 3600, t / 60 % 60, t % 60, f.hdop);
    }
    return s + "  </trkseg></trk>\n</gpx>\n";
}

// XORs the characters after the leading dollar sign and appends the result as two hex digits:
// "$AB" gives 41 xor 42 and becomes "$AB*03". The body must not be empty, or substr(1) throws.
std::string WithChecksum(const std::string& body) {
    unsigned sum = 0;
    // Without the cast, a negative char would set the high bits of the sum and print more than two
    // digits.
    for (char c : body.substr(1)) sum ^= static_cast<unsigned char>(c);
    return body + FormatC("*%02X\r\n", sum);
}

// Runs degrees and minutes together, as NMEA wants: 37.63 with two digits becomes 3737.8000.
// Values must not be negative, since the caller writes N and E as fixed letters.
std::string NmeaAngle(double value, int degreeDigits) {
    const int deg = static_cast<int>(value);
    return FormatC("%0*d%07.4f", degreeDigits, deg, (value - deg) * 60.0);
}

std::string HikeNmea(const std::vector<HikeFix>& fixes) {
    std::string s;
    for (const HikeFix& f : fixes) {
        const int t = kStartUtcSeconds + f.second;
        const std::string time = FormatC("%02d%02d%02d.000", t / 3600, t / 60 % 60, t % 60);
        // Both sentences of a second carry the same time and position; GGA adds hdop and altitude,
        // RMC adds speed, course and date.
        s += WithChecksum("$GPGGA," + time + "," + NmeaAngle(f.lat, 2) + ",N," + NmeaAngle(f.lon, 3) +
                          FormatC(",E,1,08,%.1f,%.1f,M,18.5,M,,0000", f.hdop, f.altitude));
        // The 1.2 must match the speed in DemoHike; the factor turns m/s into knots, giving 2.33.
        // The date 031026 is day, month, year and must match the one in HikeGpx.
        s += WithChecksum("$GPRMC," + time + ",A," + NmeaAngle(f.lat, 2) + ",N," + NmeaAngle(f.lon, 3) +
                          FormatC(",E,%.2f,%.2f,031026,,,A", 1.2 * 1.943844, f.course));
    }
    return s;
}

ProgramUsage Usage() {
    ProgramUsage usage;
    usage.name = "vorneka-demomap";
    usage.version = "vorneka-demomap " VORNEKA_VERSION;
    usage.head =
        "사용법: vorneka-demomap --out 폴더\n"
        "데모 지도 그림(demo-map.png)과 보정 파일(demo-map.map), 지명 목록(demo-marks.csv),\n"
        "등산로(demo-trails.gpx), 데모 산행(demo-hike.gpx, demo-hike.nmea)을 폴더에 씁니다.\n";
    usage.options = {{{"out"}, "폴더", "쓸 폴더 (없으면 만듭니다)"}};
    return usage;
}

}  // namespace

int main(int argc, char** argv) {
    const ProgramUsage usage = Usage();
    ParsedCommandLine given;
    if (const auto status = ExitStatusOfCommandLine(usage, argc, argv, given)) return *status;
    if (!given.Arguments().empty()) return RefuseUsage(usage, "알 수 없는 인자입니다: " + given.Arguments().front());
    // A missing option and an empty value both end up as an empty string and are refused together.
    const std::string outDir = given.Value("out").value_or("");
    if (outDir.empty()) return RefuseUsage(usage, "--out 으로 폴더를 주십시오");
    // Fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before it; a value
    // already in the environment is kept. The object must outlive the drawing of text.
    QGuiApplication app(argc, argv);

    std::error_code ec;
    // The error is not examined here: if the folder does not exist afterwards, saving the picture
    // fails and reports the path.
    std::filesystem::create_directories(outDir, ec);
    const std::filesystem::path dir(outDir);
    // DrawTerrain writes whole QRgb values into the rows, which needs this 32-bit format. The new
    // image holds undefined pixels until DrawTerrain sets them all, so it must run before
    // DrawFeatures.
    QImage image(kDemoWidth, kDemoHeight, QImage::Format_RGB32);
    DrawTerrain(image);
    DrawFeatures(image);
    if (!image.save(QString::fromStdString((dir / "demo-map.png").string()), "PNG")) {
        std::fprintf(stderr, "vorneka-demomap: %s 파일을 쓸 수 없습니다.\n", (dir / "demo-map.png").c_str());
        return 1;
    }
    // Computed once and passed to both writers, so the GPX and NMEA files describe the same fixes.
    const std::vector<HikeFix> hike = DemoHike();
    // Stops at the first file that fails; those already written stay in the folder.
    if (!WriteText(dir / "demo-map.map", CalibrationFile()) || !WriteText(dir / "demo-marks.csv", MarksFile()) ||
        !WriteText(dir / "demo-trails.gpx", TrailsFile()) || !WriteText(dir / "demo-hike.gpx", HikeGpx(hike)) ||
        !WriteText(dir / "demo-hike.nmea", HikeNmea(hike)))
        return 1;
    // With one fix a second, the number of fixes serves as the length in seconds.
    std::printf("%s: 데모 지도와 산행(%zu초)을 썼습니다.\n", outDir.c_str(), hike.size());
    return 0;
}
