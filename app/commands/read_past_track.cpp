/*
 * Reads an earlier track file chosen by the user into the two past-track stores of the hike, once
 * a map is loaded. The path of the current recording goes along, so that the reader can refuse
 * that file. Only outcomes that may have left points in the stores set the flag and repaint.
 */
#include "app/commands/commands.h"
#include "gps/past_track.h"

void ReadPastTrackCommand(AppState& app, WindowHandle window) {
    if (!app.map.screen.georef.mapLoaded) {
        MessageBox(window, u"지도파일이 열려있지 않습니다", kCaptionNotice);
        return;
    }
    std::string path;
    if (!GetOpenFileName(window, {std::u16string(kTrackFileFilter), u"*.bxt", u"bxt"}, path)) return;
    const Settings settings = app.settings.Get();
    PastTrackOptions options;
    options.pastTrackInterval = settings.pastTrackInterval;
    options.pastPointsIncluded = settings.pastPointsIncluded != 0;
    std::string recording;
    {
        // The path is copied under the file's lock, and the lock is released before the reading
        // starts, so a long read does not hold up other users of the lock.
        std::lock_guard guard(app.recorder.file.lock);
        recording = app.recorder.file.path;
    }
    const PastTrackResult result = ReadPastTrack(path, recording, options, app.hike.stores.pastTrackPoints,
                                                 app.hike.stores.pastWaypoints);
    switch (result.outcome) {
        case PastTrackOutcome::FileBeingRecorded:
            MessageBox(window, u"현재 기록중인 파일입니다", kCaptionError);
            return;
        case PastTrackOutcome::NotATrackFile:
            MessageBox(window, u"Vorneka 파일이 아닙니다.", kCaptionError);
            return;
        case PastTrackOutcome::CannotOpen:
            return;
        case PastTrackOutcome::ReadError:
            // What could be read is kept and drawn; the user learns it is not all.
            MessageBox(window, u"궤적화일을 끝까지 읽지 못했습니다", kCaptionError);
            break;
        case PastTrackOutcome::Read:
            break;
    }
    // Reached after Read and ReadError alike: a partly read track also counts as loaded, which
    // lets RemovePastTrackCommand remove it.
    app.earlierTrackLoaded = true;
    InvalidateRect(window, false);
}
