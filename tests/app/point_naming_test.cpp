/*
 * Covers the way a point gets its name and how it is then listed. ComposeName builds the text from
 * a list choice, PointNameBytes turns it into bounded CP949 bytes, and RunNamingDialog joins both
 * with a counter kept in NamingState between openings. The name editor changes the presets those
 * lists offer, and the point list shows clock time, time since the start and name. The 58 presets
 * are split over four lists, so much here checks the step from list and index to preset number.
 */
#include <gtest/gtest.h>

#include "app/dialogs/name_editor.h"
#include "app/dialogs/naming.h"
#include "app/dialogs/point_list.h"
#include "core/cp949.h"
#include "core/platform/recording_backend.h"
#include "core/text.h"

namespace {

// Each preset carries its own number, so a wrong offset shows in the result. The named ones sit at
// edges: 0 and 13 begin a list, 57 ends the last; 5 is empty for the case that appends nothing.
NameStore PresetNames() {
    NameStore names;
    for (std::size_t i = 0; i < kNameCount; ++i) SetNameEntry(names, i, Utf16FromUtf8("n" + std::to_string(i)));
    SetNameEntry(names, 0, u"정상");
    SetNameEntry(names, 13, u"고개");
    SetNameEntry(names, 57, u"샘");
    SetNameEntry(names, 5, u"");
    return names;
}

}  // namespace

// List 1025 has two fixed lines first, so index 14 is preset 14 - 2 = 12. The other three start at
// 13, 28 and 43 with 15 names each: index 14 of list 1029 is 43 + 14 = 57, and index 15 would be
// 58, past the end.
TEST(PointNaming, ListChoicesComposeTheName) {
    const NameStore names = PresetNames();
    struct Case {
        int list, index;
        // Two texts are needed because list 1025 builds on the last chosen text and drops what was
        // typed, while the other lists keep the typing.
        const char16_t* nameText;  // as last set by a list choice
        const char16_t* editText;  // what the edit box shows
        int counter;
        const char16_t* expected;
        const char* legend;
    };
    static const Case cases[] = {
        {1025, 0, u"정상", u"정상 typed", 1, u"", "(지우기) clears"},
        {1025, 1, u"정상", u"x", 1, u"P01", "the automatic name of the first dialog"},
        {1025, 1, u"", u"", 123, u"P123", "three digits past 99"},
        {1025, 2, u"P01", u"P01 typed", 1, u"P01정상", "first list appends to the text as last set, typing dropped"},
        {1025, 7, u"a", u"b", 1, u"a", "an empty preset name appends nothing"},
        {1025, 14, u"", u"", 1, u"n12", "last entry of the first list is preset 12"},
        {1027, 0, u"old", u"P01 typed", 1, u"P01 typed고개", "other lists append to the edit box"},
        {1028, 0, u"", u"", 1, u"n28", "list 1028 starts at 28"},
        {1029, 14, u"", u"x", 1, u"x샘", "list 1029 ends at 57"},
        {1029, 15, u"", u"x", 1, u"x", "past the list appends nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeName(names, c.list, c.index, c.nameText, c.editText, c.counter), c.expected) << c.legend;
    }
}

TEST(PointNaming, NameBytesStayWithinTheLimits) {
    // A Korean character takes two bytes here, so 31 of them make 62 and the 63rd byte would be
    // half a character. With one letter in front, 1 + 62 fills the limit exactly.
    const std::u16string hangul63(63, u'가');  // 126 bytes in CP949
    const std::u16string ascii64(64, u'a');
    struct Case {
        std::u16string text;
        std::string expected;
        const char* legend;
    };
    const Case cases[] = {
        {u"", "", "empty stays empty"},
        {u"정상", Cp949FromUtf8("정상"), "plain Korean"},
        {ascii64, std::string(63, 'a'), "64 characters: the 64th is cut"},
        {hangul63, Cp949FromUtf16(std::u16string(31, u'가')), "63 bytes are never cut inside a character"},
        {u"a" + std::u16string(40, u'가'), "a" + Cp949FromUtf16(std::u16string(31, u'가')), "odd start fills 63"},
        {u"샘,물", Cp949FromUtf8("샘，물"), "a comma becomes the full-width comma"},
        {u"정상😀", Cp949FromUtf8("정상?"), "a character CP949 cannot hold becomes ?"},
        {std::u16string(62, u'a') + u"😀", std::string(62, 'a'), "a surrogate pair cut at 63 units goes whole"},
    };
    for (const Case& c : cases) {
        const std::string bytes = PointNameBytes(c.text);
        EXPECT_EQ(bytes, c.expected) << c.legend;
        EXPECT_LE(bytes.size(), kPointNameBytes) << c.legend;
    }
}

TEST(PointNaming, DialogCountsItsOpeningsAndRefusesAnEmptyName) {
    RecordingBackend backend;
    const NameStore names = PresetNames();
    // One state serves all three openings. A cancelled opening uses up no number, so the second
    // offers P01 again, and only after that is accepted does the third offer P02.
    NamingState state;
    std::string name;
    std::vector<std::u16string> seen;
    // Cancel, then accept "P01", then pick "(지우기)" and OK (stays open) and
    // then "( P xx )" again: P02.
    int round = 0;
    // The driver runs inside RunNamingDialog and plays the user, so it must be set before the
    // first call.
    backend.SetDialogDriver([&](WindowHandle dialog, int templateId) {
        ASSERT_EQ(templateId, 108);
        EXPECT_TRUE(backend.DialogIsFullScreen(dialog));
        // Two fixed lines and presets 0 to 12 make 15.
        EXPECT_EQ(ListGetCount(dialog, 1025), 15);
        EXPECT_EQ(ListGetText(dialog, 1025, 0), kClearEntry);
        EXPECT_EQ(ListGetText(dialog, 1025, 1), kAutoNameEntry);
        EXPECT_EQ(ListGetText(dialog, 1025, 2), u"정상");
        EXPECT_EQ(ListGetCount(dialog, 1029), 15);
        ListSetCurSel(dialog, 1025, 1);
        // Setting the selection from code sends no notification, so the test sends the one a
        // user's tap would cause.
        backend.SendDialogCommand(dialog, 1025, kNotifySelChange);
        seen.push_back(GetDlgItemText(dialog, kNameEdit));
        if (round == 0) {
            backend.SendDialogCommand(dialog, kIdCancel);
        } else if (round == 1) {
            backend.SendDialogCommand(dialog, kIdOk);
        } else {
            ListSetCurSel(dialog, 1025, 0);
            backend.SendDialogCommand(dialog, 1025, kNotifySelChange);
            backend.SendDialogCommand(dialog, kIdOk);  // empty: stays open
            // These choices can only work if the OK on the empty name left the dialog open. The
            // automatic name is P02 once more, as the number stays the same within one opening.
            ListSetCurSel(dialog, 1025, 1);
            backend.SendDialogCommand(dialog, 1025, kNotifySelChange);
            ListSetCurSel(dialog, 1027, 0);
            backend.SendDialogCommand(dialog, 1027, kNotifySelChange);
            EXPECT_EQ(ListGetCurSel(dialog, 1025), -1) << "a choice clears the other lists";
            backend.SendDialogCommand(dialog, kIdOk);
        }
        ++round;
    });
    EXPECT_FALSE(RunNamingDialog(nullptr, names, state, name));
    EXPECT_TRUE(RunNamingDialog(nullptr, names, state, name));
    EXPECT_EQ(name, "P01");
    EXPECT_TRUE(RunNamingDialog(nullptr, names, state, name));
    EXPECT_EQ(name, Cp949FromUtf8("P02고개"));
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"P01", u"P01", u"P02"}));
}

TEST(NameEditor, ChoicesAndChangesFollowTheirLists) {
    NameStore names;
    NameEditorState state;
    // Without a choice the text goes into entry 0 and no list is refreshed.
    EXPECT_EQ(ApplyNameEntry(state, names, u"첫째"), 0);
    EXPECT_EQ(NameEntry(names, 0), u"첫째");
    EXPECT_TRUE(state.changed);
    // Unlike the naming dialog, the editor has no fixed lines, so indexes 0 to 12 are presets 0 to
    // 12 and 13 is refused.
    EXPECT_FALSE(ChooseNameEntry(state, 1025, 13)) << "list 1025 of the editor holds 13 names";
    EXPECT_FALSE(ChooseNameEntry(state, 1019, 0));
    ASSERT_TRUE(ChooseNameEntry(state, 1028, 2));
    EXPECT_EQ(state.currentEntry, 30u);
    // Index 2 of list 1028 is entry 28 + 2 = 30. The result is the list whose line has to be
    // refreshed, or 0 for none.
    EXPECT_EQ(ApplyNameEntry(state, names, std::u16string(40, u'가')), 1028);
    EXPECT_EQ(NameEntry(names, 30), std::u16string(31, u'가'));
    // The list is forgotten, the entry is kept for the next "수정".
    EXPECT_EQ(ApplyNameEntry(state, names, u"다시"), 0);
    EXPECT_EQ(NameEntry(names, 30), u"다시");
}

// Seconds are dropped, not rounded: 4500 s are 75 minutes, shown as 01:15, and 59 s stay 00:00.
// Hours are not wrapped at a day, so 360420 s give 100:07.
TEST(PointList, LinesShowClockElapsedTimeAndName) {
    struct Case {
        const char* time;
        std::int32_t elapsed;  // seconds
        const char* expected;
        const char* legend;
    };
    static const Case cases[] = {
        {"10:23:45", 4500, "10:23(01:15) 정상", "1 h 15 min"},
        {"10:23:45", 59, "10:23(00:00) 정상", "under a minute"},
        {"10:23:45", -1, "10:23(--:--) 정상", "before the start"},
        {"09:00:00", 100 * 3600 + 7 * 60, "09:00(100:07) 정상", "three digits past 99 hours"},
        {"", 0, "(00:00) 정상", "no clock time yet"},
    };
    for (const Case& c : cases) {
        Waypoint point;
        CopyField(point.name, Cp949FromUtf8("정상"));
        CopyField(point.timeText, c.time);
        EXPECT_EQ(Utf8FromCp949(PointListLine(point, c.elapsed)), c.expected) << c.legend;
    }
}

TEST(PointList, ElapsedTimeIsMeasuredFromTheHikeStart) {
    HikeClock clock;
    HikeStart start{2008, 6, 21, 9, 0, 0};
    Waypoint point;
    CopyField(point.dateText, "2008-06-21");
    CopyField(point.timeText, "10:15:30");
    clock.useGivenTime = 1;
    // From 9:00:00 to 10:15:30 is 3600 + 900 + 30 = 4530 s. A point one second before the start
    // gives -1, which the list shows as dashes.
    EXPECT_EQ(PointElapsedSeconds(point, start, clock), 4530);
    CopyField(point.timeText, "08:59:59");
    EXPECT_EQ(PointElapsedSeconds(point, start, clock), -1);
}
