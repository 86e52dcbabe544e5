// The main window's side of the GPS link and of the recording: opening and
// closing the link, creating the track file when the first map loads, and
// the two commands on earlier tracks (40008 read, 40047 remove).
//
// Threads: all of these run on the window thread.
#pragma once

#include "core/platform/platform.h"

inline constexpr std::u16string_view kTrackFileFilter = u"Vorneka Track File(*.bxt)";

// Binds the program's recorder to the platform: the storage root, message
// boxes over the main window and the three command-bar buttons that a
// backup greys. Idempotent; the other calls here do it first.
void BindRecorder(WindowHandle window);

// Creates the track file (the hike starts with it); the map loading calls
// this when a map passed its header check and no map was loaded before.
void CreateHikeTrackFile(WindowHandle window);

// A settings change: close the link, wait 1000 ms, open it again.
int ReopenGpsLink(WindowHandle window);

// Whether an earlier track is loaded (40008 sets it, 40047 clears it).
bool EarlierTrackLoaded();
