// Dialog 133 "등산로 설정/변경": asks in which direction the trail found under
// a long press is to be walked. A small dialog over the map, not full-screen.
#pragma once

#include "core/platform/platform.h"

enum class TrailDirection : int {
    Cancel = 0,   // "취소": the selection stays as it was
    Forward = 1,  // "순뱡향으로 설정": the trail as it is stored now
    Reverse = 2,  // "역방향으로 설정": the trail turned round
};

inline constexpr int kTrailDirectionDialog = 133;
inline constexpr int kTrailForwardButton = 1026;
inline constexpr int kTrailReverseButton = 3;

// Runs dialog 133 modally over `owner`. A dialog that cannot be shown counts
// as a cancel.
TrailDirection AskTrailDirection(WindowHandle owner);
