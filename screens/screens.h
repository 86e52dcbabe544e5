// The hike information screens, one file each under screens/: the command
// that opens a screen and its one dialog procedure sit together.
//
// Threads: window thread.
#pragma once

#include "app/app_state.h"

// summary.cpp — 40036: the hike summary page, dialog 130.
void SummaryCommand(AppState& app, WindowHandle window);
bool SummaryScreenProc(AppState& app, WindowHandle dialog, const Message& message);

// trail_progress.cpp — 40040: the trail progress screens, dialogs 130 and 132.
void TrailProgressCommand(AppState& app, WindowHandle window);
bool TrailProgressScreenProc(AppState& app, WindowHandle dialog, const Message& message);

// altitude_profile.cpp — 40038: the altitude profile, dialog 131.
void AltitudeProfileCommand(AppState& app, WindowHandle window);
bool AltitudeProfileScreenProc(AppState& app, WindowHandle dialog, const Message& message);
