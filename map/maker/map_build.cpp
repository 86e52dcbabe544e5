/*
 * Turns the picture's size, calibration points, marks and trail sources into the content of a map
 * file, collecting warnings on the way. A picture without pixels or calibration without a usable
 * pair ends the build; later oddities are only warned about. The reference pair is chosen first
 * because the mirror checks and the test for positions beyond the picture rely on it. Trail
 * vertices go into one flat list, where the trail number alone tells one trail from the next.
 */
#include "map/maker/map_build.h"

#include "core/cp949.h"
#include "core/text.h"
#include "map/georef.h"

namespace {

// Tests the unrounded position: in a picture 1000 px wide, px 999.9 is inside and 1000.0 is not.
// The pair must come from ChooseReferencePair, because PixelOfPosition divides by its longitude
// and latitude differences.
bool Inside(const ReferencePair& pair, const MapBuildInput& in, double lon, double lat) {
    double px = 0, py = 0;
    PixelOfPosition(pair, lon, lat, px, py);
    return px >= 0 && py >= 0 && px < in.imageWidth && py < in.imageHeight;
}

// The CP949 form of a name, and a warning when it had to be cut.
std::string Cp949Name(const std::string& utf8, std::size_t maxBytes, const char* what,
                      std::vector<std::string>& warnings) {
    const std::string cp949 = Cp949FromUtf8(utf8);
    // Converting back and comparing finds characters the code page lacks, since a replaced one
    // does not return as itself.
    if (Utf8FromCp949(cp949) != utf8)
        warnings.push_back(FormatC("%s \"%s\"에 CP949로 쓸 수 없는 글자가 있어 '?'로 바꿉니다.", what, utf8.c_str()));
    // Measured after the conversion because the limit counts CP949 bytes: a Hangul syllable takes
    // two there but three in UTF-8.
    const std::size_t fit = Cp949FitLength(cp949, maxBytes);
    if (fit < cp949.size())
        warnings.push_back(FormatC("%s \"%s\"은(는) %zu바이트를 넘어 \"%s\"(으)로 줄입니다.", what, utf8.c_str(),
                                   maxBytes, Utf8FromCp949(cp949.substr(0, fit)).c_str()));
    return cp949.substr(0, fit);
}

}  // namespace

MapBuildResult BuildMapContent(const MapBuildInput& in) {
    MapBuildResult result;
    if (in.imageWidth <= 0 || in.imageHeight <= 0) {
        result.error = "그림에 픽셀이 없습니다.";
        return result;
    }
    ReferencePair pair;
    if (!ChooseReferencePair(in.calibration, pair)) {
        result.error = "두 기준점은 픽셀 x, 픽셀 y, 경도, 위도가 모두 서로 달라야 합니다.";
        return result;
    }
    if (pair.worstErrorPx > kCalibrationWarnPx)
        result.warnings.push_back(FormatC(
            "기준점 %s이(가) 직선 비례 관계에서 %.1f픽셀 벗어납니다: 지도가 북쪽이 위가 아니거나 경위도 격자가 아닐 수 "
            "있습니다.",
            pair.worstLabel.c_str(), pair.worstErrorPx));
    // Only a warning, as the straight-line model still works with reference points beyond the
    // picture's edge.
    for (const CalibrationPoint* p : {&pair.first, &pair.second})
        if (p->pixelX < 0 || p->pixelY < 0 || p->pixelX >= in.imageWidth || p->pixelY >= in.imageHeight)
            result.warnings.push_back(FormatC("%s의 픽셀 (%d, %d)이(가) 그림(%d x %d) 밖에 있습니다.",
                                              p->label.c_str(), p->pixelX, p->pixelY, in.imageWidth, in.imageHeight));

    // Pixel y grows downwards and latitude upwards; pixel x and longitude
    // both grow to the east. Reference points against that make a mirrored map.
    const CalibrationPoint& a = pair.first;
    const CalibrationPoint& b = pair.second;
    // The pair never shares a coordinate, so neither comparison meets a tie. With a at y 100,
    // latitude 37.7 and b at y 900, latitude 37.6 this is true == false, no warning; with the
    // latitudes swapped it is true == true.
    if ((a.pixelY < b.pixelY) == (a.lat < b.lat))
        result.warnings.push_back(FormatC(
            "그림에서 위에 있는 %s의 위도(%.6f)가 아래 있는 %s의 위도(%.6f)보다 낮습니다: 지도가 위아래로 뒤집힙니다.",
            (a.pixelY < b.pixelY ? a : b).label.c_str(), (a.pixelY < b.pixelY ? a : b).lat,
            (a.pixelY < b.pixelY ? b : a).label.c_str(), (a.pixelY < b.pixelY ? b : a).lat));
    if ((a.pixelX < b.pixelX) != (a.lon < b.lon))
        result.warnings.push_back(FormatC(
            "그림에서 왼쪽에 있는 %s의 경도(%.6f)가 오른쪽 %s의 경도(%.6f)보다 큽니다: 지도가 좌우로 뒤집힙니다.",
            (a.pixelX < b.pixelX ? a : b).label.c_str(), (a.pixelX < b.pixelX ? a : b).lon,
            (a.pixelX < b.pixelX ? b : a).label.c_str(), (a.pixelX < b.pixelX ? b : a).lon));

    MapFileContent& c = result.content;
    c.ref1PixelX = pair.first.pixelX;
    c.ref1PixelY = pair.first.pixelY;
    c.ref1Lon = pair.first.lon;
    c.ref1Lat = pair.first.lat;
    c.ref2PixelX = pair.second.pixelX;
    c.ref2PixelY = pair.second.pixelY;
    c.ref2Lon = pair.second.lon;
    c.ref2Lat = pair.second.lat;

    int outsideMarks = 0;
    // A mark beyond the picture is still written; it is only counted, for one summary warning at
    // the end.
    auto addMark = [&](const std::string& name, double lon, double lat) {
        c.marks.push_back(MakeMapMark(Cp949Name(name, kMarkNameBytes, "지명", result.warnings), lon, lat));
        if (!Inside(pair, in, lon, lat)) ++outsideMarks;
    };
    for (const CsvMark& m : in.marks) addMark(m.name, m.lon, m.lat);

    int outsideVertices = 0;
    for (const TrailSourceFile& gpx : in.trailFiles) {
        if (in.waypointMarks)
            for (const SourcePoint& w : gpx.waypoints) {
                if (w.name.empty()) continue;
                addMark(w.name, w.lon, w.lat);
            }
        for (const SourcePath& path : gpx.paths) {
            if (path.points.empty()) continue;
            if (path.kind == SourcePathKind::Track ? !in.useTracks : !in.useRoutes) continue;
            // Drawn after the empty and unwanted paths are skipped, so numbers have no gaps: with
            // routes off, a track, a route and a track become trails 1 and 2.
            const std::uint32_t number = ++result.trailCount;
            for (const SourcePoint& p : path.points) {
                MapTrailVertex v;
                v.lon = p.lon;
                v.lat = p.lat;
                v.trailNumber = number;
                if (!p.name.empty()) {
                    // The name is cut for the file before its shown length is tested. A 40-byte
                    // name is stored whole and gets only the display warning; an 80-byte name gets
                    // both.
                    v.name = Cp949Name(p.name, kTrailNameFileBytes, "꼭짓점 이름", result.warnings);
                    if (v.name.size() > kTrailNameShownBytes)
                        result.warnings.push_back(FormatC("꼭짓점 이름 \"%s\"은(는) 화면에 %zu바이트까지만 보입니다.",
                                                          p.name.c_str(), kTrailNameShownBytes));
                }
                if (!Inside(pair, in, p.lon, p.lat)) ++outsideVertices;
                c.trail.push_back(std::move(v));
            }
        }
    }
    if (outsideMarks > 0) result.warnings.push_back(FormatC("지명 %d개가 지도 그림 밖에 있습니다.", outsideMarks));
    if (outsideVertices > 0)
        result.warnings.push_back(FormatC("등산로 꼭짓점 %d개가 지도 그림 밖에 있습니다.", outsideVertices));
    result.ok = true;
    return result;
}
