// A map window for drawing tests: the recording backend, a 240 x 268 main
// window, the hike's stores and a map whose georeference makes one window
// pixel 0.001 degree at zoom 1 (reference points (100, 200) <-> (127.0,
// 37.5) and (300, 600) <-> (127.2, 37.1) on a 400 x 800 bitmap: west edge
// 126.9, north edge 37.7).
#pragma once

#include <string>
#include <vector>

#include "app/stylus.h"
#include "core/platform/recording_backend.h"
#include "core/records.h"
#include "core/settings.h"

struct MapScene {
    RecordingBackend backend;
    WindowHandle window = nullptr;
    Hike hike;
    SharedSettings settings;
    MapWindowState state;

    MapScene();
    ~MapScene();

    // Loads the map's georeference and a bitmap as a load would.
    void LoadMap();
    // The position of the centre of window pixel (x, y) at zoom 1, origin 0.
    static double Lon(double x) { return 126.9 + (x + 0.5) * 0.001; }
    static double Lat(double y) { return 37.7 - (y + 0.5) * 0.001; }

    // Runs PaintMapView into a fresh context and returns what it drew.
    std::vector<std::string> Paint();
    // Everything drawn since the last call.
    std::vector<std::string> Drawn();

    void AddTrackPoint(double lon, double lat);
    void AddPastTrackPoint(double lon, double lat);  // lon 0 = the separator record
    void AddTrailPoint(double lon, double lat, std::uint32_t trail, const std::string& utf8Name = "");
    void SetFix(double lon, double lat);
};

// Gives `screen` the scene's map: its georeference, a white 400 x 800
// bitmap, zoom 1 at origin 0, published.
void LoadSceneMap(MapScreen& screen);

// The lines of `lines` that start with `call`.
std::vector<std::string> CallsOf(const std::vector<std::string>& lines, const std::string& call);
