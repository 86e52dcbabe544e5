/*
 * Reads from an OziExplorer calibration text which pixels of a scanned picture belong to which
 * positions. The signature, image name and datum are found by their line's place in the file, the
 * rest by how a line begins. Points in degrees, points in grid coordinates and map corners are
 * gathered apart. Once all lines are read, the corners step in if fewer than two points were
 * found. A malformed line of a known kind ends the reading with an error, while a point without a
 * position only leaves a warning.
 */
#include "map/maker/ozi_calibration.h"

#include <cmath>
#include <map>
#include <string_view>

#include "core/import_text.h"
#include "core/text.h"

namespace {

constexpr std::string_view kOziSignature = "OziExplorer Map Data File";

// Gives at least one field even for an empty line, which the callers rely on when they take the
// first field unchecked. Empty fields keep their place, so a,,b has three. The fields are views
// into the line, not copies.
std::vector<std::string_view> SplitCommas(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(TrimBlanks(line.substr(0, comma)));
        if (comma == std::string_view::npos) return fields;
        line.remove_prefix(comma + 1);
    }
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A pixel coordinate: a whole number, written with or without a fraction.
bool ReadPixel(std::string_view text, std::int32_t& out) {
    const std::optional<double> v = ParseStrictDouble(text);
    // The bound of 1e9 lies within 32 bits, so a larger number is refused before the cast could
    // overflow.
    if (!v || *v < -1e9 || *v > 1e9) return false;
    // Rounds to the nearest pixel: 100.6 becomes 101.
    out = static_cast<std::int32_t>(std::lround(*v));
    return true;
}

// Degrees and minutes with a hemisphere letter; a negative degree count is
// taken as the southern or western side too (some writers use a sign).
bool ReadAngle(std::string_view degText, std::string_view minText, std::string_view hemisphere,
               char negativeLetter, double limit, double& out) {
    const std::optional<double> deg = ParseStrictDouble(degText);
    // Missing minutes count as 0, so degrees alone, with a fraction or not, are enough.
    const std::optional<double> min = minText.empty() ? std::optional<double>(0.0) : ParseStrictDouble(minText);
    if (!deg || !min || *min < 0 || *min >= 60) return false;
    const bool negative = *deg < 0 || (!hemisphere.empty() && (hemisphere[0] == negativeLetter ||
                                                               hemisphere[0] == negativeLetter + ('a' - 'A')));
    // Minutes add to the size of the angle, so the sign is put on last: -37 degrees and 30 minutes
    // give 37.5 and then -37.5, not -36.5. The limit is likewise tested on the unsigned value.
    const double value = std::fabs(*deg) + *min / 60.0;
    if (value > limit) return false;
    out = negative ? -value : value;
    return true;
}

OziResult Failed(int line, const std::string& what) {
    OziResult r;
    r.error = line > 0 ? LineLabel(line) + ": " + what : what;
    return r;
}

}  // namespace

OziResult ParseOziMap(std::span<const std::uint8_t> bytes) {
    const std::string_view text = StripUtf8Bom({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty() || !StartsWith(TrimBlanks(lines[0]), kOziSignature))
        return Failed(0, "OziExplorer 지도 보정 파일(.map)이 아닙니다.");

    OziResult result;
    OziCalibration& cal = result.calibration;
    // The third and fifth lines are known by position alone; a shorter file leaves these texts
    // empty.
    if (lines.size() > 2) cal.imageFile = std::string(TrimBlanks(lines[2]));
    if (lines.size() > 4) cal.datum = std::string(SplitCommas(lines[4])[0]);

    // Corner points of the moving-map section, by their number.
    std::map<int, CalibrationPoint> corners;
    // A corner's pixel and position come on separate lines, so each half is noted when it has been
    // read.
    std::map<int, bool> cornerHasPixel, cornerHasPosition;

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        const std::string_view line = lines[i];
        const std::vector<std::string_view> f = SplitCommas(line);
        if (StartsWith(line, "Map Projection")) {
            if (f.size() > 1) cal.projection = std::string(f[1]);
        } else if (StartsWith(line, "Projection Setup")) {
            // SplitCommas never returns an empty list, so begin() + 1 is valid even with nothing
            // after the keyword.
            cal.projectionSetup.assign(f.begin() + 1, f.end());
        } else if (StartsWith(line, "Point") && f.size() >= 2 && f[1] == "xy") {
            // Index 11, the east or west letter, is the last field a point in degrees needs. The
            // grid fields behind it are checked separately.
            if (f.size() < 12) return Failed(lineNo, "기준점 줄의 항목이 모자랍니다.");
            if (f[2].empty() && f[3].empty()) continue;  // an unused slot
            CalibrationPoint p;
            p.label = std::string(f[0]);
            if (!ReadPixel(f[2], p.pixelX) || !ReadPixel(f[3], p.pixelY))
                return Failed(lineNo, "기준점의 픽셀 좌표를 읽을 수 없습니다.");
            // With both degree fields empty the point can only be given in grid coordinates. If
            // just one is empty, the point is still read as degrees.
            if (f[6].empty() && f[9].empty()) {
                OziGridPoint g;
                const std::optional<double> e = f.size() > 15 ? ParseStrictDouble(f[14]) : std::nullopt;
                const std::optional<double> n = f.size() > 15 ? ParseStrictDouble(f[15]) : std::nullopt;
                if (!e || !n) {
                    // One point without a position does not spoil the file; the count at the end
                    // decides whether enough are left.
                    cal.warnings.push_back(LineLabel(lineNo) + ": " + p.label + "에 경위도도 격자좌표도 없어 쓰지 않습니다.");
                    continue;
                }
                g.pixelX = p.pixelX, g.pixelY = p.pixelY, g.easting = *e, g.northing = *n;
                g.zone = std::string(f[13]);
                g.south = f.size() > 16 && !f[16].empty() && (f[16][0] == 'S' || f[16][0] == 's');
                g.label = p.label;
                cal.gridPoints.push_back(std::move(g));
                continue;
            }
            if (!ReadAngle(f[6], f[7], f[8], 'S', 90.0, p.lat))
                return Failed(lineNo, "기준점의 위도를 읽을 수 없습니다.");
            if (!ReadAngle(f[9], f[10], f[11], 'W', 180.0, p.lon))
                return Failed(lineNo, "기준점의 경도를 읽을 수 없습니다.");
            cal.points.push_back(p);
        } else if ((StartsWith(line, "MMPXY,") || StartsWith(line, "MMPLL,")) && f.size() >= 4) {
            const std::optional<int> n = ParseStrictInt(f[1]);
            if (!n) return Failed(lineNo, "지도 모서리 번호를 읽을 수 없습니다.");
            // The entry is made at the first mention of a number, so the MMPXY and MMPLL lines of
            // a corner meet in it in either order. A repeated line overwrites the earlier values.
            CalibrationPoint& c = corners[*n];
            c.label = FormatC("MMP%d", *n);
            // The fourth character tells the two keywords apart: X in MMPXY, L in MMPLL.
            if (line[3] == 'X') {
                if (!ReadPixel(f[2], c.pixelX) || !ReadPixel(f[3], c.pixelY))
                    return Failed(lineNo, "지도 모서리의 픽셀 좌표를 읽을 수 없습니다.");
                cornerHasPixel[*n] = true;
            } else {
                const std::optional<double> lon = ParseStrictDouble(f[2]);
                const std::optional<double> lat = ParseStrictDouble(f[3]);
                if (!lon || !lat || std::fabs(*lon) > 180 || std::fabs(*lat) > 90)
                    return Failed(lineNo, "지도 모서리의 경위도를 읽을 수 없습니다.");
                c.lon = *lon;
                c.lat = *lat;
                cornerHasPosition[*n] = true;
            }
        } else if (StartsWith(line, "IWH,") && f.size() >= 4) {
            const std::optional<int> w = ParseStrictInt(f[2]);
            const std::optional<int> h = ParseStrictInt(f[3]);
            // "0,0" is written by makers that leave the size to the picture itself.
            if (!w || !h || *w < 0 || *h < 0 || (*w == 0) != (*h == 0)) return Failed(lineNo, "그림 크기를 읽을 수 없습니다.");
            cal.imageWidth = *w;
            cal.imageHeight = *h;
        }
    }

    // Grid points count here as well, so a file with two of them does not fall back to its
    // corners.
    if (cal.points.size() + cal.gridPoints.size() < 2) {
        std::vector<CalibrationPoint> usable;
        // A corner with only one half read would still hold zeros in the other, so it is left out.
        // The map hands the corners over in order of their number.
        for (const auto& [n, c] : corners)
            if (cornerHasPixel[n] && cornerHasPosition[n]) usable.push_back(c);
        if (usable.size() >= 2) {
            cal.warnings.push_back("기준점이 두 개보다 적어 지도 모서리(MMPXY/MMPLL)를 씁니다.");
            // The corners replace the points in degrees instead of joining them: one point and
            // four corners leave the four corners. Grid points stay.
            cal.points = std::move(usable);
        }
    }
    // Counted again because the corners may have made up the number.
    if (cal.points.size() + cal.gridPoints.size() < 2)
        return Failed(0, "쓸 수 있는 기준점이 두 개 이상 있어야 합니다.");
    result.ok = true;
    return result;
}
