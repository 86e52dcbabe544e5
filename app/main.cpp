// The program's entry point: options, the single instance, the window.
//
//   vorneka [--program-folder DIR] [--root DIR] [--script FILE] [--scale N] [--help] [--version] [Qt options]
//
// Anything else is refused with status 2 and the usage text.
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
#include "core/cp949.h"
#include "core/platform/backend.h"
#include "core/platform/driver.h"

namespace {

constexpr char kUsage[] =
    "사용법: vorneka [선택사항] [Qt 선택사항]\n"
    "  --program-folder 폴더  설정, 명칭, 소리, 화면끄기 파일이 있는 폴더\n"
    "                         (기본: 실행 파일 옆, 쓸 수 없으면 ~/.local/share/vorneka)\n"
    "  --root 폴더            기기의 \"\\\"에 해당하는 저장 폴더 (기본: 홈 폴더)\n"
    "  --script 파일          스크립트로 창을 움직입니다 (-platform offscreen 과 함께 쓰면 화면 없이)\n"
    "  --scale N              창 배율 0.5 ~ 8 (기본: 화면에 들어가는 가장 큰 정수 배율, 최대 2)\n"
    "  --help                 이 도움말\n"
    "  --version              판 정보\n";

// Options Qt takes itself (QGuiApplication, QApplication, the xcb platform):
// they pass through untouched. The first group takes a value.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet", "title", "name",
    "visual"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

struct Options {
    std::optional<std::string> programFolder;
    std::optional<std::string> root;
    std::optional<std::string> script;
    std::optional<std::string> scale;
    bool help = false;
    bool version = false;
    std::string error;  // Korean, for standard error
};

// The Qt option `arg` names without its dashes and any "=value"; empty when
// it is not one. `takesValue` tells whether the next argument is its value.
std::string_view QtOption(std::string_view arg, bool& takesValue) {
    if (arg.size() < 2 || arg[0] != '-') return {};
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    const std::size_t equals = arg.find('=');
    const bool inline_value = equals != std::string_view::npos;
    const std::string_view name = arg.substr(0, equals);
    for (const std::string_view o : kQtOptionsWithValue) {
        if (name == o) {
            takesValue = !inline_value;
            return o;
        }
    }
    for (const std::string_view o : kQtFlags) {
        if (name == o && !inline_value) {
            takesValue = false;
            return o;
        }
    }
    return {};
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc && o.error.empty(); ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::optional<std::string>& slot) {
            if (i + 1 >= argc) {
                o.error = arg + " 다음에 값이 필요합니다";
                return;
            }
            slot = argv[++i];
        };
        bool takesValue = false;
        if (arg == "--program-folder") value(o.programFolder);
        else if (arg == "--root") value(o.root);
        else if (arg == "--script") value(o.script);
        else if (arg == "--scale") value(o.scale);
        else if (arg == "--help" || arg == "-h") o.help = true;
        else if (arg == "--version") o.version = true;
        else if (!QtOption(arg, takesValue).empty()) {
            if (takesValue && ++i >= argc) o.error = arg + " 다음에 값이 필요합니다";
        } else {
            o.error = "알 수 없는 선택사항입니다: " + arg;
        }
    }
    if (o.error.empty() && o.scale) {
        char* end = nullptr;
        const double s = std::strtod(o.scale->c_str(), &end);
        if (end == o.scale->c_str() || *end != '\0' || !(s >= 0.5 && s <= 8))
            o.error = "--scale 값은 0.5에서 8 사이의 수라야 합니다";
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
    if (!options.error.empty()) {
        std::cerr << "vorneka: " << options.error << "\n" << kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << Utf8FromUtf16(kWindowTitle) << "\n";
        return 0;
    }
    std::vector<ScriptAction> actions;
    if (options.script) {
        std::ifstream in(*options.script, std::ios::binary);
        if (!in) {
            std::cerr << "vorneka: 스크립트를 읽을 수 없습니다: " << *options.script << "\n";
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

    // Twice the size on a desktop unless told otherwise (--scale, the
    // environment, a headless run).
    GuiApplication app(argc, argv, options.scale);

    // The program's one state record; it outlives the window and its threads.
    static AppState state;
    if (options.programFolder) state.requestedFolder = std::filesystem::absolute(*options.programFolder);
    const ProgramFolderChoice folder =
        ChooseProgramFolder(ExecutablePath(), state.requestedFolder, Env("XDG_DATA_HOME"), Env("HOME"));
    // The entry point's -1 when another instance runs: it comes to the front.
    if (!ClaimSingleInstance(std::filesystem::weakly_canonical(folder.folder).string())) return 255;
    // A new per-user folder of an installed program gets the screen-off
    // program the installation ships.
    SeedScreenOffProgram(folder.folder, InstalledScreenOffProgram(ExecutablePath()));

    InstallQtBackend();
    if (options.root) SetStorageRoot(std::filesystem::absolute(*options.root).string());
    if (options.script) {
        std::lock_guard guard(ScriptedModeLock());
        ScriptedMode& mode = Scripted();
        mode.enabled = true;
        mode.log = [](const std::string& line) { std::cout << line << std::endl; };
    }

    if (CreateMainWindow(MainWindowShape(state)) == nullptr) return 0;
    // Until the window is there SIGTERM keeps its default and ends the
    // program at once: nothing is recorded yet, and no loop would answer.
    WatchEndOfSession();
    if (options.script) StartScript(std::move(actions), state);
    const int code = RunMessageLoop();
    return options.script ? ScriptStatus() : code;
}
