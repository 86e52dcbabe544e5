#include "app/gps_link.h"

#include <cstdio>

#include "app/dialogs/exit.h"
#include "resources/menu.h"

namespace {

const int kStoreScreenCommands[] = {kCmdSummary, kCmdPointList, kCmdAltitudeProfile};

}  // namespace

void WireGpsLink(AppState& app, WindowHandle window) {
    Recorder& recorder = app.recorder;
    recorder.storageRoot = StorageRoot();
    recorder.showMessage = [window](std::string_view text, std::string_view caption) {
        MessageBox(window, text, caption);
    };
    recorder.setStoreScreenButtons = [](StoreScreenButtons state) {
        const std::uint8_t bits = state == StoreScreenButtons::Indeterminate ? kButtonIndeterminate : kButtonEnabled;
        for (const int command : kStoreScreenCommands) SetCommandButtonState(command, bits);
    };

    LiveDisplay& display = app.live;
    display.window = window;
    display.hike = &app.hike;
    display.settings = &app.settings;
    display.recorder = &app.recorder;
    display.transform = &app.map.screen.transform;
    display.alarms.soundPath = ProgramFile(app, kSoundFileName).string();
    display.alarms.soundFileExists = app.soundFileExists.load();

    GpsLink& link = app.link;
    link.hike = &app.hike;
    link.settings = &app.settings;
    link.recorder = &app.recorder;
    link.programFolder = app.programFolder.string();
    link.hooks = LiveDisplayHooks(display);
    link.showMessage = [window](std::string_view text, std::string_view caption) {
        MessageBox(window, text, caption);
    };
}

int OpenGpsLink(AppState& app) { return OpenGpsPort(app.link); }

void CloseGpsLink(AppState& app) {
    CloseGpsPort(app.link);
    // The reader has ended: its counts tell, in the log, why a hike
    // recorded less than the receiver sent.
    std::fprintf(stderr, "vorneka: %s", FormatReceivedCounts(app.link.loop.counts).c_str());
    // The track file stays as the exit left it, but a line already recorded
    // must not be lost with the process: queued points and what a full or
    // pulled card refused get a last try.
    if (!FlushTrackFile(app.recorder)) MessageBox(app.mainWindow, kTrackNotSavedText, kCaptionError);
    FinishRecorder(app.recorder, false);
}

int ReopenGpsLink(AppState& app) {
    CloseGpsPort(app.link);
    Sleep(static_cast<int>(kPortReopenPause.count()));
    return OpenGpsLink(app);
}

void CreateHikeTrackFile(AppState& app) {
    // The hike starts again with its track file: the clock reading that
    // elapsed times and backup names are taken from is the same one.
    const LocalTime now = GetLocalTime();
    app.clock.reading.Set(now);
    static_cast<void>(CreateTrackFile(app.recorder, app.hike, app.settings.Get(), now));  // a failure was told inside
}
