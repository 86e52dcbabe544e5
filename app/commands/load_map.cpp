/*
 * Points a MapLoadContext at the map screen and the hike, adds three callbacks for the steps that
 * belong to the program, and leaves the load itself to LoadMapFile.
 */
#include "app/commands/commands.h"
#include "app/gps_link.h"
#include "map/load_map.h"
#include "resources/menu.h"

void LoadMapCommand(AppState& app, WindowHandle window) {
    MapWindowState& map = app.map;
    // One copy of the settings serves the whole load; any nonzero trailsIncluded counts as yes.
    const Settings settings = app.settings.Get();
    MapLoadContext context;
    context.window = window;
    context.bitmap = &map.screen.bitmap;
    context.georef = &map.screen.georef;
    context.view = &map.screen.view;
    context.hike = &app.hike;
    context.trailsIncluded = settings.trailsIncluded != 0;
    context.firstMapLoaded = [&app] { CreateHikeTrackFile(app); };
    context.replaced = [] { SetCommandButtonState(kCmdTarget, kButtonEnabled); };  // no target: unchecked
    context.published = [&map] { PublishMapTransform(map.screen); };
    static_cast<void>(LoadMapFile(context));  // every outcome was told to the user inside
}
