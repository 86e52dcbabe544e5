/*
 * Runs the settings dialog without a screen. RecordingBackend calls a driver function once the
 * dialog is open; the driver reads and sets controls by number and presses OK or Cancel, and
 * SettingsDialog then returns 1 or 0. The tests compare what is left behind: the bytes of the
 * settings file, the shared settings in memory, the number of times the port was reopened and the
 * recorded events.
 */
#include "app/dialogs/settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/platform/recording_backend.h"
#include "gps/settings_file.h"

namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program folder, a storage root and the dialog's context over them.
struct Rig {
    std::filesystem::path dir;
    RecordingBackend backend;
    SharedSettings settings;
    // Points at settings above, and its reopenPort function holds this, so a Rig must stay where
    // it was built and not be copied or moved.
    SettingsDialogContext context;
    int reopened = 0;

    explicit Rig(const std::string& line) {
        // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/vorneka-settingsdlg-XXXXXX";
        dir = ::mkdtemp(pattern);
        std::filesystem::create_directories(dir / "program");
        // With the root itself, this folder and the next make the three entries of list 1005, of
        // which index 2 is 산행.
        std::filesystem::create_directories(dir / "root" / "Storage Card");
        std::filesystem::create_directories(dir / "root" / "산행");
        context.settings = &settings;
        context.configFile = dir / "program" / kSettingsFileName;
        context.programFolder = dir / "program";
        context.storageRoot = dir / "root";
        context.reopenPort = [this] { ++reopened; };
        // A fixed answer keeps the result independent of whether gpsd runs on the test machine.
        context.gpsdListening = [] { return false; };
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a dialog reads it.
        std::ofstream(context.configFile, std::ios::binary) << line;
    }
    ~Rig() { std::filesystem::remove_all(dir); }

    // Runs the dialog; `work` acts on it after InitDialog, then `button` is pressed.
    int Run(const std::function<void(WindowHandle)>& work, int button) {
        // The function refers to Run's own parameters, so it is good only until Run returns.
        backend.SetDialogDriver([&](WindowHandle dialog, int) {
            if (work) work(dialog);
            backend.SendDialogCommand(dialog, button);
        });
        return SettingsDialog(nullptr, context);
    }
};

std::u16string Selected(WindowHandle dialog, int id) { return ComboGetText(dialog, id, ComboGetCurSel(dialog, id)); }

}  // namespace

TEST(SettingsDialog, ShowsTheFileAndCancelKeepsItsValues) {
    Rig rig("COM3:,9600,0,1,0,1,0,7,2,storage card,E");
    Settings inMemory;  // the measuring mode had switched re-centring off
    inMemory.autoMove = 0;
    rig.settings.Set(inMemory);
    rig.backend.SetDialogDriver([&](WindowHandle dialog, int) {
        EXPECT_EQ(ComboGetCount(dialog, 1003), 10);
        EXPECT_EQ(ComboGetText(dialog, 1003, 9).substr(0, 6), u"GPSD:\t");
        EXPECT_EQ(Selected(dialog, 1003).substr(0, 6), u"COM3:\t");
        EXPECT_EQ(Selected(dialog, 1004), u"9600");
        EXPECT_FALSE(IsDlgButtonChecked(dialog, 3017));
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 3018));
        EXPECT_FALSE(IsDlgButtonChecked(dialog, 3022));
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 3021));
        EXPECT_FALSE(IsDlgButtonChecked(dialog, 3023));
        EXPECT_EQ(Selected(dialog, 3019), u"5");  // 7 shows 5
        EXPECT_EQ(Selected(dialog, 3020), u"3");  // 2 shows 3
        EXPECT_EQ(ComboGetCount(dialog, 1005), 3);
        EXPECT_EQ(Selected(dialog, 1005), u"Storage Card");  // letter case ignored
        rig.backend.SendDialogCommand(dialog, kIdCancel);
    });
    EXPECT_EQ(SettingsDialog(nullptr, rig.context), 0);
    const Settings s = rig.settings.Get();
    EXPECT_EQ(std::u16string(s.portName), u"COM3:");
    EXPECT_EQ(s.autoMove, 0);
    // Opening the dialog has read the file into the shared settings, and the 5 and 3 shown in the
    // lists must not reach them on Cancel.
    EXPECT_EQ(s.trackInterval, 7);  // the file's value stays in force until OK
    EXPECT_EQ(rig.reopened, 0);
    EXPECT_EQ(Slurp(rig.context.configFile), "COM3:,9600,0,1,0,1,0,7,2,storage card,E");
    EXPECT_EQ(rig.backend.Events(), (std::vector<std::string>{"dialog-open 107", "dialog-close 107 0"}));
}

TEST(SettingsDialog, OkWritesTheLineAndReopensThePortOnlyWhenPortOrSpeedChanged) {
    // Legend: file line, what the user changes, line written, reopened.
    struct Case {
        const char* line;
        std::function<void(WindowHandle)> change;
        const char* written;
        int reopened;
    };
    // The fourth case changes nothing by hand, yet 7,2 becomes 5,3: OK writes what the lists show,
    // and those have no 7 or 2.
    const Case cases[] = {
        {"COM1:,4800,1,0,1,1,1,5,1,\\,E", nullptr, "COM1:,4800,1,0,1,1,1,5,1,\\,E", 0},
        {"COM1:,4800,1,0,1,1,1,5,1,\\,E", [](WindowHandle d) { ComboSetCurSel(d, 1004, 2); },
         "COM1:,19200,1,0,1,1,1,5,1,\\,E", 1},
        {"COM1:,4800,1,0,1,1,1,5,1,\\,E", [](WindowHandle d) { ComboSetCurSel(d, 1003, 9); },
         "GPSD:,4800,1,0,1,1,1,5,1,\\,E", 1},
        {"COM1:,4800,1,0,1,1,1,7,2,\\,E", nullptr, "COM1:,4800,1,0,1,1,1,5,3,\\,E", 0},
        {"COM1:,4800,1,0,1,1,1,5,1,\\,E",
         [](WindowHandle d) {
             // All five boxes are turned over from the file's 1,0,1,1,1, which gives 0,1,0,0,0. In
             // the lists after them index 8 stands for 60, index 0 for 1 and index 2 for 산행.
             CheckDlgButton(d, 3017, false);
             CheckDlgButton(d, 3018, true);
             CheckDlgButton(d, 3022, false);
             CheckDlgButton(d, 3021, false);
             CheckDlgButton(d, 3023, false);
             ComboSetCurSel(d, 3019, 8);
             ComboSetCurSel(d, 3020, 0);
             ComboSetCurSel(d, 1005, 2);
         },
         "COM1:,4800,0,1,0,0,0,60,1,\xBB\xEA\xC7\xE0,E", 0},  // 산행 in the 8-bit code page
        // A port the list has not got shows COM2: and speed 9600; both count as changed.
        {"ttyUSB0,115200,1,0,1,1,1,5,1,\\,E", nullptr, "COM2:,9600,1,0,1,1,1,5,1,\\,E", 1},
    };
    for (const Case& c : cases) {
        Rig rig(c.line);
        EXPECT_EQ(rig.Run(c.change, kIdOk), 1) << c.line;
        EXPECT_EQ(Slurp(rig.context.configFile), c.written) << c.line;
        EXPECT_EQ(rig.reopened, c.reopened) << c.line;
        EXPECT_EQ(SettingsLine(rig.settings.Get()), c.written) << c.line;  // in force at once
    }
}

TEST(SettingsDialog, AVanishedFolderIsToldAndOkWithoutAFolderTakesTheRoot) {
    Rig rig("COM1:,4800,1,0,1,1,1,5,1,Gone,E");
    rig.backend.SetDialogDriver([&](WindowHandle dialog, int) {
        EXPECT_EQ(ComboGetCurSel(dialog, 1005), -1);
        rig.backend.SendDialogCommand(dialog, kIdOk);
    });
    EXPECT_EQ(SettingsDialog(nullptr, rig.context), 1);
    EXPECT_EQ(Slurp(rig.context.configFile), "COM1:,4800,1,0,1,1,1,5,1,\\,E");
    EXPECT_EQ(std::u16string(rig.settings.Get().storageFolder), u"\\");
    // The order matters: the missing folder is told while the dialog opens, before the driver
    // runs, and the fall back to the root only after OK is pressed.
    const std::vector<std::string> expected{
        "dialog-open 107",
        "message 확인: 저장장소 폴더 \"Gone\"가 없습니다.\n그대로 두면 궤적을 저장할 수 없으니 저장장소를 다시 "
        "고르십시오.",
        "answer ok",
        "message 확인: 저장장소를 고르지 않아 루트(\\)에 저장합니다.",
        "answer ok",
        "dialog-close 107 1",
    };
    EXPECT_EQ(rig.backend.Events(), expected);
}

TEST(SettingsDialog, ASettingsFileThatCannotBeWrittenIsToldAndNothingChanges) {
    Rig rig("COM1:,4800,1,0,1,1,1,5,1,\\,E");
    // The file's folder goes after the dialog read it: the write must fail.
    int oks = 0;
    rig.backend.SetDialogDriver([&](WindowHandle dialog, int) {
        std::filesystem::remove_all(rig.dir / "program");
        ComboSetCurSel(dialog, 1004, 3);
        rig.backend.SendDialogCommand(dialog, kIdOk);
        // Reached because SendDialogCommand comes back after the failed OK; the count shows that
        // the lines after it did run, and once only.
        ++oks;
        EXPECT_EQ(Selected(dialog, 1004), u"38400");  // still open, the choice kept
        rig.backend.SendDialogCommand(dialog, kIdCancel);
    });
    EXPECT_EQ(SettingsDialog(nullptr, rig.context), 0);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(rig.settings.Get().baudRate, 4800);
    EXPECT_EQ(rig.reopened, 0);
    const std::vector<std::string> events = rig.backend.Events();
    // Opening, message, its answer and closing. ASSERT rather than EXPECT, since the checks below
    // index into the list.
    ASSERT_EQ(events.size(), 4u);
    // rfind with start 0 finds only a match at the beginning, so this compares the start of the
    // message and leaves what follows the line break open.
    EXPECT_EQ(events[1].rfind("message 에러: 환경설정 파일을 저장할 수 없습니다. 지금의 설정을 그대로 씁니다.\n", 0), 0u)
        << events[1];
    EXPECT_EQ(events[3], "dialog-close 107 0");
}
