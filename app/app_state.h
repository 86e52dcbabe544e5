// The program-wide state of the main window and its handlers.
//
// Threads: everything here is written by the window thread; `hike` and
// `settings` document their own sharing; `linkPending` and
// `soundFileExists` are read by the reader and alarm threads.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "app/name_store.h"
#include "core/platform/platform.h"
#include "core/records.h"
#include "geo/elapsed_time.h"
#include "gps/settings.h"

struct AppState {
    Hike hike;
    SharedSettings settings;
    NameStore names;
    HikeClock clock;  // the shared clock reading and the given-time switch of elapsed times
    std::filesystem::path programFolder;                  // where the four data files live
    std::optional<std::filesystem::path> requestedFolder; // --program-folder, if given
    std::atomic<bool> linkPending{true};       // the GPS link opens after the first paint
    std::atomic<bool> soundFileExists{true};   // "Vorneka.wav" was there at start
    WindowHandle mainWindow = nullptr;
};

AppState& App();

// The data files beside the program.
constexpr char kScreenOffFileName[] = "ScreenOff.exe";
constexpr char kSoundFileName[] = "Vorneka.wav";
std::filesystem::path ProgramFile(std::string_view name);

// The window identity a second start looks for.
inline constexpr std::u16string_view kWindowClassName = u"VornekaA";
inline constexpr std::u16string_view kWindowTitle = u"VornekaA v1.63";
