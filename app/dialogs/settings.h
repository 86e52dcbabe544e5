// The settings dialog (107, "환경 설정", command 40011): port and speed, five
// switches, the two point intervals and the storage folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "core/platform/platform.h"
#include "core/settings.h"

// What the dialog works on; the program passes its own, tests their own.
struct SettingsDialogContext {
    SharedSettings* settings = nullptr;       // the settings in force
    std::filesystem::path configFile;         // "VornekaA.cfg" in the program folder
    std::filesystem::path programFolder;      // where "COMn:" links are looked for
    std::filesystem::path storageRoot;        // the device's "\"
    WindowHandle mainWindow = nullptr;        // invalidated after OK
    std::function<void()> reopenPort;         // close, 1000 ms, open
    std::function<bool()> gpsdListening;      // asked once per opening for the "GPSD:" entry
    // Filled as the dialog opens: the port and speed of the file, for the
    // change test on OK.
    std::u16string openedPortName;
    int openedBaudRate = 0;
};

// Runs the dialog modally over `owner`: it shows the values of the file,
// and OK writes the file first, then puts the values in force and reopens
// the port when the port or the speed changed. 1 after OK, 0 after Cancel.
int SettingsDialog(WindowHandle owner, SettingsDialogContext& context);

struct AppState;
// The program's own settings, files and link, with `window` as the owner.
SettingsDialogContext ProgramSettingsContext(AppState& app, WindowHandle window);
