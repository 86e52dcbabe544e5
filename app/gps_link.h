// The main window's side of the GPS link and of the recording: wiring the
// recorder, the live display and the link to the window once at creation,
// opening and closing the link, and creating the track file when the first
// map loads.
//
// Threads: all of these run on the window thread.
#pragma once

#include "app/app_state.h"

// Binds the recorder (the storage root, message boxes over the window and
// the three command-bar buttons a backup greys), the live display (the
// window, the hike, the settings, the map transform, the sound file) and
// the link (its hooks, port messages and program folder) to `window`. Done
// once, while the window is created.
void WireGpsLink(AppState& app, WindowHandle window);

// Opens the link of the settings; 1 on success, 0 after its port message.
int OpenGpsLink(AppState& app);
// Closes the link and finishes the recorder (teardown).
void CloseGpsLink(AppState& app);
// A settings change: close the link, wait 1000 ms, open it again.
int ReopenGpsLink(AppState& app);

// Creates the track file (the hike starts with it); the map loading calls
// this when a map passed its header check and no map was loaded before.
void CreateHikeTrackFile(AppState& app);
