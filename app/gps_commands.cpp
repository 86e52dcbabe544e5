/*
 * Connects the window to the program-wide recorder and GPS link, and handles reading and removing
 * an earlier track. Creating the track file and opening the link both bind the recorder first, so
 * that it has its storage root and callbacks before use. The two track commands share one flag,
 * set after a full or partial read and cleared on removal.
 */
#include "app/gps_commands.h"

#include "app/app_state.h"
#include "app/map_window.h"
#include "app/window_handlers.h"
#include "gps/gps_port.h"
#include "gps/past_track.h"
#include "resources/menu.h"

namespace {

// Changed only by the two commands below; a refused or unopened file leaves it as it was, so a
// track read before still counts as loaded.
bool earlierTrackLoaded = false;

const int kStoreScreenCommands[] = {kCmdSummary, kCmdPointList, kCmdAltitudeProfile};

}  // namespace

void BindRecorder(WindowHandle window) {
    Recorder& recorder = ProgramRecorder();
    // Each part is filled in only when it is still unset. Repeated calls therefore change nothing,
    // and message boxes stay tied to the window of the first call.
    if (recorder.storageRoot.empty()) recorder.storageRoot = StorageRoot();
    if (!recorder.showMessage) {
        recorder.showMessage = [window](std::string_view text, std::string_view caption) {
            MessageBox(window, text, caption);
        };
    }
    if (recorder.setStoreScreenButtons) return;
    recorder.setStoreScreenButtons = [](StoreScreenButtons state) {
        // The three commands share one state: greyed while the recorder reports Indeterminate,
        // enabled for any other state.
        const std::uint8_t bits = state == StoreScreenButtons::Indeterminate ? kButtonIndeterminate : kButtonEnabled;
        for (const int command : kStoreScreenCommands) SetCommandButtonState(command, bits);
    };
}

void CreateHikeTrackFile(WindowHandle window) {
    BindRecorder(window);
    AppState& app = App();
    // The hike starts again with its track file: the clock reading that
    // elapsed times and backup names are taken from is the same one.
    const LocalTime now = GetLocalTime();
    app.clock.reading.Set(now);
    CreateTrackFile(ProgramRecorder(), app.hike, app.settings.Get(), now);
}

int OpenGpsLink(WindowHandle window) {
    BindRecorder(window);
    AppState& app = App();
    GpsLink& link = ProgramGpsLink();
    // Set afresh at each opening. The link gets pointers, so it works on the live hike and
    // settings, not on copies.
    link.hike = &app.hike;
    link.settings = &app.settings;
    link.recorder = &ProgramRecorder();
    link.programFolder = app.programFolder.string();
    link.showMessage = [window](std::string_view text, std::string_view caption) {
        MessageBox(window, text, caption);
    };
    return OpenGpsPort(link);
}

void CloseGpsLink() {
    // The port is closed before the recorder is finished, so the source of fixes is shut first.
    CloseGpsPort(ProgramGpsLink());
    FinishRecorder(ProgramRecorder(), false);
}

int ReopenGpsLink(WindowHandle window) {
    // Closes only the port and does not finish the recorder, so a settings change does not end the
    // recording.
    CloseGpsPort(ProgramGpsLink());
    // Blocks the window thread for the length of the pause.
    Sleep(static_cast<int>(kPortReopenPause.count()));
    return OpenGpsLink(window);
}

bool EarlierTrackLoaded() { return earlierTrackLoaded; }

void ReadPastTrackCommand(WindowHandle window) {
    if (!MapWindow().screen.georef.mapLoaded) {
        MessageBox(window, u"지도파일이 열려있지 않습니다", kCaptionNotice);
        return;
    }
    std::string path;
    if (!GetOpenFileName(window, {std::u16string(kTrackFileFilter), u"*.bxt", u"bxt"}, path)) return;
    AppState& app = App();
    const Settings settings = app.settings.Get();
    PastTrackOptions options;
    options.pastTrackInterval = settings.pastTrackInterval;
    options.pastPointsIncluded = settings.pastPointsIncluded != 0;
    std::string recording;
    {
        // The lock is held just long enough to copy the path; reading a long track then does not
        // hold up the recording. ReadPastTrack needs the path to recognise the file being
        // recorded.
        std::lock_guard guard(ProgramRecorder().file.lock);
        recording = ProgramRecorder().file.path;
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
    // Reached only after a full or partial read, since the other outcomes return above; a partial
    // track can thus be removed like a whole one.
    earlierTrackLoaded = true;
    InvalidateRect(window, false);
}

void RemovePastTrackCommand(WindowHandle window) {
    if (!earlierTrackLoaded) {
        MessageBox(window, u"기존궤적이 없습니다.", kCaptionNotice);
        return;
    }
    if (MessageBox(window, u"기존궤적을 제거하겠습니까?", kCaptionNotice, MessageBoxButtons::YesNo) !=
        MessageBoxResult::Yes) {
        return;
    }
    // Both stores are emptied together and the flag cleared before the repaint is requested, so
    // that the flag and the stores agree when the window is drawn.
    RemovePastTrack(App().hike.stores.pastTrackPoints, App().hike.stores.pastWaypoints);
    earlierTrackLoaded = false;
    InvalidateRect(window, false);
}

unsigned RecordedFixCountForScript() { return RecordedFixCount(ProgramRecorder()); }
