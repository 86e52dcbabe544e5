/*
 * Compares the dialog template table with ids, captions and control sets written out by hand, then
 * checks the conversion from dialog units to pixels. Templates are looked up by id through
 * FindDialogTemplate, while AllDialogTemplates supplies the total. The tests share no state and
 * open no window.
 */
#include "resources/dialog_templates.h"

#include <gtest/gtest.h>

#include <set>

TEST(DialogTemplates, EveryTemplateIsThereWithItsControlIds) {
    struct Case {
        int id;
        std::set<int> controls;
        const char16_t* caption;
    };
    static const Case cases[] = {
        {107, {1003, 1004, 3017, 3018, 3019, 3020, 3021, 3022, 3023, 1005, 1, 2}, u"환경 설정"},
        {108, {1002, 1025, 1027, 1028, 1029, 1, 2}, u""},
        {109, {1}, u"Vorneka는..."},
        {128, {1018, 2, 3}, u"종료"},
        {129, {1019}, u""},
        {130, {1021}, u""},
        {131, {}, u""},
        {132, {1006, 1007}, u""},
        {133, {1026, 2, 3}, u"등산로 설정/변경"},
    };
    // With the total equal to the number of cases, and each distinct id found below, the table can
    // hold no template that is not listed here.
    ASSERT_EQ(AllDialogTemplates().size(), std::size(cases));
    for (const Case& c : cases) {
        const DialogTemplate* t = FindDialogTemplate(c.id);
        ASSERT_NE(t, nullptr) << c.id;
        std::set<int> ids;
        for (const ControlTemplate& control : t->controls) {
            // Static controls share one id, so they are left out before the check that ids do not
            // repeat within a dialog.
            if (control.id == kStaticId) continue;
            EXPECT_TRUE(ids.insert(control.id).second) << c.id << " " << control.id;
        }
        EXPECT_EQ(ids, c.controls) << c.id;
        EXPECT_EQ(t->caption, c.caption) << c.id;
        EXPECT_EQ(t->modalFrame, c.id == 128 || c.id == 133) << c.id;
    }
    EXPECT_EQ(FindDialogTemplate(110), nullptr);
}

TEST(DialogTemplates, DialogUnitsConvertLikeTheDialogManager) {
    // Base units 7 x 14: across du * 7 / 4, down du * 14 / 8, halves rounded up.
    struct Case {
        DialogUnits box;
        Rect px;
        const char* legend;
    };
    // Position and size are rounded separately and then added: the list's right edge is 4 + 235 =
    // 239, while rounding the edge itself, 136 * 7 / 4, would give 238.
    static const Case cases[] = {
        {{0, 0, 139, 154}, {0, 0, 243, 270}, "summary page: 243.25 -> 243, 269.5 -> 270"},
        {{2, 12, 134, 138}, {4, 21, 239, 263}, "list 1021: 3.5 -> 4, 234.5 -> 235"},
        {{98, 1, 35, 13}, {172, 2, 233, 25}, "OK of 107: 171.5 -> 172, 1.75 -> 2, 61.25 -> 61, 22.75 -> 23"},
        {{5, 5, 126, 81}, {9, 9, 230, 151}, "exit dialog frame"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogUnitsToPixels(c.box, DialogBaseUnits{}), c.px) << c.legend;
    }
    EXPECT_EQ(DialogUnitsToPixels({4, 8, 4, 8}, DialogBaseUnits{8, 16}), (Rect{8, 16, 16, 32}));
}

TEST(DialogTemplates, TextsOfTheSmallDialogs) {
    const DialogTemplate* t133 = FindDialogTemplate(133);
    ASSERT_NE(t133, nullptr);
    std::set<std::u16string_view> texts;
    for (const ControlTemplate& c : t133->controls) texts.insert(c.text);
    // Comparing sets leaves the order of the controls open; below, controls[0] does fix the first
    // place.
    EXPECT_EQ(texts, (std::set<std::u16string_view>{u"순뱡향으로 설정", u"취소", u"역방향으로 설정",
                                                     u"등산로를 설정(변경)할까요?"}));
    const DialogTemplate* t128 = FindDialogTemplate(128);
    ASSERT_NE(t128, nullptr);
    EXPECT_EQ(t128->controls[0].kind, ControlKind::DefaultButton);
    EXPECT_EQ(t128->controls[0].text, u"저장후 종료");
}
