// Ending the program: dialog 128 "종료" and what its buttons do, and the end
// the system asks for (SIGTERM, SIGINT, a logout that allows no questions).
// "저장후 종료" closes the track file with its end line, "삭제후 종료" (after
// "정말 삭제후 종료할까요?") deletes the track file and both backups, "종료
// 취소" goes back to the map. The command and the procedure are declared in
// dialogs.h.
//
// Threads: window thread. The file's lock keeps closing the track file apart
// from the reader's appends; once closed, nothing more is written to it.
#pragma once

#include <string_view>

#include "core/platform/platform.h"
#include "gps/recording.h"
#include "resources/dialog_ids.h"

inline constexpr std::u16string_view kDeleteQuestion = u"정말 삭제후 종료할까요?";
inline constexpr std::u16string_view kUnwrittenLinesQuestion =
    u"저장카드에 아직 쓰지 못한 기록이 있습니다.\n저장카드를 확인한 뒤 다시 시도할까요?\n(아니요: 쓰지 못한 기록은 버려집니다)";
inline constexpr std::u16string_view kTrackNotSavedText = u"궤적화일의 일부를 저장하지 못했습니다.";

// Deactivates the window and asks it to close, as the system does.
void CloseMainWindow(WindowHandle window);

// Writes every line still waiting (the queued points, what a full or pulled
// card refused) and then the end line, and closes the track file. While
// lines cannot be written the user may try again (after putting the card
// back) or give them up; either way what was lost is said.
void SaveAndCloseTrackFile(WindowHandle owner, Recorder& recorder);

// The system ends the program (called once the port is closed, so that
// nothing more arrives): every recorded line and the end line go to the
// track file; nobody is asked. False when some of it could not be written.
bool EndRecordingForSystem(Recorder& recorder);
