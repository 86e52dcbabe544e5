/*
 * Runs the exit and about commands against a recording backend and a real scratch folder.
 * ExitScene joins the window, the recorder and a dialog driver that presses the button a test has
 * chosen; message box answers are queued before the command runs. The tests then judge the outcome
 * by the backend's event log, by whether the main window still exists, and by the files left on
 * disk.
 */
#include <sys/stat.h>

#include "app/dialogs/exit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/dialogs/dialogs.h"
#include "core/platform/recording_backend.h"
#include "core/text.h"
#include "gps/track_format.h"
#include "tests/support/faulty_card.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// The program's state recording into a scratch storage root.
struct HikeRig {
    fs::path root;
    AppState app;
    // Refers into app, so it must stay declared after it.
    Recorder& recorder = app.recorder;

    HikeRig() {
        // mkdtemp replaces the X's in place, which is why the pattern is a modifiable string.
        std::string pattern = (fs::temp_directory_path() / "vorneka-exit-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        CreateStores(app.hike.stores, true);
        // The tests count on one track line for each recorded fix.
        app.settings.Update([](Settings& s) { s.trackInterval = 1; });
        recorder.storageRoot = root.string();
    }
    ~HikeRig() {
        // The recorder is finished first, while the stores and the folder it works with still
        // exist.
        FinishRecorder(recorder);
        ReleaseStores(app.hike.stores);
        std::error_code ignored;
        // The error_code form keeps a failed cleanup from throwing out of the destructor.
        fs::remove_all(root, ignored);
    }
    void CreateFile() {
        LocalTime now;
        now.year = 2009, now.month = 3, now.day = 12, now.hour = 21, now.minute = 35, now.second = 7;
        // ASSERT_EQ needs a void function and leaves just this one when it fails; the calling test
        // runs on.
        ASSERT_EQ(CreateTrackFile(recorder, app.hike, app.settings.Get(), now), CreateTrackResult::Created);
    }
    fs::path TrackPath() const { return app.recorder.file.path; }
};

GpsFix FixAt(int k) {
    GpsFix fix;
    fix.lon = 127.0 + 0.0001 * k;
    fix.lat = 37.5;
    fix.hdop = 1.0f;
    CopyField(fix.dateText, "2009-03-12");
    CopyField(fix.timeText, FormatC("21:40:%02d", k));
    return fix;
}

// A main window over the recording backend whose close destroys it, and a
// hike being recorded into a scratch folder.
struct ExitScene {
    // Declared first, so it exists before the rig and the window are made and is destroyed after
    // the rig.
    RecordingBackend backend;
    HikeRig rig;
    WindowHandle window = nullptr;
    int buttonToPress = 0;

    ExitScene() {
        WindowShape shape;
        shape.proc = [](WindowHandle w, const Message& m) { return DefWindowProc(w, m); };
        window = CreateMainWindow(shape);
        rig.app.mainWindow = window;
        // The button is read when the dialog opens, not when the driver is set, so a test can
        // choose another one before a second ExitCommand. The captured pointer ties the driver to
        // this scene's address.
        backend.SetDialogDriver([this](WindowHandle dialog, int templateId) {
            EXPECT_EQ(templateId, kExitDialog);
            EXPECT_FALSE(backend.DialogIsFullScreen(dialog));
            backend.SendDialogCommand(dialog, buttonToPress);
        });
    }
    ~ExitScene() {
        // A successful exit has already destroyed the window, so the current main window is asked
        // for instead of using the stored handle.
        if (MainWindow()) DestroyWindow(MainWindow());
    }
    // Both ends are included: Record(1, 3) records three fixes.
    void Record(int from, int to) {
        for (int k = from; k <= to; ++k) {
            GpsFix fix = FixAt(k);
            RecordFix(rig.recorder, rig.app.hike, fix, rig.app.settings.Get());
        }
    }
    // Compares whole event lines; a mere beginning of one does not match.
    bool Logged(const std::string& line) const {
        const auto events = backend.Events();
        return std::find(events.begin(), events.end(), line) != events.end();
    }
    void PutBackups() {
        std::ofstream(rig.root / "Bex10A-200903122135.bxt") << "A";
        std::ofstream(rig.root / "Bex10B-200903122135.bxt") << "B";
        for (int v = 0; v < 2; ++v) {
            BackupState& backup = rig.recorder.backups[v];
            backup.onDisk = (rig.root / (v == 0 ? "Bex10A-200903122135.bxt" : "Bex10B-200903122135.bxt")).string();
            // The word struct is needed because a function named stat hides the type.
            struct stat info {};
            ::stat(backup.onDisk.c_str(), &info);
            // Device and inode come from the file just written, so the recorder's entry agrees
            // with what is really on disk.
            backup.device = info.st_dev;
            backup.inode = info.st_ino;
        }
    }
};

std::vector<std::string> LastLines(const fs::path& path, std::size_t n) {
    // The min keeps the start iterator inside the vector when the file has fewer than n lines.
    std::vector<std::string> lines = ReadLines(path);
    return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

}  // namespace

// No track file has been created here, so there is nothing to ask about and the exit dialog must
// not appear.
TEST(Exit, BeforeAnyMapTheWindowClosesAtOnce) {
    ExitScene scene;
    ExitCommand(scene.rig.app, scene.window);
    EXPECT_FALSE(scene.Logged("dialog-open 128"));
    EXPECT_EQ(MainWindow(), nullptr);
}

TEST(Exit, SaveWritesTheEndLineThenCloses) {
    ExitScene scene;
    scene.rig.CreateFile();
    scene.Record(1, 3);
    // This line has to come out ahead of the end text, which shows that the exit writes waiting
    // lines before it ends the file.
    QueuePointLine(scene.rig.recorder, "p,127.000000,37.500000,2009-03-12,21:40:04,0.0,P01,0,0,0");
    scene.buttonToPress = kSaveAndExitButton;
    ExitCommand(scene.rig.app, scene.window);
    EXPECT_TRUE(scene.Logged("dialog-close 128 1"));
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_FALSE(scene.rig.recorder.file.open.load());
    EXPECT_EQ(LastLines(scene.rig.TrackPath(), 4),
              (std::vector<std::string>{"p,127.000000,37.500000,2009-03-12,21:40:04,0.0,P01,0,0,0", "",
                                        "Vorneka Good-Bye 0000", ""}));
    EXPECT_TRUE(FileText(scene.rig.TrackPath()).ends_with(kTrackEnd));
    // The reader may run on until the port closes: it adds nothing.
    scene.Record(4, 5);
    EXPECT_TRUE(FileText(scene.rig.TrackPath()).ends_with(kTrackEnd));
}

TEST(Exit, CancelAndNoToTheDeleteQuestionKeepEverythingRecording) {
    ExitScene scene;
    scene.rig.CreateFile();
    scene.PutBackups();
    scene.Record(1, 2);
    // The first round ends at the dialog itself. The second gets past it and is stopped by the No
    // to the delete question.
    scene.buttonToPress = kIdCancel;
    ExitCommand(scene.rig.app, scene.window);
    EXPECT_TRUE(scene.Logged("dialog-close 128 0"));

    scene.buttonToPress = kDeleteAndExitButton;
    scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::No);
    ExitCommand(scene.rig.app, scene.window);
    EXPECT_TRUE(scene.Logged("message 확인: 정말 삭제후 종료할까요?"));
    EXPECT_EQ(MainWindow(), scene.window);
    scene.Record(3, 3);
    // Three opening lines plus fixes 1 to 3; the last fix is missing if either round closed the
    // file.
    EXPECT_EQ(ReadLines(scene.rig.TrackPath()).size(), 3u + 3u) << "recording goes on";
    EXPECT_TRUE(fs::exists(scene.rig.root / "Bex10A-200903122135.bxt"));
}

TEST(Exit, DeleteAfterYesLeavesNoFileOfTheHike) {
    ExitScene scene;
    scene.rig.CreateFile();
    scene.PutBackups();
    scene.Record(1, 2);
    scene.buttonToPress = kDeleteAndExitButton;
    scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::Yes);
    ExitCommand(scene.rig.app, scene.window);
    EXPECT_EQ(MainWindow(), nullptr);
    // The folder held the track file and both backups, so an empty one proves that all three are
    // gone.
    EXPECT_TRUE(fs::is_empty(scene.rig.root));
}

TEST(Exit, LinesAFullCardRefusedAreWrittenOnRetryOrTheUserIsTold) {
    for (const bool cardFreed : {true, false}) {
        SCOPED_TRACE(cardFreed ? "the card was freed before the retry" : "the user gave up");
        ExitScene scene;
        // Set before the file is created, so that its opening lines take the same route to the
        // card as the fixes.
        scene.rig.recorder.writeBytes = FaultyCard::Write;
        scene.rig.CreateFile();
        scene.Record(1, 2);
        // Three refusals while recording fixes 3 to 5; then one more for the
        // first try at the exit when the card is freed, none ever otherwise.
        FaultyCard::refusals = cardFreed ? 4 : 1'000'000;
        scene.Record(3, 5);
        scene.buttonToPress = kSaveAndExitButton;
        // Yes asks for another try, No gives up. With the card freed, the retry succeeds and the
        // No is never used.
        scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::Yes);
        scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::No);
        ExitCommand(scene.rig.app, scene.window);
        // The counter is shared by all scenes, so it is cleared before this one is torn down and
        // the next one starts.
        FaultyCard::refusals = 0;
        int asked = 0;
        // rfind from position 0 matches just at the start of the event, so the rest of the message
        // text may vary.
        for (const std::string& e : scene.backend.Events()) asked += e.rfind("message 에러: 저장카드에 아직", 0) == 0;
        EXPECT_EQ(MainWindow(), nullptr);
        const std::vector<std::string> lines = ReadLines(scene.rig.TrackPath());
        if (cardFreed) {
            EXPECT_EQ(asked, 1);
            // An assertion, because the next check reads index 7 and needs the lines to be there.
            ASSERT_EQ(lines.size(), 3u + 5u + 3u) << "every recorded line, then the end";
            // Index 7 is the fifth fix after three opening lines. ReadLines drops the line end
            // that FormatTrackLine includes, so it is put back.
            EXPECT_EQ(lines[3 + 4] + "\n", FormatTrackLine(FixAt(5)));
            EXPECT_FALSE(scene.Logged("message 에러: 궤적화일의 일부를 저장하지 못했습니다."));
        } else {
            EXPECT_EQ(asked, 2);
            // Only what was written before the refusals is there: three opening lines and fixes 1
            // and 2, without an end text.
            EXPECT_EQ(lines.size(), 3u + 2u);
            EXPECT_TRUE(scene.Logged("message 에러: 궤적화일의 일부를 저장하지 못했습니다."));
        }
    }
}

TEST(About, ShowsFullScreenAndClosesOnOk) {
    RecordingBackend backend;
    AppState app;
    WindowHandle window = CreateMainWindow(WindowShape{});
    bool fullScreen = false;
    backend.SetDialogDriver([&](WindowHandle dialog, int templateId) {
        EXPECT_EQ(templateId, 109);
        // Taken while the dialog is open, as the next call closes it. The flag starts false, so
        // the test also fails if no dialog opens.
        fullScreen = backend.DialogIsFullScreen(dialog);
        backend.SendDialogCommand(dialog, kIdOk);
    });
    AboutCommand(app, window);
    EXPECT_TRUE(fullScreen);
    const auto events = backend.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "dialog-close 109 1"), events.end());
    DestroyWindow(window);
}
