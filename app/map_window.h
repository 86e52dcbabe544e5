// The map window's program-wide state and the live display of the reader
// thread, as the main window uses them.
//
// Threads: MapWindow() belongs to the window thread (the map loading fills
// its screen); the reader thread reads only the published transform.
// ProgramLiveDisplay() is bound on the window thread before the GPS link
// opens and is used by the reader thread from then on.
#pragma once

#include "app/stylus.h"
#include "gps/live_display.h"

MapWindowState& MapWindow();
LiveDisplay& ProgramLiveDisplay();

// Binds the live display to the main window, the hike, the settings, the
// recorder, the map transform and the sound file, and gives its hooks to
// the program's GPS link. Done once, before the link first opens.
void BindLiveDisplay(WindowHandle window);
