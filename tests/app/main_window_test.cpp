/*
 * Drives the main window through a recording backend, from creation by CreateMainWindow to the
 * quit that ends the message loop. AppState is the shared state: a test fills in the requested
 * folder and flags first, because creation reads and writes files in that folder, then looks in
 * the same object for names, settings, hike stores and flags. Messages go in through SendMessage,
 * and the backend tells what became of the bars, the icon and the events. A window that was
 * created is closed again by a Close message.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/app_state.h"
#include "core/platform/recording_backend.h"
#include "tests/support/files.h"

namespace {

// The whole recorded line must match; a line that merely contains the text does not count.
bool Contains(const std::vector<std::string>& events, const std::string& line) {
    return std::find(events.begin(), events.end(), line) != events.end();
}

}  // namespace

TEST(MainWindow, CreationPaintMinimiseAndTeardownInOrder) {
    RecordingBackend backend;
    AppState app;
    const auto folder = FreshBuildFolder("main-window");
    // Written as raw bytes so that the test file's own encoding plays no part. Entry 0 must come
    // back as two UTF-16 units, which shows that creation reads and converts the names.
    std::ofstream(folder / "VornekaApost.txt") << "\xC1\xA4\xBB\xF3\n";  // "정상" in CP949
    app.requestedFolder = folder;
    app.linkPending = true;
    LocalTime start;
    start.year = 2008;
    start.month = 6;
    start.day = 21;
    start.hour = 5;
    start.minute = 16;
    // The clock has to stand still before the window is created, because the hike start is taken
    // from it: the checks below expect exactly 5:16.
    FreezeLocalClock(start);

    WindowHandle window = CreateMainWindow(MainWindowShape(app));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(backend.CommandBarCreated());
    EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 240, 268})) << "shortened by the soft-key bar";
    // No settings file was put into the folder, so this line can only be the defaults, written
    // during creation.
    EXPECT_EQ(FileText(folder / "VornekaA.cfg"), "COM1:,4800,1,0,1,1,1,5,1,\\,E");
    EXPECT_EQ(GetCommandButtonState(40130), kButtonIndeterminate) << "no ScreenOff.exe";
    EXPECT_EQ(GetCommandButtonState(40135), kButtonEnabled);
    EXPECT_FALSE(app.soundFileExists);
    EXPECT_EQ(NameEntry(app.names, 0), u"정상");
    EXPECT_EQ(app.hike.start.hour, 5);
    EXPECT_EQ(app.hike.start.minute, 16);
    EXPECT_TRUE(app.hike.stores.trackPoints.created);
    EXPECT_TRUE(app.hike.stores.trailPoints.created) << "trails are included by default";

    // The link opens after the first paint only.
    InvalidateRect(window, true);
    backend.PaintPending();
    EXPECT_FALSE(app.linkPending);

    // Minimised: the icon; using it brings the window back and removes it.
    Message minimised = SimpleMessage(MessageKind::Size);
    minimised.sizeKind = SizeKind::Minimized;
    SendMessage(window, minimised);
    EXPECT_TRUE(backend.NotifyIconShown());
    SendMessage(window, SimpleMessage(MessageKind::NotifyIcon));
    EXPECT_FALSE(backend.NotifyIconShown());
    EXPECT_TRUE(Contains(backend.Events(), "foreground main"));

    // Unknown commands go to the default handling, which does nothing.
    EXPECT_EQ(SendMessage(window, CommandMessage(49999)), 0);
    EXPECT_EQ(MainWindow(), window);

    // Closing as the system does destroys the window and ends the loop.
    SendMessage(window, SimpleMessage(MessageKind::Close));
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_FALSE(backend.CommandBarCreated());
    // The stores must be given up by the close itself, as app is still alive here and its
    // destructor has not run.
    EXPECT_FALSE(app.hike.stores.trackPoints.created);
    EXPECT_TRUE(backend.QuitPosted());
    // The close has already posted the quit, so the loop finds it and returns 0 instead of waiting
    // for messages.
    EXPECT_EQ(RunMessageLoop(), 0);
    ResetLocalClock();
}

TEST(MainWindow, ASecondStartReadsTheFileAndFindsTheDataFiles) {
    RecordingBackend backend;
    AppState app;
    const auto folder = FreshBuildFolder("main-window-second");
    std::ofstream(folder / "VornekaA.cfg") << "COM3:,9600,0,1,0,0,1,10,3,\\,E";
    std::ofstream(folder / "ScreenOff.exe") << "";
    std::ofstream(folder / "Vorneka.wav") << "";
    app.requestedFolder = folder;
    // The flag goes in as true and must survive creation, because Vorneka.wav is in the folder.
    app.soundFileExists = true;
    WindowHandle window = CreateMainWindow(MainWindowShape(app));
    ASSERT_NE(window, nullptr);
    const Settings s = app.settings.Get();
    EXPECT_EQ(std::u16string(s.portName), u"COM3:");
    EXPECT_EQ(s.baudRate, 9600);
    // The interval is the eighth field of the line, 10 here against 5 in the default line, so a
    // fallback to the defaults would be noticed.
    EXPECT_EQ(s.trackInterval, 10);
    EXPECT_FALSE(app.hike.stores.trailPoints.created) << "trails are not included";
    EXPECT_EQ(GetCommandButtonState(40130), kButtonEnabled);
    EXPECT_TRUE(app.soundFileExists);
    EXPECT_EQ(FileText(folder / "VornekaA.cfg"), "COM3:,9600,0,1,0,0,1,10,3,\\,E") << "not rewritten";
    SendMessage(window, SimpleMessage(MessageKind::Close));
}

// The twelve buttons of the command bar and the soft keys with menu 102,
// as the user sees them, left to right and top to bottom.
TEST(MainWindow, CommandBarAndSoftKeyMenu) {
    RecordingBackend backend;
    AppState app;
    app.requestedFolder = FreshBuildFolder("main-window-bars");
    WindowHandle window = CreateMainWindow(MainWindowShape(app));
    ASSERT_NE(window, nullptr);
    // The twelve entries include three separators. Image numbers run from 0 to 8 over the nine
    // buttons alone, so a separator uses up no image.
    const std::vector<std::string> bar = {
        "40100 button image 0", "40110 button image 1", "separator 5", "40130 button image 2", "separator 5",
        "40135 check image 3",  "separator 10",         "40036 button image 4", "40140 button image 5",
        "40038 button image 6", "40040 button image 7", "40042 check image 8",
    };
    EXPECT_EQ(backend.CommandBarLines(), bar);
    // Indentation shows the depth: two spaces for an entry of the left soft key's menu, four for
    // one inside the submenu marked with ">". The right soft key has a command of its own and no
    // menu.
    const std::vector<std::string> menu = {
        "left [  메뉴  ]",
        "  저장종료 40007",
        "  -",
        "  환경설정 40011",
        "  명칭창고 변경 40048",
        "  기준점변경 >",
        "    제1기준점 40016",
        "    제2기준점 40017",
        "  -",
        "  기존궤적제거 40047",
        "  기존궤적읽기 40008",
        "  -",
        "  지도읽어오기 40009",
        "  -",
        "  Vorneka는... 40003",
        "right [지점등록] 40012",
    };
    EXPECT_EQ(backend.MenuBarLines(), menu);
    SendMessage(window, SimpleMessage(MessageKind::Close));
}

TEST(MainWindow, WithoutAMenuBarTheWindowDestroysItself) {
    RecordingBackend backend;
    AppState app;
    // The failure must be set before creation, since the menu bar is made during it. The caller
    // then gets a null handle, yet a quit is still posted.
    backend.SetMenuBarFails(true);
    app.requestedFolder = FreshBuildFolder("main-window-nomenu");
    EXPECT_EQ(CreateMainWindow(MainWindowShape(app)), nullptr);
    EXPECT_FALSE(std::filesystem::exists(*app.requestedFolder / "VornekaA.cfg")) << "stopped before the files";
    EXPECT_TRUE(backend.QuitPosted());
}
