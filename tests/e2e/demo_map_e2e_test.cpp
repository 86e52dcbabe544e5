// The demo map in the real program: made with the demo generator and the
// map maker, loaded by the map command, and drawn where its georeference
// puts every trail vertex, place mark and reference point.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "gpx/gpx.h"
#include "map/georef.h"
#include "map/map_file.h"
#include "tests/e2e/process_rig.h"

namespace {

namespace fs = std::filesystem;

std::vector<GpxPath> DemoTrails(const fs::path& dir) {
    const std::string text = FileText(dir / "inputs" / "demo-trails.gpx");
    const GpxResult gpx = ParseGpx({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    EXPECT_TRUE(gpx.ok) << gpx.error;
    return gpx.data.paths;
}

// The georeference the program computes from the map file.
MapGeoref GeorefOf(const std::string& map, int width, int height) {
    const std::string bytes = FileText(map);
    MapFile file;
    EXPECT_EQ(ParseMapFile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, true, file),
              MapFileResult::Loaded);
    MapGeoref g;
    g.ref1PixelX = file.header.ref1PixelX, g.ref1PixelY = file.header.ref1PixelY;
    g.ref2PixelX = file.header.ref2PixelX, g.ref2PixelY = file.header.ref2PixelY;
    g.ref1Lon = file.header.ref1Lon, g.ref1Lat = file.header.ref1Lat;
    g.ref2Lon = file.header.ref2Lon, g.ref2Lat = file.header.ref2Lat;
    g.bitmapWidth = width, g.bitmapHeight = height;
    ComputeGeoref(g);
    return g;
}

QRgb At(const QImage& shot, int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; }

bool ColourNear(const QImage& shot, int x, int y, int radius, QRgb colour) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (At(shot, x + dx, y + dy) == colour) return true;
    return false;
}

constexpr QRgb kGreen = 0x00FF00, kYellow = 0xFFFF00;

TEST(DemoMapE2E, TrailsMarksAndReferencePointsAreWhereTheMapPutsThem) {
    const fs::path dir = FreshFolder("demo-map-static");
    const std::string map = MakeDemoMap(dir);
    const fs::path shot = dir / "loaded.png";
    const ProgramRun run =
        RunProgram(dir, "resize 480 536\nanswer-file " + map + "\ncommand 40009\nwait 100\nscreenshot " + shot.string() + "\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_EQ(image.width(), 480);

    // Zoom 1, the picture's top-left at the window's: every vertex of a trail
    // after its first that lies in the window starts a green line there,
    // unless a kilometre mark's circle sits on it.
    const MapGeoref g = GeorefOf(map, 1200, 1000);
    const MapView view;
    int checked = 0, exact = 0;
    for (const GpxPath& trail : DemoTrails(dir)) {
        for (std::size_t i = 1; i < trail.points.size(); ++i) {
            const ScreenPos s = GeoToScreen(g, view, trail.points[i].lon, trail.points[i].lat);
            if (!(s.x > 30 && s.x < 470 && s.y > 30 && s.y < 500) || !trail.points[i].name.empty()) continue;
            const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
            ++checked;
            if (At(image, x, y) == kGreen) ++exact;
            EXPECT_TRUE(ColourNear(image, x, y, 3, kGreen)) << "trail vertex at " << x << "," << y;
        }
    }
    EXPECT_GT(checked, 15);
    EXPECT_GE(exact, checked - 2);
    // The place mark 매봉: a green square with the red outline of the last pen.
    const WindowPixel mark = GeoToScreenPlain(g, view, 127.0132, 37.6422);
    EXPECT_EQ(At(image, mark.x, mark.y), kGreen);
    EXPECT_EQ(At(image, mark.x - 2, mark.y - 2), kGreen);
    EXPECT_EQ(At(image, mark.x - 3, mark.y), 0xFF0000u);
    // Reference point 1 of the calibration, picture (100, 100): a yellow disc.
    EXPECT_EQ(At(image, 100, 100), kYellow);
    EXPECT_EQ(At(image, 101, 99), kYellow);
}

// The track lines of a track file as (lon, lat).
std::vector<GeoPos> TrackPositions(const fs::path& file) {
    std::vector<GeoPos> positions;
    std::istringstream in(FileText(file));
    std::string line;
    while (std::getline(in, line)) {
        double lon = 0, lat = 0;
        if (std::sscanf(line.c_str(), "t,%lf,%lf,", &lon, &lat) == 2) positions.push_back({lon, lat});
    }
    return positions;
}

// The first `count` points of the demo hike, as a GPX file of its own.
std::vector<GeoPos> ShortHike(const fs::path& dir, std::size_t count, const fs::path& out) {
    std::istringstream in(FileText(dir / "inputs" / "demo-hike.gpx"));
    std::ofstream gpx(out);
    std::vector<GeoPos> points;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<trkpt") != std::string::npos) {
            if (points.size() >= count) continue;
            double lat = 0, lon = 0;
            std::sscanf(line.c_str(), " <trkpt lat=\"%lf\" lon=\"%lf\"", &lat, &lon);
            points.push_back({lon, lat});
        }
        gpx << line << "\n";
    }
    return points;
}

// The hike up to the spring (약수터), sent 50 fixes a second on a
// pseudo-terminal: the map is loaded, a tap brings the spring to the centre
// and the target button puts the target there; the walker reaches it.
TEST(DemoMapE2E, WalkingTheTrailRecordsDrawsAndSoundsTheApproachAlarm) {
    const fs::path dir = FreshFolder("demo-walk");
    const std::string map = MakeDemoMap(dir);
    const std::vector<GeoPos> hike = ShortHike(dir, 900, dir / "hike.gpx");
    ASSERT_EQ(hike.size(), 900u);
    // Approach alarm on, every fix kept for the drawing.
    std::ofstream(dir / "program" / "VornekaA.cfg") << "COM1:,4800,1,1,1,1,1,1,1,\\,E";
    const pid_t sim = StartProcess({BuiltTool("sim"), "--pty", (dir / "program").string(), "--rate", "50",
                                    "--drain-timeout", "5", (dir / "hike.gpx").string()},
                                   dir, "sim");
    ASSERT_TRUE(WaitForPath(dir / "program" / "COM1:"));
    const fs::path shot = dir / "walked.png";
    // The walker starts near picture (156, 896); the spring is at (380, 700):
    // a tap at the centre plus that offset brings it to the centre.
    const ProgramRun run = RunProgram(dir, "resize 480 536\nanswer-file " + map +
                                               "\ncommand 40009\nwait-fixes 20 60000\ntap 464 72\ncommand 40135\n"
                                               "wait-fixes 800 120000\nwait 2500\ncommand 40100\nwait 300\n"
                                               "screenshot " + shot.string() + "\nquit\n");
    const ProgramRun simulated = WaitProcess(sim, dir, "sim");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(simulated.status, 0) << simulated.err;

    // The track file holds the fixes from the map load on, in order, ending
    // with the hike's last point (positions as the receiver rounds them).
    std::vector<fs::path> tracks;
    for (const auto& entry : fs::directory_iterator(dir / "root"))
        if (entry.path().filename().string().rfind("Vorneka-", 0) == 0) tracks.push_back(entry.path());
    ASSERT_EQ(tracks.size(), 1u);  // besides the backups of the recording
    const std::vector<GeoPos> track = TrackPositions(tracks[0]);
    ASSERT_GE(track.size(), 800u);
    const std::size_t skipped = hike.size() - track.size();
    for (std::size_t i = 0; i < track.size(); i += 50) {
        EXPECT_NEAR(track[i].lon, hike[skipped + i].lon, 3e-6) << "track line " << i;
        EXPECT_NEAR(track[i].lat, hike[skipped + i].lat, 3e-6) << "track line " << i;
    }
    EXPECT_NEAR(track.back().lon, hike.back().lon, 3e-6);

    // The target was approached: the alarm sounded (no sound file: beeps).
    EXPECT_NE(run.out.find("beep"), std::string::npos) << run.out;

    // After the zoom step the view is centred on the last fix: the latest
    // position's blue disc sits at the window centre, the red track leads
    // back along the walk, and the trail ahead is green where the
    // georeference puts it.
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_EQ(image.width(), 480);
    EXPECT_TRUE(ColourNear(image, 241, 269, 1, 0x0000FF));
    MapGeoref g = GeorefOf(map, 1200, 1000);
    MapView view;
    view.zoom = 1.3;
    view.originX = static_cast<std::int32_t>(240 - (((track.back().lon - g.westLon) / (g.eastLon - g.westLon)) * 1200) * 1.3);
    view.originY = static_cast<std::int32_t>(268 - (((track.back().lat - g.northLat) / (g.southLat - g.northLat)) * 1000) * 1.3);
    int redChecked = 0;
    for (std::size_t i = track.size() - 300; i + 30 < track.size(); i += 30) {
        const WindowPixel p = GeoToScreenPlain(g, view, track[i].lon, track[i].lat);
        if (p.x < 5 || p.y < 30 || p.x > 475 || p.y > 530) continue;
        EXPECT_TRUE(ColourNear(image, p.x, p.y, 3, 0xFF0000)) << "track at " << p.x << "," << p.y;
        ++redChecked;
    }
    EXPECT_GT(redChecked, 3);
    int greenChecked = 0;
    const std::vector<GpxPath> trails = DemoTrails(dir);
    for (const GpxPoint& v : trails[0].points) {
        const ScreenPos s = GeoToScreen(g, view, v.lon, v.lat);
        // Ahead of the walker (north-east of the centre), inside the window.
        if (!(s.x > 260 && s.x < 470 && s.y > 40 && s.y < 250) || !v.name.empty()) continue;
        EXPECT_TRUE(ColourNear(image, static_cast<int>(s.x), static_cast<int>(s.y), 2, kGreen))
            << "trail vertex at " << s.x << "," << s.y;
        ++greenChecked;
    }
    EXPECT_GT(greenChecked, 3);
}

}  // namespace
