/*
 * Runs LoadMapFile from the file dialog to the filled stores and checks what changes on success
 * and what stays on a cancel or a refusal. The fixture owns the window, stores, bitmap,
 * georeference and view, and hands them to the loader through one context whose callbacks it
 * counts. A test writes map bytes to a file, passes the path to Load, which queues it as the
 * answer to the dialog, and then examines the outcome, the fixture's state and the recorded
 * events.
 */
#include "map/load_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/platform/recording_backend.h"
#include "map/maker/map_writer.h"
#include "map/map_file.h"
#include "resources/menu.h"
#include "support/map_fixtures.h"

namespace {

namespace fs = std::filesystem;

const CommandButton kTargetButton[] = {{3, kCmdTarget, CommandButtonStyle::Check, 0, {}}};

// A window, the map state a load fills, and the files it reads.
class MapLoad : public ::testing::Test {
protected:
    void SetUp() override {
        WindowShape shape;
        shape.proc = [](WindowHandle w, const Message& m) -> std::intptr_t { return DefWindowProc(w, m); };
        window_ = CreateMainWindow(shape);
        CreateCommandBar(window_, {{}, {}, kTargetButton});
        CreateStores(hike_.stores, true);
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        dir_ = fs::temp_directory_path() / ("vorneka-load-map-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The context points at the fixture's own members, so a test can read the results of a
        // load directly from them.
        context_.window = window_;
        context_.bitmap = &bitmap_;
        context_.georef = &georef_;
        context_.view = &view_;
        context_.hike = &hike_;
        context_.firstMapLoaded = [this] { ++trackFilesCreated_; };
        context_.replaced = [] { SetCommandButtonState(kCmdTarget, kButtonEnabled); };  // as the command does
        context_.published = [this] { ++publications_; };
    }
    // GoogleTest calls this after a failed assertion too, so stores, armed faults and files do not
    // carry over into the next test.
    void TearDown() override {
        ReleaseStores(hike_.stores);
        ClearFaults();
        fs::remove_all(dir_);
    }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir_ / name).string();
        // ASSERT_TRUE cannot be used here, because it returns without a value and this method
        // returns the path.
        EXPECT_TRUE(SaveFileBytes(path, bytes));
        return path;
    }
    MapLoadOutcome Load(std::optional<std::string> path) {
        // Clearing first limits Logged to the events of this load. The answer has to be queued
        // before LoadMapFile runs, since it asks for the file at once; nullopt stands for a
        // cancelled dialog.
        backend_.ClearEvents();
        backend_.AnswerNextFileDialog(std::move(path));
        return LoadMapFile(context_);
    }
    bool Logged(const std::string& event) const {
        const auto events = backend_.Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    RecordingBackend backend_;
    WindowHandle window_ = nullptr;
    Hike hike_;
    Bitmap bitmap_;
    MapGeoref georef_;
    MapView view_;
    MapLoadContext context_;
    int trackFilesCreated_ = 0;
    int publications_ = 0;
    fs::path dir_;
};

TEST_F(MapLoad, FirstLoadFillsEverythingAndStartsTheTrackFile) {
    // Everything a load should reset gets a value other than its default first, otherwise the
    // checks below would pass even if nothing were reset.
    view_.zoom = 3.0;
    view_.originX = -40;
    hike_.selectedTrail = 7;
    hike_.mapTarget.isSet = 1;
    hike_.mapTarget.lon = 127.0;
    hike_.targets.entries[0].active = 1;
    // Pressing checks the button, so finding it unchecked after the load shows that the replaced
    // callback ran.
    ASSERT_TRUE(PressCommandButton(kCmdTarget));
    ASSERT_EQ(GetCommandButtonState(kCmdTarget), kButtonEnabled | kButtonChecked);
    const int invalidations = backend_.InvalidationCount(window_);

    ASSERT_EQ(Load(Write("a.bex", SampleMapBytes())), MapLoadOutcome::Loaded);
    EXPECT_TRUE(Logged("file-dialog Vorneka Map File(*.bex)"));
    EXPECT_FALSE(Logged("message 확인: 현궤적과 기존궤적은 유지됩니다."));  // no map before
    EXPECT_EQ(GetCommandButtonState(kCmdTarget), kButtonEnabled);  // unchecked
    EXPECT_EQ(trackFilesCreated_, 1);
    EXPECT_EQ(publications_, 1);
    EXPECT_GT(backend_.InvalidationCount(window_), invalidations);

    ASSERT_TRUE(bitmap_);
    EXPECT_EQ(BitmapSize(bitmap_), (Size{4, 3}));
    EXPECT_EQ(georef_.mapLoaded, 1);
    EXPECT_EQ(georef_.bitmapWidth, 4);
    EXPECT_NEAR(georef_.westLon, 126.9, 1e-12);
    EXPECT_NEAR(georef_.northLat, 37.7, 1e-12);
    EXPECT_EQ(view_.zoom, 1.0);
    EXPECT_EQ(view_.originX, 0);
    EXPECT_EQ(StoreCount(hike_.stores.mapMarks), 3u);
    EXPECT_EQ(StoreCount(hike_.stores.trailPoints), 5u);
    EXPECT_EQ(hike_.selectedTrail, 0u);
    EXPECT_EQ(hike_.mapTarget.isSet, 0);
    // The whole target is cleared, not just its isSet flag.
    EXPECT_EQ(hike_.mapTarget.lon, 0.0);
    EXPECT_EQ(hike_.targets.entries[0].active, 1);  // the alarm targets are not touched
}

TEST_F(MapLoad, SecondLoadReplacesTheMapButNotTheTrackFile) {
    ASSERT_EQ(Load(Write("a.bex", SampleMapBytes())), MapLoadOutcome::Loaded);
    ASSERT_EQ(Load(Write("b.bex", OtherMapBytes())), MapLoadOutcome::Loaded);
    EXPECT_TRUE(Logged("message 확인: 현궤적과 기존궤적은 유지됩니다."));
    EXPECT_EQ(trackFilesCreated_, 1);
    // One mark, not 3 + 1 = 4: the stores are emptied before the new map's contents go in.
    EXPECT_EQ(StoreCount(hike_.stores.mapMarks), 1u);
    EXPECT_EQ(StoreCount(hike_.stores.trailPoints), 0u);
    EXPECT_NEAR(georef_.westLon, 128.0, 1e-12);
}

TEST_F(MapLoad, TrailsAreLeftOutWhenTheSettingIsOff) {
    context_.trailsIncluded = false;
    ASSERT_EQ(Load(Write("a.bex", SampleMapBytes())), MapLoadOutcome::Loaded);
    // The same file gives five trail points when the setting is on.
    EXPECT_EQ(StoreCount(hike_.stores.trailPoints), 0u);
    EXPECT_EQ(StoreCount(hike_.stores.mapMarks), 3u);
}

TEST_F(MapLoad, CancelChangesNothingAndSaysNothing) {
    EXPECT_EQ(Load(std::nullopt), MapLoadOutcome::Cancelled);
    EXPECT_EQ(georef_.mapLoaded, 0);
    EXPECT_EQ(trackFilesCreated_, 0);
    // rfind with position 0 can match only at the start, so this tests for the prefix "message"
    // and lets other events pass.
    for (const std::string& e : backend_.Events()) EXPECT_EQ(e.rfind("message", 0), std::string::npos) << e;
}

// Every refusal keeps the map loaded before: picture, marks, trails,
// georeference and view, and no track file is started by a failed first load.
TEST_F(MapLoad, RefusalsKeepTheEarlierMap) {
    std::vector<std::uint8_t> notBmp = SampleMapBytes();
    // The picture follows the map header directly, so this overwrites the first byte of the BMP
    // signature.
    notBmp[kMapHeaderBytes] = 'X';
    // A picture whose header claims more pixels than any map may have.
    MapFileContent huge = SampleMapContent();
    std::vector<std::uint8_t> hugeBitmap = SampleBitmap();
    // Offsets 18 and 22 of a BMP hold width and height. 10001 * 10000 claims 100,010,000 pixels,
    // while the pixel data stays as small as before.
    PatchU32(hugeBitmap, 18, 10001);
    PatchU32(hugeBitmap, 22, 10000);
    huge.bitmap = hugeBitmap;

    struct Case {
        const char* legend;
        std::string path;
        std::string message;
        bool failDecode = false;
    };
    std::vector<Case> cases = {
        {"no such file", (dir_ / "missing.bex").string(), "message 에러: bex파일열기 실패"},
        {"a folder", dir_.string(), "message 에러: bex파일열기 실패"},
        {"picture is not a BMP", Write("x.bex", notBmp), "message 에러: 읽어오기 오류"},
        {"picture too large", Write("h.bex", WriteMapFile(huge)), "message 에러: 읽어오기 오류"},
        {"decoder fails", Write("d.bex", SampleMapBytes()), "message 에러: 읽어오기 오류", true},
    };
    const std::vector<DamagedMap> damaged = DamagedMaps();
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        // The expected text comes from MessageFor, so each damaged file must be refused for its
        // own reason and not just refused.
        const MapFileMessage m = MessageFor(static_cast<MapFileResult>(damaged[i].expected));
        cases.push_back({damaged[i].legend, Write("damaged" + std::to_string(i) + ".bex", damaged[i].bytes),
                         std::string("message ") + m.caption + ": " + m.text});
    }

    // The pass without a map has to come first, because the second one loads a map that then stays
    // in the fixture.
    for (const bool earlierMap : {false, true}) {
        if (earlierMap) {
            ASSERT_EQ(Load(Write("b.bex", OtherMapBytes())), MapLoadOutcome::Loaded);
        }
        const MapGeoref georefBefore = georef_;
        const Bitmap bitmapBefore = bitmap_;
        const int tracksBefore = trackFilesCreated_;
        // A successful load resets the view to zoom 1 and origin 0, so these values reveal a
        // refusal that touched it.
        view_.zoom = 2.0;
        view_.originX = 17;
        for (const Case& c : cases) {
            // The file itself is good. The fault is armed just before the load so that it hits the
            // decoding of this picture.
            if (c.failDecode) FailNthCall(FaultKind::DecodeBitmap, 1);
            EXPECT_EQ(Load(c.path), MapLoadOutcome::Refused) << c.legend;
            EXPECT_TRUE(Logged(c.message)) << c.legend << " should show " << c.message;
            // Comparing the bytes covers every field of the georeference at once.
            EXPECT_EQ(std::memcmp(&georef_, &georefBefore, sizeof georef_), 0) << c.legend;
            EXPECT_EQ(bitmap_, bitmapBefore) << c.legend;
            EXPECT_EQ(view_.zoom, 2.0) << c.legend;
            EXPECT_EQ(view_.originX, 17) << c.legend;
            EXPECT_EQ(StoreCount(hike_.stores.mapMarks), earlierMap ? 1u : 0u) << c.legend;
            EXPECT_EQ(trackFilesCreated_, tracksBefore) << c.legend;
        }
    }
}

}  // namespace
