// The handlers the main window procedure calls for the work of other
// modules: painting, stylus and keys, the long press, the GPS link, and the
// commands that open screens and dialogs. Each is one function so that the
// module that does the work replaces one definition.
#pragma once

#include "core/platform/platform.h"

// Paint: draws the whole map view (BeginPaint .. EndPaint).
void PaintMainWindow(WindowHandle window);
// Stylus and keys on the map.
void OnStylusDown(WindowHandle window, int x, int y);
void OnStylusMove(WindowHandle window, int x, int y);
void OnStylusUp(WindowHandle window, int x, int y);
void OnKeyDown(WindowHandle window, int key);
// Timer 1: the long press on a trail.
void OnLongPressTimer(WindowHandle window);

// The GPS link: opened once after the first paint, closed at teardown.
int OpenGpsLink(WindowHandle window);
void CloseGpsLink();
// Releases the loaded map picture (teardown).
void ReleaseMapPicture();

// Commands.
void ShowAboutDialog(WindowHandle window);          // 40003
void ExitProgram(WindowHandle window);              // 40007
void ReadPastTrackCommand(WindowHandle window);     // 40008
void LoadMapCommand(WindowHandle window);           // 40009
void SettingsCommand(WindowHandle window);          // 40011
void StartPointRegistration(WindowHandle window);   // 40012
void ChangeReferencePoint(WindowHandle window, int which);  // 40016, 40017
void SummaryCommand(WindowHandle window);           // 40036
void AltitudeProfileCommand(WindowHandle window);   // 40038
void TrailProgressCommand(WindowHandle window);     // 40040
void MeasureCommand(WindowHandle window);           // 40042
void RemovePastTrackCommand(WindowHandle window);   // 40047
void EditNamesCommand(WindowHandle window);         // 40048
void ZoomCommand(WindowHandle window, bool in);     // 40100, 40110
void ScreenOffCommand(WindowHandle window);         // 40130
void TargetCommand(WindowHandle window);            // 40135
void PointListCommand(WindowHandle window);         // 40140

// A dialog procedure for screens whose own procedure is not there: it shows
// the template (full-screen unless it is a small dialog) and closes on OK
// or Cancel.
bool PlainDialogProc(WindowHandle dialog, const Message& message);

// The number of fixes recorded since the program started (the scripted
// mode's wait-fixes reads it).
unsigned RecordedFixCountForScript();
