/*
 * Sets up a window with a known map and stores, lets tests add records to them, and returns the
 * drawing calls that painting produces as text lines. The constructor makes the window and stores;
 * LoadMap must follow before a test that needs the map, and Paint then draws the current state.
 * The recording backend collects the lines until they are taken, so Paint and Drawn each empty the
 * same record.
 */
#include "support/map_scene.h"

#include "core/cp949.h"
#include "core/text.h"
#include "map/maker/map_writer.h"
#include "map/map_view.h"

MapScene::MapScene() {
    WindowShape shape;
    shape.clientWidth = 240;
    shape.clientHeight = 268;
    window = CreateMainWindow(shape);
    CreateStores(hike.stores, true);
    settings.Update([](Settings& s) { s.autoMove = 0; });
}

// The stores are created by hand in the constructor and so have to be released by hand here.
MapScene::~MapScene() { ReleaseStores(hike.stores); }

void MapScene::LoadMap() { LoadSceneMap(state.screen); }

void LoadSceneMap(MapScreen& screen) {
    MapGeoref& g = screen.georef;
    g.ref1PixelX = 100;
    g.ref1PixelY = 200;
    g.ref1Lon = 127.0;
    g.ref1Lat = 37.5;
    g.ref2PixelX = 300;
    g.ref2PixelY = 600;
    g.ref2Lon = 127.2;
    g.ref2Lat = 37.1;
    g.bitmapWidth = 400;
    g.bitmapHeight = 800;
    g.mapLoaded = 1;
    // Comes after the fields above, which give (127.2 - 127.0) / (300 - 100) = 0.001 degree per
    // bitmap pixel.
    ComputeGeoref(g);
    const std::vector<std::uint8_t> bmp = MakeBmp24(400, 800, [](std::int32_t, std::int32_t) { return 0xFFFFFFu; });
    screen.bitmap = DecodeBitmap(bmp);
    screen.view = MapView{};
    // Last, so that what is published belongs to the new georeference, bitmap and view.
    PublishMapTransform(screen);
}

std::vector<std::string> MapScene::Paint() {
    // Throws away what was recorded earlier, so the result holds this painting only.
    backend.TakeDrawing(window);
    DeviceContext* dc = GetDC(window);
    // The size has to match the client area set in the constructor.
    PaintMapView(dc, 240, 268, state.screen, hike, settings.Get(), OverlayOf(state));
    ReleaseDC(window, dc);
    return backend.TakeDrawing(window);
}

std::vector<std::string> MapScene::Drawn() { return backend.TakeDrawing(window); }

void MapScene::AddTrackPoint(double lon, double lat) {
    AppendRecord(hike.stores.trackPoints, [&](TrackPoint& p) {
        p.lon = lon;
        p.lat = lat;
    });
}

void MapScene::AddPastTrackPoint(double lon, double lat) {
    AppendRecord(hike.stores.pastTrackPoints, [&](PastTrackPoint& p) {
        p.lon = lon;
        p.lat = lat;
    });
}

void MapScene::AddTrailPoint(double lon, double lat, std::uint32_t trail, const std::string& utf8Name) {
    AppendRecord(hike.stores.trailPoints, [&](TrailPoint& p) {
        p.lon = lon;
        p.lat = lat;
        p.trailNumber = trail;
        // The store keeps names in CP949, while tests write them in UTF-8.
        CopyField(p.name, Cp949FromUtf8(utf8Name));
    });
}

void MapScene::SetFix(double lon, double lat) {
    hike.fix.Update([&](GpsFix& f) {
        f.lon = lon;
        f.lat = lat;
    });
}

std::vector<std::string> CallsOf(const std::vector<std::string>& lines, const std::string& call) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.compare(0, call.size(), call) == 0 && line.size() > call.size() && line[call.size()] == ' ') {
            out.push_back(line);
        }
    }
    return out;
}
