// The exit dialog 128, the about box 109 and the trail direction dialog 133
// in the real program, scripted and offscreen: what each button leaves
// behind in the storage folder, and the end the system asks for (SIGTERM).
#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cp949.h"
#include "gps/track_format.h"
#include "map/maker/map_writer.h"
#include "tests/e2e/process_rig.h"

namespace {

namespace fs = std::filesystem;

// This start time decides the names of the hike's files: 2009-03-12 21:35:07 becomes 200903122135,
// with the seconds dropped. kTrackName therefore holds only for scripts that begin with this line,
// as those from LoadMapScript do; change both together.
constexpr char kClock[] = "clock 2009-03-12 21:35:07\n";
constexpr char kTrackName[] = "Vorneka-200903122135.bxt";

// A grey 400 x 400 map, 0.0001 degree a pixel, shown at zoom 1 with its
// top-left at the window's: trail 1 runs along y = 100 from x = 40 to 200
// with its ends named, trail 2 down x = 200 below it.
std::string SaveTrailMap(const fs::path& dir) {
    MapFileContent c;
    // The two reference points are opposite corners: 400 pixels of 0.0001 degree make 0.04, so
    // longitude runs from 127.0 to 127.04 and latitude from 37.6 down to 37.56.
    c.ref1PixelX = 0, c.ref1PixelY = 0, c.ref1Lon = 127.0, c.ref1Lat = 37.6;
    c.ref2PixelX = 400, c.ref2PixelY = 400, c.ref2Lon = 127.04, c.ref2Lat = 37.56;
    const std::vector<std::uint8_t> bitmap = MakeBmp24(400, 400, [](std::int32_t, std::int32_t) { return 0xC0C0C0u; });
    c.bitmap = bitmap;
    // Takes pixels and turns them into degrees by the same scale as the reference points. Latitude
    // falls as y grows, hence the minus: (80, 100) becomes 127.008, 37.59.
    auto at = [](int x, int y, std::uint32_t trail, const char* utf8Name) {
        return MapTrailVertex{127.0 + x * 0.0001, 37.6 - y * 0.0001, trail, Cp949FromUtf8(utf8Name)};
    };
    // The change of trail number separates the two trails, so the corner at (200, 100) belongs to
    // trail 1 and trail 2 starts 40 pixels below it. The long-press test aims at the vertex (80,
    // 100); moving it means moving that press too.
    c.trail = {at(40, 100, 1, "들머리"), at(80, 100, 1, ""), at(120, 100, 1, ""), at(160, 100, 1, ""),
               at(200, 100, 1, "정상"),  at(200, 140, 2, ""), at(200, 180, 2, "샘터")};
    // The map lies in the folder that also receives the hike's files, which lets the delete test
    // show that it survives among them.
    const fs::path path = dir / "root" / "trails.bex";
    EXPECT_TRUE(SaveFileBytes(path.string(), WriteMapFile(c)));
    return path.string();
}

std::string LoadMapScript(const std::string& map) {
    // The file answer has to stand before the command that uses it, and the wait gives the map
    // time to load before the caller's own lines run.
    return std::string(kClock) + "resize 240 268\nanswer-file " + map + "\ncommand 40009\nwait 200\n";
}

bool Logged(const ProgramRun& run, const std::string& line) {
    // The newlines on both sides make this a whole-line match, so "dialog-close 128 1" is not
    // found inside a longer line. The one put before the output lets its very first line match as
    // well.
    return ("\n" + run.out).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

TEST(ExitE2E, BeforeAnyMapTheProgramEndsAtOnce) {
    const fs::path dir = FreshFolder("exit-at-once");
    // The script has no quit: the run ends by itself only if command 40007 ends the program
    // without asking.
    const ProgramRun run = RunProgram(dir, "command 40007\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Logged(run, "dialog-open 128")) << run.out;
    EXPECT_TRUE(fs::is_empty(dir / "root"));
}

TEST(ExitE2E, SaveEndsTheTrackFileWithItsEndLine) {
    const fs::path dir = FreshFolder("exit-save");
    const std::string map = SaveTrailMap(dir);
    const fs::path shot = dir / "dialog-128.png";
    const ProgramRun run =
        RunProgram(dir, LoadMapScript(map) + "command 40007\ncontrols\nscreenshot " + shot.string() + "\npress 1018\n");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Logged(run, "dialog-open 128")) << run.out;
    // Searching for the lines as one string checks their order and that nothing stands between
    // them, besides the ids and texts.
    EXPECT_NE(run.out.find("control 1018 button - 저장후 종료\ncontrol 2 button - 종료 취소\n"
                           "control 3 button - 삭제후 종료\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(Logged(run, "dialog-close 128 1")) << run.out;
    const std::string track = FileText(dir / "root" / kTrackName);
    EXPECT_TRUE(track.ends_with(kTrackEnd)) << track;
    const std::vector<std::string> lines = TextLines(track);
    // Guards the step back of three lines below, which would leave the vector if the file were
    // shorter.
    ASSERT_GE(lines.size(), 3u);
    // The end line is spelled out here because a check against kTrackEnd alone would follow any
    // change of that constant.
    EXPECT_EQ((std::vector<std::string>(lines.end() - 3, lines.end())),
              (std::vector<std::string>{"", "Vorneka Good-Bye 0000", ""}));
    // QImage is null when the file is missing or cannot be decoded, so this shows that a real
    // picture was written.
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

TEST(ExitE2E, DeleteAsksAndOnlyYesRemovesTheHikesFiles) {
    const fs::path dir = FreshFolder("exit-delete");
    const std::string map = SaveTrailMap(dir);
    // No: back to the map with the file kept; cancel: the same; then yes.
    const ProgramRun run = RunProgram(dir, LoadMapScript(map) +
                                               "answer no\ncommand 40007\npress 3\nwait 100\n"
                                               "command 40007\npress 2\nwait 100\n"
                                               "answer yes\ncommand 40007\npress 3\n");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Logged(run, "message 확인: 정말 삭제후 종료할까요?")) << run.out;
    EXPECT_TRUE(Logged(run, "answer no"));
    EXPECT_TRUE(Logged(run, "dialog-close 128 0"));
    EXPECT_TRUE(Logged(run, "dialog-close 128 1"));
    // The save test shows that the same map load leaves this file behind, so its absence here
    // comes from the delete.
    EXPECT_FALSE(fs::exists(dir / "root" / kTrackName));
    EXPECT_FALSE(fs::exists(dir / "root" / "Bex10A-200903122135.bxt"));
    EXPECT_FALSE(fs::exists(dir / "root" / "Bex10B-200903122135.bxt"));
    EXPECT_TRUE(fs::exists(map)) << "only the hike's files go";
}

TEST(AboutE2E, ShowsItsTextsFullScreenAndClosesOnOk) {
    const fs::path dir = FreshFolder("about");
    const fs::path shot = dir / "dialog-109.png";
    // Closing the about box leaves the program running, so unlike the exit scripts this one needs
    // its own quit.
    const ProgramRun run = RunProgram(dir, "command 40003\ncontrols\nscreenshot " + shot.string() + "\npress 1\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Logged(run, "dialog-close 109 1")) << run.out;
    EXPECT_NE(run.out.find("control -1 static - VornekaA  v1.63\n"
                           "control -1 static - 2007.7 ~ 2009.3\n"
                           "control -1 static - Safe and Joyful Climbing !!\n"
                           "control -1 static - share/doc/vorneka/README.md\n"
                           "control 1 button - 확인\n"),
              std::string::npos)
        << run.out;
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
}

// The press at (83, 102) is 3 pixels right of and 2 below the vertex at (80, 100). The buttons are
// listed, pictured and pressed while the pointer is still down, since the dialog comes during the
// hold and not on release.
TEST(TrailE2E, LongPressOffersTheTrailAndItsButtonsDecide) {
    const fs::path dir = FreshFolder("trail-direction");
    const std::string map = SaveTrailMap(dir);
    const fs::path shot = dir / "dialog-133.png";
    // A press 3 px off trail 1's unnamed vertex, held past a second; then
    // one off every trail, which shows nothing.
    const ProgramRun run = RunProgram(dir, LoadMapScript(map) + "down 83 102\nwait 1300\ncontrols\nscreenshot " +
                                               shot.string() + "\npress 3\nup 83 102\nwait 200\n"
                                               "down 20 20\nwait 1300\nup 20 20\nwait 100\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_TRUE(Logged(run, "dialog-open 133")) << run.out;
    EXPECT_NE(run.out.find("control 1026 button - 순뱡향으로 설정\ncontrol 2 button - 취소\n"
                           "control 3 button - 역방향으로 설정\ncontrol -1 static - 등산로를 설정(변경)할까요?\n"),
              std::string::npos)
        << run.out;
    // The last number is the dialog's result, not the button's id: button 3 gives 2 here.
    EXPECT_TRUE(Logged(run, "dialog-close 133 2")) << run.out;
    std::size_t opened = 0;
    // Stepping one past each match keeps find from returning the same one forever; the loop leaves
    // before the step once nothing is found.
    for (std::size_t at = 0; (at = run.out.find("dialog-open 133", at)) != std::string::npos; ++at) ++opened;
    EXPECT_EQ(opened, 1u) << "a press off every trail opens nothing";
    EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
}

// The system ends the program while a dialog is open: the dialog goes and
// the track file gets everything recorded and its end line.
TEST(ExitE2E, SigtermClosesTheDialogAndEndsTheTrackFile) {
    const fs::path dir = FreshFolder("sigterm");
    const std::string map = SaveTrailMap(dir);
    // Started without waiting, because the signal needs a living process. The 30 second wait
    // outlasts the 20 second poll below, so the script's quit cannot come before the signal.
    const pid_t pid = StartProgram(dir, LoadMapScript(map) + "command 40003\nwait 30000\nquit\n");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A signal sent before the box is open would not test its closing. If the deadline passes the
    // signal is sent anyway, and the check for "dialog-close 109 0" then fails.
    while (FileText(dir / "run.out").find("dialog-open 109") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const ProgramRun done = WaitProcess(pid, dir, "run", std::chrono::seconds(20));
    // By the usual convention a death by signal is reported as 128 plus its number, 143 for
    // SIGTERM.
    EXPECT_LT(done.status, 128) << "ended by itself, not by the signal";
    // 0 is the cancelled result; OK would have given 1.
    EXPECT_NE(done.out.find("dialog-close 109 0"), std::string::npos) << done.out;
    const std::string track = FileText(dir / "root" / kTrackName);
    EXPECT_TRUE(track.ends_with(kTrackEnd)) << track;
}

// From the keyboard: Escape cancels a dialog (exit, settings, the editor),
// Return presses the default button, also of a dialog opened on the
// registration thread; the exit dialog's Return is "저장후 종료".
TEST(DialogKeysE2E, EscapeCancelsAndReturnPressesTheDefaultButton) {
    const fs::path dir = FreshFolder("dialog-keys");
    const std::string map = SaveTrailMap(dir);
    // The exit dialog answered with Return must come last, as it ends the program.
    const ProgramRun run = RunProgram(dir, LoadMapScript(map) +
                                               "command 40007\nkey escape\n"
                                               "command 40011\nkey escape\n"
                                               "command 40048\nkey escape\n"
                                               "command 40003\nkey return\n"
                                               "command 40007\nkey return\n");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    // Port messages can turn up between the dialog lines and would break the unbroken sequence
    // searched for next.
    const std::string log = WithoutPortMessages(run.out);
    EXPECT_NE(log.find("dialog-open 128\ndialog-close 128 0\n"
                       "dialog-open 107\ndialog-close 107 0\n"
                       "dialog-open 108\ndialog-close 108 0\n"
                       "dialog-open 109\ndialog-close 109 1\n"
                       "dialog-open 128\ndialog-close 128 1\n"),
              std::string::npos)
        << log;
    // Deleting also closes dialog 128 with 1, so only the finished track file shows that Return
    // chose to save.
    EXPECT_TRUE(FileText(dir / "root" / kTrackName).ends_with(kTrackEnd));
}
