// Loading a map file into the window: the menu command "지도읽어오기".
//
// The user picks a .bex file; it is read and checked (map_file.h), its
// picture decoded from the file, and only when all of that succeeded does
// it replace the map: marks, trails, georeference, a reset view (origin
// 0, 0, zoom 1), no target, no selected trail, and through `replaced` the
// target button unchecked.
// The first map also starts the hike's track file. A refused file changes
// nothing, so the map loaded before stays fully usable.
//
// Threads: window thread only. The reader thread sees the new georeference
// only through what `published` hands it.
#pragma once

#include <functional>
#include <string>

#include "core/platform/platform.h"
#include "core/records.h"
#include "map/georef.h"

// Where a load puts the map, and what it calls around it.
struct MapLoadContext {
    WindowHandle window = nullptr;  // owner of the dialog and message boxes, repainted after a load
    Bitmap* bitmap = nullptr;       // the map picture; replaced (the earlier one released)
    MapGeoref* georef = nullptr;
    MapView* view = nullptr;
    Hike* hike = nullptr;
    bool trailsIncluded = true;          // the setting "지도 읽을 때 등산로 포함"
    std::function<void()> firstMapLoaded;  // the track file comes into being with the first map
    std::function<void()> replaced;        // the map was replaced: the window's controls that follow it
    std::function<void()> published;       // after georef and view changed: hand them to the reader
};

enum class [[nodiscard]] MapLoadOutcome {
    Loaded,
    Cancelled,  // the dialog was closed: nothing shown, nothing changed
    Refused,    // a message box said why; nothing changed
};

inline constexpr char16_t kMapFilterName[] = u"Vorneka Map File(*.bex)";
inline constexpr char16_t kMapFilterPattern[] = u"*.bex";
inline constexpr char16_t kMapDefaultExtension[] = u"bex";

// The whole command: the notice when a map is loaded already, the open-file
// dialog, then LoadMapFromPath.
MapLoadOutcome LoadMapFile(const MapLoadContext& context);

// The file steps for a chosen file.
MapLoadOutcome LoadMapFromPath(const MapLoadContext& context, const std::string& path);
