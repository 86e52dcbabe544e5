/*
 * Turns the main window's messages into calls on the program's parts and holds its startup and
 * shutdown sequences. Creation builds the bars, settles the program folder, reads names and
 * settings from it, then creates the stores and wires the GPS link to them; the link itself opens
 * later, on the first paint. Destruction goes the other way, closing the link before the stores it
 * fills are released. The handlers share the single AppState that the window shape's procedure
 * refers to, so the order of steps in both sequences matters.
 */
#include "app/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/app_state.h"
#include "app/commands/commands.h"
#include "app/dialogs/dialogs.h"
#include "app/dialogs/exit.h"
#include "app/dialogs/trail_direction.h"
#include "app/gps_link.h"
#include "app/program_folder.h"
#include "app/trail_selection.h"
#include "core/cp949.h"
#include "gps/settings_file.h"
#include "resources/command_bar.h"
#include "resources/menu.h"

std::filesystem::path ProgramFile(const AppState& app, std::string_view name) {
    return app.programFolder / std::string(name);
}

namespace {

// The error_code form does not throw: a path that cannot be examined counts as absent, like a
// missing file.
bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// WM_CREATE, in its order. Returns -1 when the window destroyed itself.
std::intptr_t OnCreate(AppState& app, WindowHandle window) {
    // Set before anything else, so code that reaches the window through the state finds it during
    // the rest of creation.
    app.mainWindow = window;

    CreateCommandBar(window, {CommandBarImages(), CommandBarPalette(), CommandBarButtons()});
    if (!CreateMenuBar(window, SoftKeyBar())) {
        DestroyWindow(window);
        return -1;
    }
    const Rect client = GetClientRect(window);
    // MainWindowShape adds kSoftKeyBarHeight to the handheld height; taking it off here leaves the
    // map its own area once the menu bar has been made.
    SetClientSize(window, client.right, client.bottom - kSoftKeyBarHeight);

    // The folder is chosen from requestedFolder, where the entry point has already stored its own
    // choice if that was writable. ProgramFile builds on programFolder, so the assignment below
    // must come before the file checks that follow.
    const ProgramFolderChoice folder =
        ChooseProgramFolder(ExecutablePath(), app.requestedFolder, ProcessFolderEnvironment());
    app.programFolder = folder.folder;
    // Notices collected before there was a window to own a message box are shown now and then
    // cleared, so that they appear once.
    for (const std::string& notice : app.startNotices) MessageBox(window, notice, kCaptionNotice);
    app.startNotices.clear();

    // The name file is optional: its absence is passed over silently, and only a file that exists
    // but cannot be read or is refused brings a message.
    const std::filesystem::path names = ProgramFile(app, kNameFileName);
    if (FileExists(names)) {
        const NameFileOutcome read = ReadNameFile(app.names, names);
        if (read == NameFileOutcome::CannotRead) MessageBox(window, kNameFileReadErrorText, kCaptionError);
        if (read == NameFileOutcome::Refused) MessageBox(window, kNameFileRefusedText, kCaptionError);
    }

    const std::filesystem::path config = ProgramFile(app, kSettingsFileName);
    if (!FileExists(config)) {
        // The line written now applies from the next start; this run keeps
        // the built-in values, which are the same.
        if (!folder.writable || !WriteSettingsLine(config, kDefaultSettingsLine)) {
            MessageBox(window,
                       u"프로그램 폴더에 쓸 수 없어 환경설정을 저장할 수 없습니다.\n" +
                           Utf16FromUtf8(app.programFolder.string()),
                       kCaptionError);
        }
    } else {
        // LoadSettings works on a copy, which is put in force after the switch whatever the
        // outcome. The messages only tell the user what happened; none of them stops the start.
        Settings settings = app.settings.Get();
        switch (LoadSettings(config, settings)) {
            case SettingsLoad::kFolderRefused: MessageBox(window, kFolderRefusedMessage, kCaptionNotice); break;
            case SettingsLoad::kRefused: MessageBox(window, kSettingsRefusedMessage, kCaptionError); break;
            case SettingsLoad::kCannotOpen: MessageBox(window, kSettingsUnreadableMessage, kCaptionError); break;
            case SettingsLoad::kLoaded: break;
        }
        app.settings.Set(settings);
    }

    // A missing file does not prevent the start. Without the screen-off file its button is put in
    // the indeterminate state; without the sound file only the flag is cleared, which the alarms
    // receive when the link is wired.
    if (!FileExists(ProgramFile(app, kScreenOffFileName))) SetCommandButtonState(kCmdScreenOff, kButtonIndeterminate);
    if (!FileExists(ProgramFile(app, kSoundFileName))) app.soundFileExists = false;

    CaptureHikeStart(GetLocalTime(), app.clock, app.hike.start);
    // The stores depend on trailsIncluded, so they are created only after the settings have been
    // loaded.
    CreateStores(app.hike.stores, app.settings.Get().trailsIncluded != 0);
    // Wiring comes last because it copies values rather than looking them up later: the program
    // folder, the sound path and the sound file flag must be final by now.
    WireGpsLink(app, window);
    return 0;
}

// WM_DESTROY, in its order.
void OnDestroy(AppState& app, WindowHandle window) {
    DestroyCommandBar(window);
    NotifyIconDelete(window);
    // The alarms outlive no window: their threads end with it.
    StopAlarms(app.live.alarms);
    app.map.screen.bitmap.reset();
    // Closing the link ends its reader and gives queued points a last try at the track file. The
    // stores must still exist for this, so they are released only afterwards.
    CloseGpsLink(app);
    ReleaseStores(app.hike.stores);
    for (TargetSlot& slot : app.hike.targets.entries) {
        slot.lon = 0;
        slot.lat = 0;
        slot.active = 0;
    }
    app.hike.targets.armedTrailCount = 0;
    // Cleared after CloseGpsLink, which uses this handle as the owner of its message when the
    // track cannot be saved.
    app.mainWindow = nullptr;
    // Ends the message loop, so that the entry point can return.
    PostQuitMessage(0);
}

// The system ends the program: the port closes so that nothing more
// arrives, then everything recorded goes to the track file with its end
// line, as "저장후 종료" would leave it. Nobody is there to be asked.
void OnEndSession(AppState& app) {
    // With the port closed first, no new point can arrive behind the end line. A failure goes to
    // the error stream, since a message box would wait for an answer.
    CloseGpsPort(app.link);
    if (!EndRecordingForSystem(app.recorder)) {
        std::fprintf(stderr, "vorneka: the track file %s could not be written to the end\n", app.recorder.file.path.c_str());
    }
}

// The selection code calls back for a direction when it needs one. Any dialog result other than
// forward or reverse, such as a dialog that could not be shown, becomes a cancel and leaves the
// selection as it was.
void OnLongPress(AppState& app, WindowHandle window) {
    SelectTrailByLongPress(window, app.map, app.hike, app.settings.Get(), [&app](WindowHandle owner) {
        return TrailDirectionOf(TrailDirectionDialog(app, owner));
    });
}

void OnRightClick(AppState& app, WindowHandle window, const Message& message) {
    // Asks for the direction as the long press does, but passes the position of the click, which a
    // long press leaves to the map state.
    SelectTrailByRightClick(
        window, app.map, app.hike, app.settings.Get(),
        [&app](WindowHandle owner) { return TrailDirectionOf(TrailDirectionDialog(app, owner)); }, message.x, message.y);
}

void OnPaint(AppState& app, WindowHandle window) {
    PaintMapWindow(window, app.map.screen, app.hike, app.settings.Get(), OverlayOf(app.map));
    // A receiver gone silent stays told: the repaint would clear the line.
    PaintSilentStatus(app.live, window);
    // The link opens once, after the map was first drawn; a failed attempt
    // is not repeated on later paints.
    if (app.linkPending.exchange(false)) OpenGpsLink(app);
}

// Sends each menu or command-bar identifier to its command. The two reference points share one
// function and differ by the number passed, as the zoom commands differ by a flag that is true for
// zooming in. Unknown identifiers go to the default procedure.
std::intptr_t OnCommand(AppState& app, WindowHandle window, const Message& message) {
    switch (message.command) {
        case kCmdAbout: AboutCommand(app, window); return 0;
        case kCmdExit: ExitCommand(app, window); return 0;
        case kCmdReadPastTrack: ReadPastTrackCommand(app, window); return 0;
        case kCmdLoadMap: LoadMapCommand(app, window); return 0;
        case kCmdSettings: SettingsCommand(app, window); return 0;
        case kCmdRegisterPoint: RegisterPointCommand(app, window); return 0;
        case kCmdReferencePoint1: ReferencePointCommand(app, window, 1); return 0;
        case kCmdReferencePoint2: ReferencePointCommand(app, window, 2); return 0;
        case kCmdSummary: SummaryCommand(app, window); return 0;
        case kCmdAltitudeProfile: AltitudeProfileCommand(app, window); return 0;
        case kCmdTrailProgress: TrailProgressCommand(app, window); return 0;
        case kCmdMeasure: MeasureCommand(app, window); return 0;
        case kCmdRemovePastTrack: RemovePastTrackCommand(app, window); return 0;
        case kCmdEditNames: EditNamesCommand(app, window); return 0;
        case kCmdZoomIn: ZoomCommand(app, window, true); return 0;
        case kCmdZoomOut: ZoomCommand(app, window, false); return 0;
        case kCmdScreenOff: ScreenOffCommand(app, window); return 0;
        case kCmdTarget: TargetCommand(app, window); return 0;
        case kCmdPointList: PointListCommand(app, window); return 0;
        default: return DefWindowProc(window, message);
    }
}

}  // namespace

std::intptr_t MainWindowProc(AppState& app, WindowHandle window, const Message& message) {
    switch (message.kind) {
        case MessageKind::Create: return OnCreate(app, window);
        case MessageKind::Destroy: OnDestroy(app, window); return 0;
        case MessageKind::Size:
            // Minimizing adds the notification icon; using that icon brings the window to the
            // front and removes it again. Other size changes need no work here.
            if (message.sizeKind == SizeKind::Minimized) NotifyIconAdd(window);
            return 0;
        // Both are answered with 0 and so do not reach the default procedure.
        case MessageKind::Activate:
        case MessageKind::SettingChange: return 0;
        case MessageKind::NotifyIcon:
            SetForegroundWindow(window);
            NotifyIconDelete(window);
            return 0;
        case MessageKind::Command: return OnCommand(app, window, message);
        case MessageKind::Timer:
            // Only the long-press timer has a meaning here; other timer ids are ignored.
            if (message.timerId == kLongPressTimerId) OnLongPress(app, window);
            return 0;
        case MessageKind::StylusDown: StylusDown(window, app.map, app.hike, message.x, message.y); return 0;
        case MessageKind::StylusMove: StylusMove(window, app.map, app.hike, message.x, message.y); return 0;
        case MessageKind::StylusUp: StylusUp(window, app.map, app.hike, message.x, message.y); return 0;
        case MessageKind::SecondaryClick: OnRightClick(app, window, message); return 0;
        case MessageKind::KeyDown: MapKeyDown(window, app.map, app.hike, app.settings.Get(), message.key); return 0;
        case MessageKind::Paint: OnPaint(app, window); return 0;
        case MessageKind::EndSession: OnEndSession(app); return 0;
        // The sign gives the direction and the size gives the count: -3 zooms out three times, 2
        // zooms in twice, and 0 does nothing.
        case MessageKind::Wheel:
            // Each notch zooms as the command-bar buttons do.
            for (int i = 0; i < std::abs(message.wheelSteps); ++i) ZoomCommand(app, window, message.wheelSteps > 0);
            return 0;
        default: return DefWindowProc(window, message);
    }
}

WindowShape MainWindowShape(AppState& app) {
    WindowShape shape;
    shape.className = std::u16string(kWindowClassName);
    shape.title = std::u16string(kWindowTitle);
    // The procedure keeps a reference to the state, so the state must outlive the window; the
    // entry point holds it in a static variable for this.
    shape.proc = [&app](WindowHandle window, const Message& message) { return MainWindowProc(app, window, message); };
    shape.clientWidth = kHandheldClientWidth;
    shape.clientHeight = kHandheldClientHeight + kSoftKeyBarHeight;
    shape.toolTip = std::u16string(kMapToolTip);
    return shape;
}
