// The program's entry point: options, the single instance, the window.
//
//   vorneka [--program-folder DIR] [--root DIR] [--script FILE] [--scale N] [Qt options]
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/program_folder.h"
#include "app/script.h"
#include "app/script_runner.h"
#include "core/platform/backend.h"
#include "core/platform/driver.h"

namespace {

struct Options {
    std::optional<std::string> programFolder;
    std::optional<std::string> root;
    std::optional<std::string> script;
    std::optional<std::string> scale;
    bool help = false;
    std::string error;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::optional<std::string>& slot) {
            if (i + 1 >= argc) {
                o.error = arg + " needs a value";
                return;
            }
            slot = argv[++i];
        };
        if (arg == "--program-folder") value(o.programFolder);
        else if (arg == "--root") value(o.root);
        else if (arg == "--script") value(o.script);
        else if (arg == "--scale") value(o.scale);
        else if (arg == "--help" || arg == "-h") o.help = true;
    }
    if (o.scale) {
        char* end = nullptr;
        const double s = std::strtod(o.scale->c_str(), &end);
        if (end == o.scale->c_str() || *end != '\0' || !(s >= 0.5 && s <= 8)) o.error = "--scale needs a number from 0.5 to 8";
    }
    return o;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (options.help) {
        std::cout << "usage: vorneka [--program-folder DIR] [--root DIR] [--script FILE] [--scale N] [-platform offscreen]\n";
        return 0;
    }
    if (!options.error.empty()) {
        std::cerr << "vorneka: " << options.error << "\n";
        return 2;
    }
    // Twice the size on a desktop unless told otherwise (--scale, the
    // environment, a headless run).
    GuiApplication app(argc, argv, options.scale);

    std::vector<ScriptAction> actions;
    if (options.script) {
        std::ifstream in(*options.script, std::ios::binary);
        if (!in) {
            std::cerr << "vorneka: cannot read the script " << *options.script << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        ScriptParse parse = ParseScript(text.str());
        if (!parse.error.empty()) {
            std::cerr << "vorneka: " << *options.script << " " << parse.error << "\n";
            return 2;
        }
        actions = std::move(parse.actions);
    }

    // The program's one state record; it outlives the window and its threads.
    static AppState state;
    if (options.programFolder) state.requestedFolder = std::filesystem::absolute(*options.programFolder);
    const ProgramFolderChoice folder =
        ChooseProgramFolder(ExecutablePath(), state.requestedFolder, Env("XDG_DATA_HOME"), Env("HOME"));
    // The entry point's -1 when another instance runs: it comes to the front.
    if (!ClaimSingleInstance(std::filesystem::weakly_canonical(folder.folder).string())) return 255;

    InstallQtBackend();
    WatchEndOfSession();
    if (options.root) SetStorageRoot(std::filesystem::absolute(*options.root).string());
    if (options.script) {
        std::lock_guard guard(ScriptedModeLock());
        ScriptedMode& mode = Scripted();
        mode.enabled = true;
        mode.log = [](const std::string& line) { std::cout << line << std::endl; };
    }

    if (CreateMainWindow(MainWindowShape(state)) == nullptr) return 0;
    if (options.script) StartScript(std::move(actions), state);
    const int code = RunMessageLoop();
    return options.script ? ScriptStatus() : code;
}
