/*
 * Removes the earlier track after a Yes, emptying both past stores together; clearing the flag
 * makes a second press end in the notice instead of the question.
 */
#include "app/commands/commands.h"
#include "gps/past_track.h"

void RemovePastTrackCommand(AppState& app, WindowHandle window) {
    if (!app.earlierTrackLoaded) {
        MessageBox(window, u"기존궤적이 없습니다.", kCaptionNotice);
        return;
    }
    if (MessageBox(window, u"기존궤적을 제거하겠습니까?", kCaptionNotice, MessageBoxButtons::YesNo) !=
        MessageBoxResult::Yes) {
        return;
    }
    RemovePastTrack(app.hike.stores.pastTrackPoints, app.hike.stores.pastWaypoints);
    app.earlierTrackLoaded = false;
    InvalidateRect(window, false);
}
