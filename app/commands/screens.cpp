// The hike information screens opened from the main window: each screen's
// procedure under screens/ works on its own narrow sources, filled here from
// the program's state.
#include "app/commands/commands.h"

#include "screens/altitude_profile.h"
#include "screens/summary.h"
#include "screens/trail_progress.h"

// The sources are built anew for each message, so the fix count is the one at that message rather
// than at the opening.
bool SummaryScreenProc(AppState& app, WindowHandle dialog, const Message& message) {
    SummarySources sources{app.hike, app.clock, RecordedFixCount(app.recorder)};
    return SummaryPageProc(dialog, message, sources);
}

void SummaryCommand(AppState& app, WindowHandle window) {
    DialogBox(kListPageTemplateId, window, [&app](WindowHandle dialog, const Message& message) {
        return SummaryScreenProc(app, dialog, message);
    });
}

namespace {

// Bundles what both trail progress dialogs work on, including the callback that opens the graphic.
// That callback calls SourcesOf again only when the graphic gets a message, so building a bundle
// does not recurse.
TrailProgressSources SourcesOf(AppState& app) {
    return TrailProgressSources{app.hike,  app.map.screen.georef, app.map.screen.view.zoom,
                                app.trailGraphic, app.mainWindow, [&app] {
                                    // The owner is the main window rather than the list dialog,
                                    // whose handle this callback does not have.
                                    DialogBox(kTrailGraphicTemplateId, app.mainWindow,
                                              [&app](WindowHandle graphic, const Message& m) {
                                                  TrailProgressSources sources = SourcesOf(app);
                                                  return TrailProgressGraphicProc(graphic, m, sources);
                                              });
                                }};
}

}  // namespace

bool TrailProgressScreenProc(AppState& app, WindowHandle dialog, const Message& message) {
    TrailProgressSources sources = SourcesOf(app);
    return TrailProgressListProc(dialog, message, sources);
}

// Uses the same list page template as the summary; only the procedure behind it differs.
void TrailProgressCommand(AppState& app, WindowHandle window) {
    DialogBox(kListPageTemplateId, window, [&app](WindowHandle dialog, const Message& message) {
        return TrailProgressScreenProc(app, dialog, message);
    });
}

// The cursor lives in AppState, so its position carries over between messages and openings
// although the sources are rebuilt each time.
bool AltitudeProfileScreenProc(AppState& app, WindowHandle dialog, const Message& message) {
    AltitudeProfileSources sources{app.hike, app.clock, app.profileCursor};
    return AltitudeProfileProc(dialog, message, sources);
}

void AltitudeProfileCommand(AppState& app, WindowHandle window) {
    DialogBox(kAltitudeProfileTemplateId, window, [&app](WindowHandle dialog, const Message& message) {
        return AltitudeProfileScreenProc(app, dialog, message);
    });
}
