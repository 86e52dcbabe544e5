// The program's entry point: options, the single instance, the window.
//
//   vorneka [--program-folder DIR] [--root DIR] [--script FILE] [--scale N] [--help] [--version] [Qt options]
//
// Anything else is refused with status 2.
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
#include "core/platform/command_line.h"
#include "core/platform/driver.h"

namespace {

// Options Qt takes itself (QGuiApplication, QApplication, the xcb platform):
// accepted here and left in argv for Qt.
std::vector<OptionRow> QtOptions() {
    std::vector<OptionRow> options;
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "geometry",
                             "style", "stylesheet", "title", "name", "visual"})
        options.push_back({{name}, "VALUE", "", true});
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"})
        options.push_back({{name}, "", "", true});
    return options;
}

ProgramUsage Usage() {
    ProgramUsage usage;
    usage.name = "vorneka";
    usage.version = Utf8FromUtf16(kWindowTitle);
    usage.head = "사용법: vorneka [옵션] [Qt 옵션]\n";
    usage.options = {
        {{"program-folder"}, "폴더", "설정, 명칭, 소리, 화면끄기 파일이 있는 폴더\n"
                                     "(기본: ~/.config/vorneka, 빌드 폴더나 portable 파일이 있는 폴더에서는\n"
                                     "실행 파일 옆)"},
        {{"root"}, "폴더", "기기의 \"\\\"에 해당하는 저장 폴더\n(기본: 문서 폴더의 Vorneka, 처음 시작할 때 만듭니다)"},
        {{"script"}, "파일", "스크립트로 창을 움직입니다 (-platform offscreen 과 함께 쓰면 화면 없이)"},
        {{"scale"}, "N", "창 배율 0.5 ~ 8 (기본: 화면에 들어가는 가장 큰 정수 배율, 최대 2)"},
    };
    for (OptionRow& o : QtOptions()) usage.options.push_back(std::move(o));
    usage.singleDashLongOptions = true;  // as Qt's own: -platform offscreen
    return usage;
}

}  // namespace

int main(int argc, char** argv) {
    const ProgramUsage usage = Usage();
    ParsedCommandLine given;
    if (const auto status = ExitStatusOfCommandLine(usage, argc, argv, given)) return *status;
    if (!given.Arguments().empty()) return RefuseUsage(usage, "알 수 없는 인자입니다: " + given.Arguments().front());
    const struct {
        std::optional<std::string> programFolder, root, script, scale;
    } options{given.Value("program-folder"), given.Value("root"), given.Value("script"), given.Value("scale")};
    if (options.scale) {
        char* end = nullptr;
        const double s = std::strtod(options.scale->c_str(), &end);
        if (end == options.scale->c_str() || *end != '\0' || !(s >= 0.5 && s <= 8))
            return RefuseUsage(usage, "--scale 값은 0.5에서 8 사이의 수라야 합니다");
    }
    std::vector<ScriptAction> actions;
    if (options.script) {
        std::ifstream in(*options.script, std::ios::binary);
        if (!in) {
            std::cerr << "vorneka: 스크립트를 읽을 수 없습니다: " << *options.script << "\n";
            return kUsageStatus;
        }
        std::stringstream text;
        text << in.rdbuf();
        ScriptParse parse = ParseScript(text.str());
        if (!parse.error.empty()) {
            std::cerr << "vorneka: " << *options.script << " " << parse.error << "\n";
            return kUsageStatus;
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
        ChooseProgramFolder(ExecutablePath(), state.requestedFolder, ProcessFolderEnvironment());
    // The window uses the folder chosen (and perhaps moved into) here.
    if (folder.writable) state.requestedFolder = folder.folder;
    if (!folder.movedFrom.empty()) {
        state.startNotices.push_back("이전 판의 프로그램 폴더를 옮겼습니다.\n" + folder.movedFrom.string() + "\n→ " +
                                     folder.folder.string());
    }
    // The entry point's -1 when another instance runs: it comes to the front.
    if (!ClaimSingleInstance(std::filesystem::weakly_canonical(folder.folder).string())) return 255;
    // A new per-user folder of an installed program gets the screen-off
    // program the installation ships.
    if (folder.writable) SeedScreenOffProgram(folder.folder, InstalledScreenOffProgram(ExecutablePath()));

    InstallQtBackend();
    if (options.root) {
        SetStorageRoot(std::filesystem::absolute(*options.root).string());
    } else {
        const StorageRootChoice root = ChooseStorageRoot(DocumentsFolder(), std::getenv("HOME") ? std::getenv("HOME") : "");
        SetStorageRoot(root.folder.string());
        if (root.made) state.startNotices.push_back("산행 기록을 둘 저장 폴더를 만들었습니다.\n" + root.folder.string());
    }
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
