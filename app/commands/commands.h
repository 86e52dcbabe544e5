// The commands of the main window, one procedure each, each in the file of
// its name under app/commands/. The window procedure's command switch calls
// them; the commands that open a dialog sit with it (see
// app/dialogs/dialogs.h), those that open a hike screen in screens.cpp.
//
// Threads: window thread, except where a command says otherwise.
#pragma once

#include "app/app_state.h"

// zoom.cpp — 40100 / 40110: one zoom step, then a repaint with erasing.
void ZoomCommand(AppState& app, WindowHandle window, bool in);

// screen_off.cpp — 40130: starts "ScreenOff.exe"; a failed start is silent.
void ScreenOffCommand(AppState& app, WindowHandle window);

// target.cpp — 40135. Without a target: the window centre becomes the
// target, its black square is drawn at once and slot 0 of the TargetList is
// armed; no repaint. With one: the target is cleared, slot 0 disarmed, and
// the window repainted. The check button shows whether a target is set.
// Slot 0 is read by the reader thread's approach alarm meanwhile.
void TargetCommand(AppState& app, WindowHandle window);

// measure.cpp — 40042: measuring mode on or off (see ToggleMeasuring).
void MeasureCommand(AppState& app, WindowHandle window);

// reference_point.cpp — 40016 / 40017: asks "제1기준점을 변경하겠습니까?" /
// "제2기준점을 변경하겠습니까?" (caption "확인", Yes/No); on Yes reference
// point n moves to the bitmap pixel under the window centre and the window
// is repainted. A change that would leave both points on one pixel row or
// column is refused.
void ReferencePointCommand(AppState& app, WindowHandle window, int n);

// register_point.cpp — 40012: registers the current position as a named
// point, on a thread of its own (the naming dialog runs from it).
void RegisterPointCommand(AppState& app, WindowHandle window);

// load_map.cpp — 40009 "지도읽어오기": loads a map file into the map window,
// starting the hike's track file with the first map.
void LoadMapCommand(AppState& app, WindowHandle window);

// screens.cpp — 40036: the hike summary page, dialog 130.
void SummaryCommand(AppState& app, WindowHandle window);
bool SummaryScreenProc(AppState& app, WindowHandle dialog, const Message& message);

// screens.cpp — 40040: the trail progress screens, dialogs 130 and 132.
void TrailProgressCommand(AppState& app, WindowHandle window);
bool TrailProgressScreenProc(AppState& app, WindowHandle dialog, const Message& message);

// screens.cpp — 40038: the altitude profile, dialog 131.
void AltitudeProfileCommand(AppState& app, WindowHandle window);
bool AltitudeProfileScreenProc(AppState& app, WindowHandle dialog, const Message& message);

// read_past_track.cpp — 40008 "기존궤적읽기": reads an earlier track file.
void ReadPastTrackCommand(AppState& app, WindowHandle window);

// remove_past_track.cpp — 40047 "기존궤적제거": removes the earlier track.
void RemovePastTrackCommand(AppState& app, WindowHandle window);

inline constexpr ColorRef kTargetSquareBlack = Rgb(0, 0, 0);
inline constexpr std::u16string_view kTrackFileFilter = u"Vorneka Track File(*.bxt)";
