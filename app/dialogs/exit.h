// Dialog 128 "종료": how a recorded hike ends. "저장후 종료" closes the track
// file with its end line, "삭제후 종료" (after "정말 삭제후 종료할까요?")
// deletes the track file and both backups, "종료 취소" goes back to the map.
// A small dialog over the map, not full-screen.
#pragma once

#include "core/platform/platform.h"
#include "gps/recording.h"

inline constexpr int kExitDialog = 128;
inline constexpr int kSaveAndExitButton = 1018;
inline constexpr int kDeleteAndExitButton = 3;
inline constexpr std::u16string_view kDeleteQuestion = u"정말 삭제후 종료할까요?";

// Runs dialog 128 modally over `owner`: 1 when the program is to close (the
// track file is closed or deleted by then), 0 when it goes on. A dialog that
// cannot be shown counts as 0.
int RunExitDialog(WindowHandle owner, Recorder& recorder);
