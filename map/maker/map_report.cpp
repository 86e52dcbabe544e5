/*
 * Walks the bytes of a map file from the header through picture, marks and trails, and writes
 * readable lines plus a separate list of problems. A wrong signature or a short header ends the
 * report at once, while later damage skips only what can no longer be located or read. Section
 * ends are computed from the header's counts beforehand, and a section is read only when its end
 * lies within the file. The reference points and the picture's size give an area against which
 * mark and vertex positions are judged. Only problems decide whether the result is ok; lines do
 * not.
 */
#include "map/maker/map_report.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>

#include "core/cp949.h"
#include "core/text.h"
#include "map/georef.h"
#include "map/map_file.h"
#include "map/map_limits.h"

namespace {

const char* CompressionName(std::uint32_t c) {
    switch (c) {
        case 0: return "압축 없음";
        case 1: return "RLE8";
        case 2: return "RLE4";
        case 3: return "비트 필드";
        case 6: return "알파 비트 필드";
        default: return "알 수 없는 압축";
    }
}

constexpr double kMetresPerDegreeLat = 111320.0;  // near enough for a description
// The map maker numbers trails 1, 2, ... in file order; a number beyond this
// is no trail anyone made but bytes overwritten.
constexpr std::uint32_t kMaxSensibleTrailNumber = 100000;

// Positions far outside the map: beyond the world, or past its edges by
// more than its own width or height and at least this much. Overwritten
// bytes read as doubles land almost anywhere but near the map.
constexpr double kFarMarginDegrees = 1.0;

// While known is false only the world's limits apply, so positions still get a basic check when
// the reference points or the picture yield no area.
struct AreaCheck {
    bool known = false;
    double west = 0, east = 0, north = 0, south = 0;  // degrees, the area widened by its own size
    bool Far(double lon, double lat) const {
        // Non-finite values are tested first: comparisons with a NaN are false, so it would
        // otherwise pass as near the map.
        if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 180 || std::fabs(lat) > 90) return true;
        return known && (lon < west || lon > east || lat > north || lat < south);
    }
};

// Counts with the first example, for one line of a report.
struct Damage {
    std::uint32_t count = 0;
    std::string first;
    void Add(const std::string& example) {
        // The old count is compared, so only the first example is kept: adding 3번, 8번 and 9번
        // leaves count 3 and first 3번.
        if (count++ == 0) first = example;
    }
};

}  // namespace

MapReport DescribeMapFile(std::span<const std::uint8_t> bytes) {
    MapReport r;
    auto line = [&](const std::string& s) { r.lines.push_back(s); };
    auto problem = [&](const std::string& s) { r.problems.push_back(s); };
    line(FormatC("파일 크기: %zu바이트", bytes.size()));
    // The size test must stay in front, as it keeps memcmp from reading past the end of a very
    // short file.
    if (bytes.size() < sizeof kMapMagic || std::memcmp(bytes.data(), kMapMagic, sizeof kMapMagic) != 0) {
        problem("Vorneka 지도 파일이 아닙니다: 처음 18바이트가 \"Vorneka File 2007\"과 NUL이 아닙니다.");
        return r;
    }
    if (bytes.size() < kMapHeaderBytes) {
        problem(FormatC("머리부가 잘렸습니다: %zu바이트 중 %zu바이트만 있습니다.", kMapHeaderBytes, bytes.size()));
        return r;
    }
    const MapFileHeader h = DecodeMapFileHeader(bytes.first<kMapHeaderBytes>());
    const std::uint64_t size = bytes.size();
    // Counts are widened to 64 bits before multiplying. In 32 bits a large damaged count could
    // wrap round to a small section end and make a truncated file look whole.
    const std::uint64_t bitmapEnd = kMapHeaderBytes + std::uint64_t{h.bitmapBytes};
    const std::uint64_t marksEnd = bitmapEnd + std::uint64_t{h.markCount} * kMapMarkBytes;
    const std::uint64_t trailsEnd = marksEnd + std::uint64_t{h.trailPointCount} * kTrailRecordBytes;

    // The picture.
    BmpInfo bmp;
    if (bitmapEnd > size) {
        problem(FormatC("그림이 잘렸습니다: 머리부는 그림이 %u바이트라고 하는데 머리부 뒤에 %llu바이트뿐입니다.",
                        h.bitmapBytes, static_cast<unsigned long long>(size - kMapHeaderBytes)));
    } else {
        r.bitmap = bytes.subspan(kMapHeaderBytes, h.bitmapBytes);
        bmp = ReadBmpInfo(r.bitmap);
        if (bmp.valid)
            line(FormatC("그림: %u바이트, BMP %d x %d 픽셀, %d비트, %s%s", h.bitmapBytes, bmp.width, bmp.height,
                         bmp.bitsPerPixel, CompressionName(bmp.compression), bmp.topDown ? ", 위에서 아래로" : ""));
        else
            problem(FormatC("그림(%u바이트)이 BMP 파일이 아닙니다.", h.bitmapBytes));
        // Judged as the program judges it before reading the pixels.
        switch (JudgeBmpImage(r.bitmap, h.bitmapBytes, kMaxMapPixels)) {
            case BmpVerdict::Acceptable:
            case BmpVerdict::NotBmp: break;
            case BmpVerdict::TooManyPixels:
                problem(FormatC("그림이 %d x %d 픽셀로 너무 커서 Vorneka가 읽지 않습니다 (최대 %llu만 픽셀).",
                                bmp.width, bmp.height, static_cast<unsigned long long>(kMaxMapPixels / 10000)));
                break;
            case BmpVerdict::TooLong:
                problem(FormatC("그림이 %u바이트로, %d x %d 픽셀 그림에 필요한 %llu바이트보다 훨씬 깁니다: Vorneka가 읽지 않습니다.",
                                h.bitmapBytes, bmp.width, bmp.height,
                                static_cast<unsigned long long>(BmpImageBytesBound(bmp))));
                break;
        }
    }

    // The reference points and what they make of the picture.
    line(FormatC("기준점 1: 픽셀 (%d, %d) = 경도 %.6f, 위도 %.6f", h.ref1PixelX, h.ref1PixelY, h.ref1Lon, h.ref1Lat));
    line(FormatC("기준점 2: 픽셀 (%d, %d) = 경도 %.6f, 위도 %.6f", h.ref2PixelX, h.ref2PixelY, h.ref2Lon, h.ref2Lat));
    AreaCheck area;
    MapGeoref g;
    g.ref1PixelX = h.ref1PixelX, g.ref1PixelY = h.ref1PixelY, g.ref2PixelX = h.ref2PixelX, g.ref2PixelY = h.ref2PixelY;
    g.ref1Lon = h.ref1Lon, g.ref1Lat = h.ref1Lat, g.ref2Lon = h.ref2Lon, g.ref2Lat = h.ref2Lat;
    g.bitmapWidth = bmp.width, g.bitmapHeight = bmp.height;
    // Tested before ComputeGeoref because the scale comes from the differences between the two
    // points, and an equal coordinate would leave nothing to divide by.
    if (!ReferencePointsUsable(g)) {
        problem("기준점이 잘못되었습니다: 두 기준점의 픽셀 x, 픽셀 y, 경도, 위도가 모두 서로 달라야 합니다.");
    } else {
        ComputeGeoref(g);
        const double midLat = (g.northLat + g.southLat) / 2;
        // A degree of longitude shrinks with the cosine of the latitude. At 37.65 degrees it is
        // about 111320 * 0.792, or 88,100 m, so 0.00001 degrees per pixel is about 0.88 m across
        // but 1.11 m down.
        line(FormatC("픽셀당: 경도 %.8f도(약 %.2fm), 위도 %.8f도(약 %.2fm)", g.degPerPixelX,
                     g.degPerPixelX * kMetresPerDegreeLat * std::cos(midLat * M_PI / 180), g.degPerPixelY,
                     g.degPerPixelY * kMetresPerDegreeLat));
        if (bmp.valid) {
            line(FormatC("범위: 서 %.6f, 동 %.6f, 북 %.6f, 남 %.6f", g.westLon, g.eastLon, g.northLat, g.southLat));
            // The largest of width, height and the fixed minimum widens every side. A map from
            // 126.9 to 127.1 east and 37.6 to 37.7 north gets a margin of 1.0, so 125.9 to 128.1
            // and 36.6 to 38.7 still count as near.
            const double margin = std::max({g.eastLon - g.westLon, g.northLat - g.southLat, kFarMarginDegrees});
            area = {true, g.westLon - margin, g.eastLon + margin, g.northLat + margin, g.southLat - margin};
        }
    }

    // oddNames gathers from marks and vertices alike, so its example says which kind it is; the
    // others serve one kind each and carry just a number.
    Damage oddNames, farMarks, farVertices, absurdNumbers;

    // Marks.
    if (marksEnd > size) {
        problem(FormatC("지명이 잘렸습니다: 머리부는 %u개(%llu바이트)라고 하는데 파일이 먼저 끝납니다.", h.markCount,
                        static_cast<unsigned long long>(std::uint64_t{h.markCount} * kMapMarkBytes)));
    } else {
        line(FormatC("지명 %u개", h.markCount));
        for (std::uint32_t i = 0; i < h.markCount; ++i) {
            // The check of marksEnd above keeps each record within the file. Records are indexed
            // from 0 but reported from 1.
            const MapMark m =
                MapMarkFromRecord(bytes.subspan(bitmapEnd + std::size_t{i} * kMapMarkBytes).first<kMapMarkBytes>());
            line(FormatC("  %u. %s  경도 %.6f  위도 %.6f", i + 1, Utf8FromCp949(FieldText(m.name)).c_str(), m.lon,
                         m.lat));
            if (OddMapName(FieldText(m.name))) oddNames.Add(FormatC("지명 %u", i + 1));
            if (area.Far(m.lon, m.lat)) farMarks.Add(FormatC("%u번", i + 1));
        }
    }

    // Trails.
    if (marksEnd <= size) {
        // Reached only when the marks fit, because trail records begin right behind them; that
        // also keeps size - marksEnd below from wrapping under zero.
        if (trailsEnd > size) {
            problem(FormatC("등산로가 잘렸습니다: 머리부는 꼭짓점 %u개라고 하는데 파일에는 %llu개뿐입니다.",
                            h.trailPointCount, static_cast<unsigned long long>((size - marksEnd) / kTrailRecordBytes)));
        } else {
            std::map<std::uint32_t, std::pair<std::uint32_t, std::string>> trails;  // number -> vertices, names
            std::vector<std::uint32_t> order;
            std::uint32_t previous = 0, zeroNumbered = 0;
            for (std::uint32_t i = 0; i < h.trailPointCount; ++i) {
                const TrailPoint p = TrailPointFromRecord(
                    bytes.subspan(marksEnd + std::size_t{i} * kTrailRecordBytes).first<kTrailRecordBytes>());
                if (p.trailNumber == 0) ++zeroNumbered;
                if (p.trailNumber > kMaxSensibleTrailNumber) absurdNumbers.Add(FormatC("%u", p.trailNumber));
                if (OddMapName(FieldText(p.name))) oddNames.Add(FormatC("꼭짓점 %u", i + 1));
                if (area.Far(p.lon, p.lat)) farVertices.Add(FormatC("%u번", i + 1));
                // Notes the start of each run of equal numbers. Vertices numbered 1, 1, 2, 2, 1
                // give order 1, 2, 1 but two entries in trails. The test for i == 0 is needed
                // because previous starts at 0, which the first vertex may carry itself.
                if (i == 0 || p.trailNumber != previous) order.push_back(p.trailNumber);
                previous = p.trailNumber;
                auto& t = trails[p.trailNumber];
                ++t.first;
                if (p.name[0] != '\0') t.second += (t.second.empty() ? "" : ", ") + Utf8FromCp949(FieldText(p.name));
            }
            line(FormatC("등산로 %zu개, 꼭짓점 %u개", trails.size(), h.trailPointCount));
            for (const auto& [number, t] : trails)
                line(FormatC("  등산로 %u: 꼭짓점 %u개%s%s", number, t.first, t.second.empty() ? "" : ", 이름: ",
                             t.second.c_str()));
            // One entry per run against one per distinct number: any surplus means that some trail
            // stops and starts again later.
            if (order.size() > trails.size()) {
                // The maker writes each trail's vertices together; a trail in pieces is damage.
                std::map<std::uint32_t, int> runs;
                std::string split;
                // Comparing with exactly 2 lists a broken trail once, however many pieces it has.
                // Runs 1, 2, 1, 2, 1 give the list "1, 2", while the number of breaks is 5 - 2 =
                // 3.
                for (const std::uint32_t number : order)
                    if (++runs[number] == 2) split += (split.empty() ? "" : ", ") + std::to_string(number);
                // The list holds only digits, commas and blanks, so cutting it at 200 bytes cannot
                // split a UTF-8 character.
                problem(FormatC("꼭짓점이 이어지지 않고 떨어진 곳에 또 나오는 등산로가 있습니다 (%zu번 끊김, 등산로 %s).",
                                order.size() - trails.size(), split.substr(0, 200).c_str()));
            }
            if (absurdNumbers.count > 0)
                problem(FormatC("등산로 번호가 터무니없이 큰 꼭짓점이 %u개 있습니다 (처음: %s).", absurdNumbers.count,
                                absurdNumbers.first.c_str()));
            if (farVertices.count > 0)
                problem(FormatC("지도 범위에서 멀리 벗어난 등산로 꼭짓점이 %u개 있습니다 (처음: %s).", farVertices.count,
                                farVertices.first.c_str()));
            if (zeroNumbered > 0) problem(FormatC("번호가 0인 등산로 꼭짓점이 %u개 있습니다.", zeroNumbered));
            // Surplus bytes are a line and not a problem, so on their own they leave the result
            // ok.
            if (trailsEnd < size)
                line(FormatC("끝에 읽지 않는 %llu바이트가 더 있습니다.",
                             static_cast<unsigned long long>(size - trailsEnd)));
        }
    }
    // A note, not damage: the program loads such names as they are.
    if (oddNames.count > 0)
        line(FormatC("코드 페이지에 없는 글자나 제어 문자가 든 이름이 %u개 있습니다 (처음: %s). Vorneka는 그대로 읽습니다.",
                     oddNames.count, oddNames.first.c_str()));
    // Stands outside the trail section so that stray marks are reported even when the trails are
    // cut short.
    if (farMarks.count > 0)
        problem(FormatC("지도 범위에서 멀리 벗어난 지명이 %u개 있습니다 (처음: %s).", farMarks.count, farMarks.first.c_str()));
    // Must come after the last check that can add a problem.
    r.ok = r.problems.empty();
    return r;
}
