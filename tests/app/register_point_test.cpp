/*
 * Follows a registered point from the button press to its line in the track file. RegisterPoint
 * takes the current fix from the hike, asks for a name in a dialog, adds the point to the waypoint
 * store and leaves it pending in the recorder. WritePendingPoints or the next RecordFix then
 * brings it to the file, which the tests close before reading it back. The dialog driver must be
 * set first, because it runs inside RegisterPoint.
 */
#include "app/commands/register_point.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/cp949.h"
#include "core/platform/recording_backend.h"
#include "core/text.h"
#include "gps/gps_rig.h"
#include "gps/track_format.h"
#include "support/faulty_card.h"

namespace {

// The altitude 836.5 has an exact binary value, so the float prints without stray digits in the
// expected line.
GpsFix FixAtSummit() {
    GpsFix fix;
    fix.lon = 127.012345;
    fix.lat = 37.654321;
    fix.altitude = 836.5f;
    CopyField(fix.dateText, "2009-03-12");
    CopyField(fix.timeText, "11:02:03");
    return fix;
}

// Accepts the name "P01" typed into the dialog and a suffix.
void AcceptTypedName(RecordingBackend& backend, const char16_t* typed) {
    // The lambda keeps the pointer, not the text, so the string must live as long as the driver;
    // the callers' literals do.
    backend.SetDialogDriver([&backend, typed](WindowHandle dialog, int) {
        SetDlgItemText(dialog, kNameEdit, typed);
        backend.SendDialogCommand(dialog, kIdOk);
    });
}

}  // namespace

TEST(RegisterPoint, BeforeAnyFixItIsRefusedWithoutDialogOrRepaint) {
    RecordingBackend backend;
    RecordingRig rig;
    NameStore names;
    NamingState naming;
    bool opened = false;
    backend.SetDialogDriver([&](WindowHandle, int) { opened = true; });
    RegisterPoint(nullptr, rig.hike, rig.recorder, names, naming);
    EXPECT_FALSE(opened);
    EXPECT_EQ(backend.Events(), (std::vector<std::string>{"message 확인: 좌표값이 없어 등록불가", "answer ok"}));
    EXPECT_EQ(PendingPointCount(rig.recorder), 0u);
    EXPECT_EQ(rig.hike.stores.waypoints.count.load(), 0u);
}

TEST(RegisterPoint, TheFixOfThePressIsKeptWhileTheReceiverMovesOn) {
    RecordingBackend backend;
    RecordingRig rig;
    rig.CreateFile();
    rig.hike.fix.Set(FixAtSummit());
    NameStore names;
    NamingState naming;
    backend.SetDialogDriver([&](WindowHandle dialog, int) {
        GpsFix later = FixAtSummit();  // walked on while the dialog is open
        later.lon += 0.01;
        CopyField(later.timeText, "11:09:00");
        // The shared fix changes after the press but before OK. Were it read again on OK, the
        // point would get 11:09:00 and a longitude 0.01 further east.
        rig.hike.fix.Set(later);
        SetDlgItemText(dialog, kNameEdit, u"정상,북봉");
        backend.SendDialogCommand(dialog, kIdOk);
    });
    RegisterPoint(nullptr, rig.hike, rig.recorder, names, naming);
    const std::string name = Cp949FromUtf8("정상，북봉");
    ASSERT_EQ(rig.hike.stores.waypoints.count.load(), 1u);
    // Positions in the store count from 1, so the first point is at 1.
    const Waypoint& point = StoreAt(rig.hike.stores.waypoints, 1);
    EXPECT_EQ(FieldText(point.name), name);
    EXPECT_EQ(point.lon, 127.012345);
    EXPECT_EQ(FieldText(point.timeText), "11:02:03");
    WritePendingPoints(rig.recorder);
    ASSERT_TRUE(CloseTrackFile(rig.recorder, false));
    const std::vector<std::string> lines = ReadLines(rig.TrackPath());
    ASSERT_FALSE(lines.empty());
    // The comma in the name has become a full-width one, which keeps the line at ten fields.
    EXPECT_EQ(lines.back(), "p,127.012345,37.654321,2009-03-12,11:02:03,836.5," + name + ",0,0,0");
}

TEST(RegisterPoint, APointRegisteredWhileTheCardIsOutIsWrittenWhenItIsBack) {
    RecordingBackend backend;
    RecordingRig rig;
    rig.recorder.writeBytes = FaultyCard::Write;
    rig.CreateFile();
    rig.hike.fix.Set(FixAtSummit());
    NameStore names;
    NamingState naming;
    AcceptTypedName(backend, u"샘터");
    const std::filesystem::path card = rig.root.path, away = card.string() + ".away";
    // The descriptor exists only once the file has been created. Its writes fail from here on, and
    // moving the folder away keeps the path from being opened again.
    FaultyCard::pulledFd = rig.recorder.file.fd;
    std::filesystem::rename(card, away);
    RegisterPoint(nullptr, rig.hike, rig.recorder, names, naming);
    // This attempt has to fail and must keep the point pending, or it would be lost.
    WritePendingPoints(rig.recorder);
    std::filesystem::rename(away, card);
    GpsFix next = FixAtSummit();
    next.lon += 0.001;
    // The old descriptor is still marked as pulled though the folder is back, so the recorder can
    // get through only by opening the file anew.
    RecordFix(rig.recorder, rig.hike, next, rig.settings.Get());
    ASSERT_TRUE(CloseTrackFile(rig.recorder, false));
    FaultyCard::pulledFd = -1;
    const std::vector<std::string> lines = ReadLines(rig.TrackPath());
    ASSERT_GE(lines.size(), 2u);
    // The waiting point goes out before the new fix, so the file keeps the order in which things
    // happened.
    EXPECT_EQ(lines[lines.size() - 2], "p,127.012345,37.654321,2009-03-12,11:02:03,836.5," + Cp949FromUtf8("샘터") + ",0,0,0");
    EXPECT_EQ(lines.back().substr(0, 2), "t,");
}
