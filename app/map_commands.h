// The commands of the main window that work on the map itself: zoom in and
// out (40100, 40110), the two reference points (40016, 40017), the target
// point (40135) and measuring mode (40042).
//
// Threads: window thread. Slot 0 of the TargetList is read by the reader
// thread's approach alarm while the target command writes it.
#pragma once

#include "app/stylus.h"
#include "core/records.h"
#include "gps/settings.h"

inline constexpr int kCommandZoomIn = 40100;
inline constexpr int kCommandZoomOut = 40110;
inline constexpr int kCommandReferencePoint1 = 40016;
inline constexpr int kCommandReferencePoint2 = 40017;
inline constexpr int kCommandTarget = 40135;
inline constexpr ColorRef kTargetSquareBlack = Rgb(0, 0, 0);

// 40135. Without a target: the window centre becomes the target, its black
// square is drawn at once and slot 0 of the TargetList is armed; no repaint.
// With one: the target is cleared, slot 0 disarmed, and the window repainted.
// The check button shows whether a target is set.
void ToggleTargetPoint(WindowHandle window, MapWindowState& state, Hike& hike);

// 40100 / 40110: one zoom step, then a repaint with erasing.
void ZoomMapIn(WindowHandle window, MapWindowState& state);
void ZoomMapOut(WindowHandle window, MapWindowState& state);

// 40016 / 40017: asks "제1기준점을 변경하겠습니까?" / "제2기준점을 변경하겠습니까?"
// (caption "확인", Yes/No); on Yes reference point n moves to the bitmap
// pixel under the window centre and the window is repainted. A change that
// would leave both points on one pixel row or column is refused.
void AskAndMoveReferencePoint(WindowHandle window, MapWindowState& state, int n);

// Runs one of the commands above; false for any other command.
bool HandleMapCommand(WindowHandle window, int command, MapWindowState& state, Hike& hike, SharedSettings& settings);
