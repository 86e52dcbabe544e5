// Command 40012 "지점등록": registers the position of the moment of the press
// under a name composed in the naming dialog.
//
// Threads: each press starts a registration thread of its own, which takes
// a snapshot of the fix, waits for the naming dialog (run on the GUI thread
// while the map keeps updating), appends the Waypoint under the store's lock
// and queues the 'p' line for the reader thread, which writes it (and keeps
// it, as track lines are kept, while the card is out).
#pragma once

#include "app/dialogs/naming.h"
#include "app/name_store.h"
#include "core/platform/platform.h"
#include "core/records.h"
#include "gps/recording.h"

inline constexpr std::u16string_view kNoPositionText = u"좌표값이 없어 등록불가";

// The registration thread's work: snapshot, refusal before any fix, the
// naming dialog, the 'p' line and the Waypoint, the repaint.
void RegisterPoint(WindowHandle window, Hike& hike, Recorder& recorder, const NameStore& names, NamingState& naming);

// Starts RegisterPoint on a thread of its own and returns at once.
void StartPointRegistrationThread(WindowHandle window, Hike& hike, Recorder& recorder, const NameStore& names,
                                  NamingState& naming);
