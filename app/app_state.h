// Everything program-wide, in one record: the hike, the settings, the
// names, the clock, the map screen with the stylus and measuring state, the
// live display, the recorder, the GPS link and the earlier-track flag. The
// program makes one in main and the window procedure is given it; tests
// make a fresh one each.
//
// Threads: everything here is written by the window thread; `hike`,
// `settings`, `recorder`, `link` and `live` document their own sharing;
// the reader thread reads only the published map transform of `map`;
// `linkPending` and `soundFileExists` are read by the reader and alarm
// threads.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialogs/name_editor.h"
#include "app/dialogs/naming.h"
#include "app/name_store.h"
#include "app/stylus.h"
#include "core/captions.h"
#include "core/platform/platform.h"
#include "core/records.h"
#include "core/settings.h"
#include "geo/elapsed_time.h"
#include "gps/gps_port.h"
#include "gps/live_display.h"
#include "gps/recording.h"
#include "screens/altitude_profile.h"
#include "screens/trail_progress.h"

struct AppState {
    Hike hike;
    SharedSettings settings;
    NameStore names;
    NamingState naming;           // the automatic-name counter of the naming dialog
    NameEditorState nameEditor;   // the editor's current entry, kept between its openings
    HikeClock clock;  // the shared clock reading and the given-time switch of elapsed times
    std::filesystem::path programFolder;                  // where the four data files live
    std::optional<std::filesystem::path> requestedFolder; // --program-folder, or the one chosen at the start
    std::vector<std::string> startNotices;                // told once the window is up (a folder moved or made)
    MapWindowState map;       // the map screen, the stylus and measuring
    LiveDisplay live;         // the reader thread's drawing into the window
    Recorder recorder;        // the track file and backups of this hike
    GpsLink link;             // the receiver port and its reader thread
    bool earlierTrackLoaded = false;           // 40008 sets it, 40047 clears it
    GraphicView trailGraphic;                  // the trail progress graphic's own view
    PastSegmentCursor profileCursor;           // the earlier track the profile's next tap draws
    std::atomic<bool> linkPending{true};       // the GPS link opens after the first paint
    std::atomic<bool> soundFileExists{true};   // "Vorneka.wav" was there at start
    WindowHandle mainWindow = nullptr;
};

// The data files beside the program.
constexpr char kScreenOffFileName[] = "ScreenOff.exe";
constexpr char kSoundFileName[] = "Vorneka.wav";
std::filesystem::path ProgramFile(const AppState& app, std::string_view name);

// The window identity a second start looks for.
inline constexpr std::u16string_view kWindowClassName = u"VornekaA";
inline constexpr std::u16string_view kWindowTitle = u"VornekaA v1.63";
