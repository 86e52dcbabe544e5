#include "app/main_window.h"

#include <cstdlib>
#include <filesystem>

#include "app/app_state.h"
#include "app/program_folder.h"
#include "app/window_handlers.h"
#include "core/cp949.h"
#include "gps/settings_file.h"
#include "resources/command_bar.h"
#include "resources/menu.h"

AppState& App() {
    static AppState state;
    return state;
}

std::filesystem::path ProgramFile(std::string_view name) { return App().programFolder / std::string(name); }

namespace {

constexpr int kLongPressTimer = 1;

bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// WM_CREATE, in its order. Returns -1 when the window destroyed itself.
std::intptr_t OnCreate(WindowHandle window) {
    AppState& app = App();
    app.mainWindow = window;

    CreateCommandBar(window, {CommandBarImages(), CommandBarPalette(), CommandBarButtons()});
    if (!CreateMenuBar(window, SoftKeyBar())) {
        DestroyWindow(window);
        return -1;
    }
    const Rect client = GetClientRect(window);
    SetClientSize(window, client.right, client.bottom - kMenuBarHeight);

    const ProgramFolderChoice folder =
        ChooseProgramFolder(ExecutablePath(), app.requestedFolder, Env("XDG_DATA_HOME"), Env("HOME"));
    app.programFolder = folder.folder;

    const std::filesystem::path names = ProgramFile(kNameFileName);
    if (FileExists(names)) ReadNameFile(app.names, names);

    const std::filesystem::path config = ProgramFile(kSettingsFileName);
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
        Settings settings = app.settings.Get();
        if (LoadSettings(config, settings) == SettingsLoad::kFolderRefused) {
            MessageBox(window, kFolderRefusedMessage, kCaptionNotice);
        }
        app.settings.Set(settings);
    }

    if (!FileExists(ProgramFile(kScreenOffFileName))) SetCommandButtonState(kCmdScreenOff, kButtonIndeterminate);
    if (!FileExists(ProgramFile(kSoundFileName))) app.soundFileExists = false;

    CaptureHikeStart(GetLocalTime(), app.clock, app.hike.start);
    CreateStores(app.hike.stores, app.settings.Get().trailsIncluded != 0);
    return 0;
}

// WM_DESTROY, in its order.
void OnDestroy(WindowHandle window) {
    AppState& app = App();
    DestroyCommandBar(window);
    NotifyIconDelete(window);
    ReleaseMapPicture();
    CloseGpsLink();
    ReleaseStores(app.hike.stores);
    for (TargetSlot& slot : app.hike.targets.slots) {
        slot.lon = 0;
        slot.lat = 0;
        slot.active = 0;
    }
    app.hike.targets.armedTrailCount = 0;
    app.mainWindow = nullptr;
    PostQuitMessage(0);
}

void OnPaint(WindowHandle window) {
    PaintMainWindow(window);
    // The link opens once, after the map was first drawn; a failed attempt
    // is not repeated on later paints.
    if (App().linkPending.exchange(false)) OpenGpsLink(window);
}

std::intptr_t OnCommand(WindowHandle window, const Message& message) {
    switch (message.command) {
        case kCmdAbout: ShowAboutDialog(window); return 0;
        case kCmdExit: ExitProgram(window); return 0;
        case kCmdReadPastTrack: ReadPastTrackCommand(window); return 0;
        case kCmdLoadMap: LoadMapCommand(window); return 0;
        case kCmdSettings: SettingsCommand(window); return 0;
        case kCmdRegisterPoint: StartPointRegistration(window); return 0;
        case kCmdReferencePoint1: ChangeReferencePoint(window, 1); return 0;
        case kCmdReferencePoint2: ChangeReferencePoint(window, 2); return 0;
        case kCmdSummary: SummaryCommand(window); return 0;
        case kCmdAltitudeProfile: AltitudeProfileCommand(window); return 0;
        case kCmdTrailProgress: TrailProgressCommand(window); return 0;
        case kCmdMeasure: MeasureCommand(window); return 0;
        case kCmdRemovePastTrack: RemovePastTrackCommand(window); return 0;
        case kCmdEditNames: EditNamesCommand(window); return 0;
        case kCmdZoomIn: ZoomCommand(window, true); return 0;
        case kCmdZoomOut: ZoomCommand(window, false); return 0;
        case kCmdScreenOff: ScreenOffCommand(window); return 0;
        case kCmdTarget: TargetCommand(window); return 0;
        case kCmdPointList: PointListCommand(window); return 0;
        default: return DefWindowProc(window, message);
    }
}

}  // namespace

std::intptr_t MainWindowProc(WindowHandle window, const Message& message) {
    switch (message.kind) {
        case MessageKind::Create: return OnCreate(window);
        case MessageKind::Destroy: OnDestroy(window); return 0;
        case MessageKind::Size:
            if (message.sizeKind == SizeKind::Minimized) NotifyIconAdd(window);
            return 0;
        case MessageKind::Activate:
        case MessageKind::SettingChange: return 0;
        case MessageKind::NotifyIcon:
            SetForegroundWindow(window);
            NotifyIconDelete(window);
            return 0;
        case MessageKind::Command: return OnCommand(window, message);
        case MessageKind::Timer:
            if (message.timerId == kLongPressTimer) OnLongPressTimer(window);
            return 0;
        case MessageKind::StylusDown: OnStylusDown(window, message.x, message.y); return 0;
        case MessageKind::StylusMove: OnStylusMove(window, message.x, message.y); return 0;
        case MessageKind::StylusUp: OnStylusUp(window, message.x, message.y); return 0;
        case MessageKind::KeyDown: OnKeyDown(window, message.key); return 0;
        case MessageKind::Paint: OnPaint(window); return 0;
        default: return DefWindowProc(window, message);
    }
}

WindowSpec MainWindowSpec() {
    WindowSpec shape;
    shape.className = std::u16string(kWindowClassName);
    shape.title = std::u16string(kWindowTitle);
    shape.proc = MainWindowProc;
    shape.clientWidth = 240;
    shape.clientHeight = 268 + kMenuBarHeight;
    return shape;
}

int RunMainWindow() {
    if (CreateMainWindow(MainWindowSpec()) == nullptr) return 0;
    return RunMessageLoop();
}
