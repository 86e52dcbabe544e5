// The main window's handlers for painting, the stylus and keys, and the map
// commands.
#include "app/map_window.h"

#include "app/app_state.h"
#include "app/map_commands.h"
#include "app/window_handlers.h"
#include "gps/gps_port.h"

// The state is built at the first call and lasts until the program ends, so references and
// pointers to it, such as the transform's in BindLiveDisplay, stay valid.
MapWindowState& MapWindow() {
    static MapWindowState state;
    return state;
}

LiveDisplay& ProgramLiveDisplay() {
    static LiveDisplay display;
    return display;
}

// The display keeps pointers to the hike, settings, recorder and transform and so follows their
// later changes. The sound path and soundFileExists are copied, so they stay as they were at
// binding.
void BindLiveDisplay(WindowHandle window) {
    AppState& app = App();
    LiveDisplay& display = ProgramLiveDisplay();
    display.window = window;
    display.hike = &app.hike;
    display.settings = &app.settings;
    display.recorder = &ProgramRecorder();
    display.transform = &MapWindow().screen.transform;
    display.alarms.soundPath = ProgramFile(kSoundFileName).string();
    display.alarms.soundFileExists = app.soundFileExists.load();
    // Comes last, so that the link gets its hooks only once the fields they work with are filled
    // in.
    ProgramGpsLink().hooks = LiveDisplayHooks(display);
}

void PaintMainWindow(WindowHandle window) {
    // The link opens right after the first paint; the live display must be
    // in place by then.
    static bool bound = false;
    // Binds on the first paint only; later paints leave the hooks alone, as the reader thread may
    // be using them by then.
    if (!bound) {
        BindLiveDisplay(window);
        bound = true;
    }
    AppState& app = App();
    MapWindowState& map = MapWindow();
    PaintMapWindow(window, map.screen, app.hike, app.settings.Get(), OverlayOf(map));
}

// These handlers take only what the window passes in and supply the program-wide map state and
// hike themselves.
void OnStylusDown(WindowHandle window, int x, int y) { StylusDown(window, MapWindow(), App().hike, x, y); }
void OnStylusMove(WindowHandle window, int x, int y) { StylusMove(window, MapWindow(), App().hike, x, y); }
void OnStylusUp(WindowHandle window, int x, int y) { StylusUp(window, MapWindow(), App().hike, x, y); }
void OnKeyDown(WindowHandle window, int key) { MapKeyDown(window, MapWindow(), App().hike, App().settings.Get(), key); }
void OnLongPressTimer(WindowHandle window) { LongPressFired(window, MapWindow()); }

void ReleaseMapPicture() {
    // The alarms outlive no window: their threads end with it.
    StopAlarms(ProgramLiveDisplay().alarms);
    MapWindow().screen.bitmap.reset();
}

void ChangeReferencePoint(WindowHandle window, int which) { AskAndMoveReferencePoint(window, MapWindow(), which); }
// The window goes unused, because ToggleMeasuring needs only the map state and the settings.
void MeasureCommand(WindowHandle) { ToggleMeasuring(MapWindow(), App().settings); }
void ZoomCommand(WindowHandle window, bool in) {
    if (in) ZoomMapIn(window, MapWindow());
    else ZoomMapOut(window, MapWindow());
}
void TargetCommand(WindowHandle window) { ToggleTargetPoint(window, MapWindow(), App().hike); }
