/*
 * Checks the map file format from both ends: bytes in memory go through ParseMapFile, which yields
 * views of the parts, and then ApplyMapFile, which fills the stores, the georeference and the
 * view; ReadMapFile does the reading from disk and leaves the picture there. The fixtures supply
 * good and damaged files, and each damaged one carries the result it must give. The rule behind
 * most failure tests is that a refused file leaves no trace: the loaded map stays as it was and
 * the output buffer stays null. One test builds a file by hand to pin the offsets, and the last
 * keeps the fuzz seeds equal to the fixtures.
 */
#include "map/map_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "core/cp949.h"
#include "core/text.h"
#include "support/goldens.h"
#include "support/map_fixtures.h"

namespace {

// The span only refers to the vector, which must outlive every MapFile parsed from it.
std::span<const std::uint8_t> Bytes(const std::vector<std::uint8_t>& v) { return {v.data(), v.size()}; }

// A hike with its stores, a map view and georeference, as the window holds them.
struct Loaded {
    Hike hike;
    MapGeoref georef;
    MapView view;
    // With true the trail store exists from the start; a test further down passes false and lets
    // the first load create it.
    Loaded() { CreateStores(hike.stores, true); }
    // An ASSERT that fails returns from the test at once, so the stores are released here and not
    // at the end of each test.
    ~Loaded() { ReleaseStores(hike.stores); }

    // Runs both stages as one load. The width and height stand for the size of the decoded picture
    // and go straight to ApplyMapFile; nothing here compares them with the bitmap in the file,
    // which is why 400 x 800 works with the tiny sample picture. A parse failure returns before
    // the hike, georeference or view is passed on.
    MapFileResult Load(const std::vector<std::uint8_t>& bytes, bool trails = true, std::int32_t w = 400,
                       std::int32_t h = 800) {
        MapFile file;
        const MapFileResult parsed = ParseMapFile(Bytes(bytes), trails, file);
        if (parsed != MapFileResult::Loaded) return parsed;
        return ApplyMapFile(file, w, h, trails, hike, georef, view);
    }
};

// The same name gives the same path on every run, so a test has to cope with a file left behind by
// an earlier one.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("vorneka_map_test_") + name)).string();
}

}  // namespace

TEST(MapFile, SampleFillsMarksTrailsGeorefAndResetsTheView) {
    Loaded m;
    // Everything the load must reset gets a value other than its default first; otherwise a load
    // that forgot the reset would still pass.
    m.view.zoom = 2.6, m.view.previousZoom = 2.6, m.view.originX = -40, m.view.panDeltaY = 9;
    m.hike.mapTarget.isSet = 1, m.hike.mapTarget.lon = 127.1, m.hike.mapTarget.lat = 37.3;
    m.hike.selectedTrail = 7;
    m.hike.targets.entries[3].active = 1;
    ASSERT_EQ(m.Load(SampleMapBytes()), MapFileResult::Loaded);

    const MapFileContent sample = SampleMapContent();
    ASSERT_EQ(StoreCount(m.hike.stores.mapMarks), 3u);
    // Store slots count from 1 and the fixture's vector from 0, hence the i - 1.
    for (std::uint32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(std::memcmp(&StoreAt(m.hike.stores.mapMarks, i), &sample.marks[i - 1], sizeof(MapMark)), 0)
            << "mark " << i << " read byte for byte, reserved bytes included";
    }

    ASSERT_EQ(StoreCount(m.hike.stores.trailPoints), 5u);
    const TrailPoint& first = StoreAt(m.hike.stores.trailPoints, 1);
    EXPECT_EQ(first.lon, 127.0);
    EXPECT_EQ(first.lat, 37.5);
    EXPECT_EQ(first.trailNumber, 7u);
    EXPECT_EQ(Utf8FromCp949(FieldText(first.name)), "입구");
    EXPECT_EQ(StoreAt(m.hike.stores.trailPoints, 4).trailNumber, 9u);
    // 26 letters and then a double-byte character across bytes 27 and 28:
    // the cut at 27 bytes drops the character whole.
    EXPECT_EQ(FieldText(StoreAt(m.hike.stores.trailPoints, 5).name), "abcdefghijklmnopqrstuvwxyz");

    EXPECT_EQ(m.georef.mapLoaded, 1);
    EXPECT_EQ(m.georef.ref1PixelX, 100);
    EXPECT_EQ(m.georef.ref2PixelY, 600);
    EXPECT_EQ(m.georef.ref2Lon, 127.2);
    EXPECT_EQ(m.georef.bitmapWidth, 400);
    // West is 127.0 less 100 columns of 0.001 degree. South is 37.5 plus 200 rows, which is 37.7
    // at the top edge, less all 800 rows. Both come out of floating-point arithmetic, so they are
    // compared with a tolerance, unlike the reference values copied from the file.
    EXPECT_NEAR(m.georef.westLon, 126.9, 1e-12);
    EXPECT_NEAR(m.georef.southLat, 36.9, 1e-12);

    EXPECT_EQ(m.view.zoom, 1.0);
    EXPECT_EQ(m.view.previousZoom, 1.0);
    EXPECT_EQ(m.view.originX, 0);
    EXPECT_EQ(m.view.panDeltaY, 0);
    // With zoom 1 and the origin at 0, the north-west corner of the picture must land on the
    // window's first pixel. This ties the georeference and the reset view together.
    const WindowPixel topLeft = GeoToScreenRounded(m.georef, m.view, m.georef.westLon, m.georef.northLat);
    EXPECT_EQ(topLeft.x, 0);
    EXPECT_EQ(topLeft.y, 0);
    EXPECT_EQ(m.hike.mapTarget.isSet, 0);
    EXPECT_EQ(m.hike.mapTarget.lon, 0);
    EXPECT_EQ(m.hike.selectedTrail, 0u);
    EXPECT_EQ(m.hike.targets.entries[3].active, 1);  // the alarm targets are not the map's
}

TEST(MapFile, PartsAreHandedOnAsRangesOfTheFile) {
    const std::vector<std::uint8_t> bytes = SampleMapBytes();
    MapFile file;
    ASSERT_EQ(ParseMapFile(Bytes(bytes), true, file), MapFileResult::Loaded);
    EXPECT_EQ(file.bitmap.data(), bytes.data() + kMapHeaderBytes);  // no copy of the picture
    EXPECT_EQ(file.bitmap.size(), SampleBitmap().size());
    EXPECT_TRUE(std::equal(file.bitmap.begin(), file.bitmap.end(), SampleBitmap().begin()));
    EXPECT_EQ(file.marks.size(), 3 * kMapMarkBytes);
    EXPECT_EQ(file.trails.size(), 5 * kTrailRecordBytes);
    EXPECT_EQ(file.header.markCount, 3u);
    EXPECT_EQ(file.header.trailPointCount, 5u);
}

TEST(MapFile, MagicIsTheNulTerminatedTextAndTheRestOfTheHeaderIsFree) {
    std::vector<std::uint8_t> bytes = SampleMapBytes();
    // The magic is 17 characters and its NUL, bytes 0 to 17. The noise fills everything up to the
    // bitmap size at 308.
    for (std::size_t i = 18; i < 308; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    // These bytes lie between the last reference coordinate, which ends at 360, and the first
    // count at 400.
    for (std::size_t i = 360; i < 400; ++i) bytes[i] = 0xEE;
    Loaded m;
    EXPECT_EQ(m.Load(bytes), MapFileResult::Loaded);
    EXPECT_EQ(StoreCount(m.hike.stores.mapMarks), 3u);
}

TEST(MapFile, TrailsLeftOutLeaveTheTrailStoreEmptyAndUnread) {
    Loaded m;
    // This load puts five vertices into the store, so the zero count after the second load shows
    // that they were removed and not merely never added.
    ASSERT_EQ(m.Load(SampleMapBytes()), MapFileResult::Loaded);
    // Trail records that are not read need not be complete either.
    std::vector<std::uint8_t> cut = SampleMapBytes();
    // The last 100 bytes belong to the trail records, so the header still announces five vertices
    // that the file no longer holds in full.
    cut.erase(cut.end() - 100, cut.end());
    ASSERT_EQ(m.Load(cut, false), MapFileResult::Loaded);
    EXPECT_EQ(StoreCount(m.hike.stores.trailPoints), 0u);
    EXPECT_EQ(StoreCount(m.hike.stores.mapMarks), 3u);

    // A trail store that was never created is made on the first load with trails.
    Hike hike;
    CreateStores(hike.stores, false);
    MapFile file;
    MapGeoref g;
    MapView v;
    const std::vector<std::uint8_t> bytes = SampleMapBytes();
    ASSERT_EQ(ParseMapFile(Bytes(bytes), true, file), MapFileResult::Loaded);
    ASSERT_EQ(ApplyMapFile(file, 400, 800, true, hike, g, v), MapFileResult::Loaded);
    EXPECT_EQ(StoreCount(hike.stores.trailPoints), 5u);
    // This hike is not inside a Loaded, so nothing else releases its stores.
    ReleaseStores(hike.stores);
}

TEST(MapFile, ReloadingReplacesMarksAndGrowsTheStoreByItsStep) {
    MapFileContent many = SampleMapContent();
    many.marks.clear();
    for (int i = 0; i < 25; ++i) {
        const std::string name = FormatC("m%d", i);
        many.marks.push_back(MakeMapMark(name, 127.0 + i * 0.001, 37.4));
    }
    many.trail.clear();
    Loaded m;
    ASSERT_EQ(m.Load(WriteMapFile(many)), MapFileResult::Loaded);
    EXPECT_EQ(StoreCount(m.hike.stores.mapMarks), 25u);
    EXPECT_EQ(m.hike.stores.mapMarks.capacity, 31u);  // 21, grown once by 10 at slot 21
    EXPECT_EQ(FieldText(StoreAt(m.hike.stores.mapMarks, 25).name), "m24");
    EXPECT_EQ(StoreCount(m.hike.stores.trailPoints), 0u);

    // Going from 25 marks to one shows that a load replaces the marks; appending would give 26.
    ASSERT_EQ(m.Load(OtherMapBytes()), MapFileResult::Loaded);
    EXPECT_EQ(StoreCount(m.hike.stores.mapMarks), 1u);
    EXPECT_EQ(FieldText(StoreAt(m.hike.stores.mapMarks, 1).name), "B");
    EXPECT_EQ(m.georef.ref2Lon, 128.5);

    MapFileContent none = SampleMapContent();
    none.marks.clear();
    ASSERT_EQ(m.Load(WriteMapFile(none)), MapFileResult::Loaded);
    EXPECT_EQ(StoreCount(m.hike.stores.mapMarks), 0u);
}

TEST(MapFile, DamagedFilesAreRefusedAndTheLoadedMapStaysWhole) {
    for (const DamagedMap& damaged : DamagedMaps()) {
        SCOPED_TRACE(damaged.legend);
        // Each damaged file meets a freshly loaded map, so one case cannot hide what another
        // changed.
        Loaded m;
        ASSERT_EQ(m.Load(OtherMapBytes()), MapFileResult::Loaded);
        // A moved and zoomed view differs from the one a load resets to, so an early reset would
        // show up in the comparison below.
        PanDragStep(m.view, 0, 0, 5, 6);
        ZoomIn(m.view);
        m.hike.mapTarget.isSet = 1, m.hike.mapTarget.lon = 128.1;
        m.hike.selectedTrail = 3;
        const MapGeoref georef = m.georef;
        const MapView view = m.view;

        // The refusal may come from either stage of Load; the test fixes the result, not the stage
        // that finds the damage.
        EXPECT_EQ(static_cast<int>(m.Load(damaged.bytes)), damaged.expected);

        // Nothing a failed load could touch has changed.
        EXPECT_TRUE(m.georef == georef);
        EXPECT_TRUE(m.view == view);
        EXPECT_EQ(StoreCount(m.hike.stores.mapMarks), 1u);
        EXPECT_EQ(FieldText(StoreAt(m.hike.stores.mapMarks, 1).name), "B");
        EXPECT_EQ(StoreCount(m.hike.stores.trailPoints), 0u);
        EXPECT_EQ(m.hike.mapTarget.isSet, 1);
        EXPECT_EQ(m.hike.mapTarget.lon, 128.1);
        EXPECT_EQ(m.hike.selectedTrail, 3u);
        EXPECT_LE(m.hike.stores.mapMarks.capacity, kMapMarkShape.capacity);  // nothing huge allocated
    }
}

TEST(MapFile, ABitmapThatDidNotDecodeChangesNothing) {
    Loaded m;
    ASSERT_EQ(m.Load(OtherMapBytes()), MapFileResult::Loaded);
    const MapGeoref before = m.georef;
    // The file itself is good. A picture size of 0 x 0 stands for the failed decoding, so it is
    // ApplyMapFile that has to refuse, before it touches the marks or the georeference.
    EXPECT_EQ(m.Load(SampleMapBytes(), true, 0, 0), MapFileResult::ReadError);
    EXPECT_TRUE(m.georef == before);
    EXPECT_EQ(StoreCount(m.hike.stores.mapMarks), 1u);
}

TEST(MapFile, ReadMapFileReadsExactlyTheUsedPartsOrFailsWithoutOutput) {
    const std::string path = TempPath("sample.bex");
    std::vector<std::uint8_t> bytes = SampleMapBytes();
    const std::size_t used = bytes.size();
    bytes.resize(used + 5000, 0x5A);  // trailing bytes no part claims
    ASSERT_TRUE(SaveFileBytes(path, Bytes(bytes)));

    // The header and the records are read; the picture stays in the file
    // and reads from there, byte for byte.
    const std::size_t pictureBytes = SampleBitmap().size();
    MapFileBytes read;
    ASSERT_EQ(ReadMapFile(path, true, read), MapFileResult::Loaded);
    // Neither the picture nor the 5000 extra bytes count towards the size of the buffer.
    EXPECT_EQ(read.size, used - pictureBytes);
    EXPECT_EQ(std::memcmp(read.data.get(), bytes.data(), kMapHeaderBytes), 0);
    // In the buffer the records follow the header directly, while in the file the picture lies
    // between them. The same records are therefore found at two different offsets.
    EXPECT_EQ(std::memcmp(read.data.get() + kMapHeaderBytes, bytes.data() + kMapHeaderBytes + pictureBytes,
                          read.size - kMapHeaderBytes),
              0);
    MapFile whole;
    ASSERT_EQ(ParseMapFile(Bytes(bytes), true, whole), MapFileResult::Loaded);
    const MapFile parts = read.Parts();
    EXPECT_TRUE(std::ranges::equal(parts.marks, whole.marks));
    EXPECT_TRUE(std::ranges::equal(parts.trails, whole.trails));
    EXPECT_EQ(parts.header.markCount, whole.header.markCount);
    ASSERT_EQ(read.picture.Size(), pictureBytes);
    std::vector<std::uint8_t> scratch(pictureBytes);
    // The result is used through the returned pointer, and null means that the range could not be
    // read.
    const std::uint8_t* picture = read.picture.Read(0, pictureBytes, scratch.data());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(std::equal(picture, picture + pictureBytes, SampleBitmap().begin()));
    // Starting at 1 with the full length ends one byte past the picture, the smallest possible
    // overrun.
    EXPECT_EQ(read.picture.Read(1, pictureBytes, scratch.data()), nullptr);  // beyond the picture
    MapFileBytes withoutTrails;
    ASSERT_EQ(ReadMapFile(path, false, withoutTrails), MapFileResult::Loaded);
    EXPECT_EQ(withoutTrails.size, used - pictureBytes - 5 * kTrailRecordBytes);
    EXPECT_TRUE(withoutTrails.Parts().trails.empty());
    // A file cut short after it was read: the picture no longer reads.
    std::filesystem::resize_file(path, kMapHeaderBytes + pictureBytes / 2);
    // The picture was readable a moment ago through the same object, so a successful read by
    // ReadMapFile is no promise for later: callers have to check each Read for null.
    EXPECT_EQ(read.picture.Read(0, pictureBytes, scratch.data()), nullptr);

    struct Case {
        const char* legend;
        std::string path;
        MapFileResult expected;
    };
    const std::string dir = std::filesystem::temp_directory_path().string();
    // The FIFO has to stay the last entry, because cases.back() is used to create it and to remove
    // it again.
    std::vector<Case> cases = {
        {"missing file", TempPath("missing.bex"), MapFileResult::CannotOpen},
        {"a folder", dir, MapFileResult::CannotOpen},
        {"a FIFO, which must not block", TempPath("fifo.bex"), MapFileResult::CannotOpen},
    };
    // mkfifo fails if the path already exists, as it would after an interrupted run. Nobody opens
    // the FIFO for writing, so an ordinary blocking open for reading would hang the test.
    std::filesystem::remove(cases.back().path);
    ASSERT_EQ(::mkfifo(cases.back().path.c_str(), 0600), 0);
    for (const DamagedMap& damaged : DamagedMaps()) {
        const std::string damagedPath = TempPath("damaged.bex");
        ASSERT_TRUE(SaveFileBytes(damagedPath, Bytes(damaged.bytes)));
        MapFileBytes out;
        EXPECT_EQ(static_cast<int>(ReadMapFile(damagedPath, true, out)), damaged.expected) << damaged.legend;
        EXPECT_EQ(out.data, nullptr) << damaged.legend;
        std::filesystem::remove(damagedPath);
    }
    for (const Case& c : cases) {
        MapFileBytes out;
        EXPECT_EQ(ReadMapFile(c.path, true, out), c.expected) << c.legend;
        EXPECT_EQ(out.data, nullptr) << c.legend;
    }
    std::filesystem::remove(cases.back().path);
    std::filesystem::remove(path);
}

// Files of gigabytes made sparse, so that they cost no disk: each must be
// refused from the picture's headers, never read whole.
TEST(MapFile, ReadMapFileRefusesAnOversizedPictureBeforeReadingIt) {
    struct Case {
        const char* legend;
        std::uint32_t bitmapBytes;
        std::int32_t width, height;  // written into the picture's header; 0 keeps the sample's
        char firstByte;
    };
    static const Case cases[] = {
        {"a 4 x 3 picture that claims 2 GB", 2'000'000'000u, 0, 0, 'B'},
        {"a 20000 x 20000 picture, beyond the pixel bound", 1'200'000'000u, 20000, 20000, 'B'},
        {"no picture at all in 2 GB", 2'000'000'000u, 0, 0, 'X'},
    };
    const std::string path = TempPath("huge.bex");
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = SampleMapBytes();
        // Only this small beginning is written as real data; the file is stretched to its full
        // length afterwards.
        bytes.resize(kMapHeaderBytes + SampleBitmap().size());  // header and picture; marks and trails lie far off
        PatchU32(bytes, map_layout::kBitmapBytes, c.bitmapBytes);
        // With no marks and no trail vertices, the file's length agrees exactly with its header.
        // The refusal can then come only from the picture, not from missing records.
        PatchU32(bytes, map_layout::kMarkCount, 0);
        PatchU32(bytes, map_layout::kTrailPointCount, 0);
        // In a BMP the width is at byte 18 and the height at byte 22, counted from the start of
        // the picture. For 20000 x 20000 pixels at 3 bytes each the pixel data comes to
        // 1,200,000,000 bytes, the size claimed in that row.
        if (c.width) PatchU32(bytes, kMapHeaderBytes + 18, static_cast<std::uint32_t>(c.width));
        if (c.height) PatchU32(bytes, kMapHeaderBytes + 22, static_cast<std::uint32_t>(c.height));
        // 'B' is what the sample already has; 'X' destroys the BM signature, so there is no
        // picture header to judge by.
        bytes[kMapHeaderBytes] = static_cast<std::uint8_t>(c.firstByte);
        ASSERT_TRUE(SaveFileBytes(path, Bytes(bytes)));
        // Growing the file adds a hole that reads as zeros. The sum is made in 64 bits.
        std::filesystem::resize_file(path, kMapHeaderBytes + std::uint64_t{c.bitmapBytes});
        MapFileBytes out;
        EXPECT_EQ(ReadMapFile(path, true, out), MapFileResult::ReadError) << c.legend;
        EXPECT_EQ(out.data, nullptr) << c.legend;
    }
    std::filesystem::remove(path);
}

TEST(MapFile, EveryFailureHasItsMessage) {
    struct Case {
        MapFileResult result;
        const char* text;
    };
    static const Case cases[] = {
        {MapFileResult::CannotOpen, "bex파일열기 실패"},
        {MapFileResult::NotMapFile, "Vorneka 파일이 아닙니다."},
        {MapFileResult::ReadError, "읽어오기 오류"},
        {MapFileResult::BadReferencePoints, "기준점 좌표가 잘못되었습니다."},
    };
    for (const Case& c : cases) {
        // The texts are shown to the user, so they are pinned word for word.
        EXPECT_STREQ(MessageFor(c.result).text, c.text);
        EXPECT_STREQ(MessageFor(c.result).caption, "에러");
    }
}

// A file laid out by hand at the documented offsets, independent of the
// writer, so that reader and writer cannot agree on a wrong layout.
TEST(MapFile, HandLaidOutFileReadsAtTheDocumentedOffsets) {
    static_assert(std::endian::native == std::endian::little, "the values are copied in host order");
    std::vector<std::uint8_t> b(kMapHeaderBytes + 4 + kMapMarkBytes + kTrailRecordBytes, 0);
    // The type of the value decides how many bytes are written, so integers need their exact width
    // spelled out. memcpy also works at offsets that are not aligned for the type.
    auto put = [&](std::size_t at, const auto& value) { std::memcpy(&b[at], &value, sizeof value); };
    std::memcpy(b.data(), "Vorneka File 2007", 18);
    // Four picture bytes after the 432-byte header put the mark at 436.
    put(308, std::uint32_t{4});
    // The first reference point has a negative column on purpose: the distance between the points
    // is 1005 - (-5) = 1010 columns and 707 - 7 = 700 rows.
    put(312, std::int32_t{-5}), put(316, std::int32_t{7}), put(320, std::int32_t{1005}), put(324, std::int32_t{707});
    put(328, 126.5), put(336, 37.75), put(344, 126.75), put(352, 37.5);
    put(400, std::uint32_t{1});
    put(420, std::uint32_t{1});
    std::memcpy(&b[432], "BMxx", 4);
    std::memcpy(&b[436], "Peak", 5);
    // A mark is a 64-byte name, two doubles and 16 reserved bytes, 96 in all, so the trail record
    // begins at 532.
    put(436 + 64, 126.6), put(436 + 72, 37.6);
    b[436 + 80] = 0x11, b[436 + 95] = 0x22;
    const std::size_t trail = 436 + 96;
    put(trail, 126.7), put(trail + 8, 37.55), put(trail + 16, std::uint32_t{42});
    b[trail + 20] = 0xFF;  // not interpreted
    std::memcpy(&b[trail + 24], "Saddle", 7);

    MapFile file;
    ASSERT_EQ(ParseMapFile(Bytes(b), true, file), MapFileResult::Loaded);
    EXPECT_EQ(file.header.ref1PixelX, -5);
    EXPECT_EQ(file.header.ref2PixelY, 707);
    EXPECT_EQ(file.header.ref1Lat, 37.75);
    EXPECT_EQ(file.header.ref2Lon, 126.75);
    EXPECT_EQ(file.bitmap.size(), 4u);
    EXPECT_EQ(file.bitmap[0], 'B');

    Loaded m;
    ASSERT_EQ(ApplyMapFile(file, 2000, 1000, true, m.hike, m.georef, m.view), MapFileResult::Loaded);
    const MapMark& mark = StoreAt(m.hike.stores.mapMarks, 1);
    EXPECT_STREQ(mark.name, "Peak");
    EXPECT_EQ(mark.lon, 126.6);
    EXPECT_EQ(mark.lat, 37.6);
    EXPECT_EQ(mark.reserved[0], 0x11);
    EXPECT_EQ(mark.reserved[15], 0x22);
    const TrailPoint& vertex = StoreAt(m.hike.stores.trailPoints, 1);
    EXPECT_EQ(vertex.lon, 126.7);
    EXPECT_EQ(vertex.lat, 37.55);
    EXPECT_EQ(vertex.trailNumber, 42u);
    EXPECT_STREQ(vertex.name, "Saddle");
    // 126.75 - 126.5 and 37.75 - 37.5 are both exactly 0.25 in binary, so exact equality is fair
    // here.
    EXPECT_EQ(m.georef.degPerPixelX, 0.25 / 1010.0);
    EXPECT_EQ(m.georef.degPerPixelY, 0.25 / 700.0);
    // The writer lays out the same bytes, leaving uninterpreted ones zero.
    MapFileContent c;
    c.ref1PixelX = -5, c.ref1PixelY = 7, c.ref2PixelX = 1005, c.ref2PixelY = 707;
    c.ref1Lon = 126.5, c.ref1Lat = 37.75, c.ref2Lon = 126.75, c.ref2Lat = 37.5;
    c.bitmap = file.bitmap;
    c.marks.push_back(mark);
    c.trail.push_back({126.7, 37.55, 42, "Saddle"});
    std::vector<std::uint8_t> expected = b;
    // The 0xFF at this place is the one byte of the hand-made file that does not survive, since
    // the content has no field for it.
    expected[trail + 20] = 0;
    EXPECT_TRUE(WriteMapFile(c) == expected);
}

// The fuzz seed corpus is these fixtures, rewritten by the goldens switch.
TEST(MapFile, SeedCorpusMatchesTheFixtures) {
    const std::filesystem::path dir = std::filesystem::path(VORNEKA_SOURCE_DIR) / "fuzz/corpus/map_file";
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
        {"sample.bex", SampleMapBytes()}, {"other.bex", OtherMapBytes()}};
    for (const DamagedMap& d : DamagedMaps()) {
        if (d.bytes.empty()) continue;
        std::string name = d.legend;
        // Makes the legend usable as a file name: "header cut short" becomes header-cut-short.
        // Legends must stay distinct after this, and rewording one renames its seed file.
        for (char& ch : name) ch = ch == ' ' || ch == ',' ? '-' : ch;
        files.emplace_back(name + ".bex", d.bytes);
    }
    // Regenerating writes the file and then goes through the same comparison, so a bad write is
    // still noticed.
    const bool regenerate = RegeneratingGoldens();
    for (const auto& [name, bytes] : files) {
        const std::string path = (dir / name).string();
        if (regenerate) {
            ASSERT_TRUE(SaveFileBytes(path, Bytes(bytes))) << path;
        }
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        // One byte of extra room lets a stored file that is too long show itself; with an exact
        // buffer its surplus would be cut off and the comparison would pass.
        std::vector<std::uint8_t> stored(bytes.size() + 1);
        const std::size_t n = std::fread(stored.data(), 1, stored.size(), f);
        std::fclose(f);
        stored.resize(n);
        EXPECT_EQ(stored, bytes) << name << " differs: run with VORNEKA_REGENERATE_GOLDENS=1";
    }
}
