// The menu command "지도읽어오기" (40009): loads a map file into the map
// window, starting the hike's track file with the first map.
#include "app/app_state.h"
#include "app/gps_commands.h"
#include "app/map_window.h"
#include "app/window_handlers.h"
#include "map/load_map.h"

void LoadMapCommand(WindowHandle window) {
    AppState& app = App();
    MapWindowState& map = MapWindow();
    const Settings settings = app.settings.Get();
    MapLoadContext context;
    context.window = window;
    context.bitmap = &map.screen.bitmap;
    context.georef = &map.screen.georef;
    context.view = &map.screen.view;
    context.hike = &app.hike;
    context.trailsIncluded = settings.trailsIncluded != 0;
    context.firstMapLoaded = [window] { CreateHikeTrackFile(window); };
    context.published = [&] { PublishMapTransform(map.screen); };
    LoadMapFile(context);
}
