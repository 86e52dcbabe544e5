/*
 * Drives real dialogs through a table of control operations and checks the answer to each one. A
 * case names a dialog template and a list of steps; RunControlCases opens that dialog, sends the
 * steps in order to the installed backend from inside the InitDialog message, compares number and
 * text with the table, then closes the dialog. Steps of one case share the dialog, so each builds
 * on what the earlier ones left behind, while the next case starts with a newly opened one. A
 * backend must be installed before the run.
 */
#include "support/control_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp949.h"  // Utf8FromUtf16

namespace {

using Op = Backend::ControlOp;

// One operation and its expected answer. Fields an operation has no use for hold 0 or an empty
// text, so that the rows keep one shape.
struct ControlStep {
    Op op;
    int id;
    // May be out of range on purpose. With three entries present, ListInsert at -1 appends and
    // answers 3, and ListInsert at 99 then appends too and answers 4; ListText at -1 or past the
    // end answers -1 instead.
    int index;                  // Insert, Text, SetSel; SetCheck: 0/1
    std::u16string_view text;   // what Add, Insert and SetText give
    // An entry's index, a count, a check state or a text length in UTF-16 units, so "북한산 정상" gives
    // 6. -1 stands for no selection, no such entry or an operation that does not apply, but
    // SetText, SetCheck and Focus answer -1 even when they work; only a later GetText or GetCheck
    // step shows their effect.
    int value;                  // what comes back
    // Empty both for an empty text and for none at all; the value tells them apart: 0 for an empty
    // edit box, -1 for an unknown id.
    std::u16string_view read;   // the text that comes back
};

// A dialog and the steps run in it. The legend is put into the trace of a failed check, so it
// should name the rule the case stands for.
struct ControlCase {
    const char* legend;
    int templateId;  // 107 settings, 108 naming, 129 point list
    std::vector<ControlStep> steps;
};

// Controls of the templates used.
constexpr int kNameEdit = 1002, kNameList = 1025, kPointList = 1019;  // 108, 108, 129
// The ids belong to template 107 only; a step that uses one with another template would address a
// control that this table does not expect there.
constexpr int kBaudRate = 1004, kAutoScroll = 3017;                    // 107

// Inserting or removing a step shifts the indexes and counts expected after it. In the selection
// case "b" is selected at index 1; inserting "z" at 1 moves the selection to 2 along with "b", and
// inserting "y" at 3 leaves it there. Four entries then exist, so ListSetSel with 4 is out of
// range, answers -1 and also clears the selection. In the wrong-kind cases a count or text is read
// after the refused operation to prove that nothing changed.
const ControlCase kCases[] = {
    {"a list box adds, inserts and reads its entries", 108, {
        {Op::ListCount, kNameList, 0, u"", 0, u""},
        {Op::ListAdd, kNameList, 0, u"정상", 0, u""},
        {Op::ListAdd, kNameList, 0, u"고개", 1, u""},
        {Op::ListInsert, kNameList, 1, u"약수터", 1, u""},
        {Op::ListInsert, kNameList, -1, u"끝", 3, u""},
        {Op::ListInsert, kNameList, 99, u"너머", 4, u""},
        {Op::ListCount, kNameList, 0, u"", 5, u""},
        {Op::ListText, kNameList, 1, u"", 3, u"약수터"},
        {Op::ListText, kNameList, 2, u"", 2, u"고개"},
        {Op::ListText, kNameList, 4, u"", 2, u"너머"},
        {Op::ListText, kNameList, 5, u"", -1, u""},
        {Op::ListText, kNameList, -1, u"", -1, u""},
    }},
    {"a list box's selection stays on its entry and goes with a reset", 108, {
        {Op::ListGetSel, kNameList, 0, u"", -1, u""},
        {Op::ListAdd, kNameList, 0, u"a", 0, u""},
        {Op::ListAdd, kNameList, 0, u"b", 1, u""},
        {Op::ListSetSel, kNameList, 1, u"", 1, u""},
        {Op::ListGetSel, kNameList, 0, u"", 1, u""},
        {Op::ListInsert, kNameList, 1, u"z", 1, u""},
        {Op::ListGetSel, kNameList, 0, u"", 2, u""},
        {Op::ListText, kNameList, 2, u"", 1, u"b"},
        {Op::ListInsert, kNameList, 3, u"y", 3, u""},
        {Op::ListGetSel, kNameList, 0, u"", 2, u""},
        {Op::ListSetSel, kNameList, 4, u"", -1, u""},
        {Op::ListGetSel, kNameList, 0, u"", -1, u""},
        {Op::ListSetSel, kNameList, 0, u"", 0, u""},
        {Op::ListSetSel, kNameList, -1, u"", -1, u""},
        {Op::ListSetSel, kNameList, 3, u"", 3, u""},
        {Op::ListReset, kNameList, 0, u"", 0, u""},
        {Op::ListGetSel, kNameList, 0, u"", -1, u""},
        {Op::ListCount, kNameList, 0, u"", 0, u""},
        {Op::ListText, kNameList, 0, u"", -1, u""},
    }},
    {"a list box that shows no selection keeps none", 129, {
        {Op::ListAdd, kPointList, 0, u"10:23(01:15) 정상", 0, u""},
        {Op::ListSetSel, kPointList, 0, u"", -1, u""},
        {Op::ListGetSel, kPointList, 0, u"", -1, u""},
    }},
    {"a drop-down list selects nothing as entries are added", 107, {
        {Op::ComboCount, kBaudRate, 0, u"", 0, u""},
        {Op::ComboAdd, kBaudRate, 0, u"4800", 0, u""},
        {Op::ComboAdd, kBaudRate, 0, u"9600", 1, u""},
        {Op::ComboGetSel, kBaudRate, 0, u"", -1, u""},
        {Op::GetText, kBaudRate, 0, u"", 0, u""},
        {Op::ComboSetSel, kBaudRate, 1, u"", 1, u""},
        {Op::ComboGetSel, kBaudRate, 0, u"", 1, u""},
        {Op::GetText, kBaudRate, 0, u"", 4, u"9600"},
        {Op::ComboAdd, kBaudRate, 0, u"19200", 2, u""},
        {Op::ComboGetSel, kBaudRate, 0, u"", 1, u""},
        {Op::ComboText, kBaudRate, 2, u"", 5, u"19200"},
        {Op::ComboText, kBaudRate, 3, u"", -1, u""},
        {Op::ComboText, kBaudRate, -1, u"", -1, u""},
        {Op::ComboSetSel, kBaudRate, 3, u"", -1, u""},
        {Op::ComboGetSel, kBaudRate, 0, u"", -1, u""},
        {Op::GetText, kBaudRate, 0, u"", 0, u""},
        {Op::ComboCount, kBaudRate, 0, u"", 3, u""},
    }},
    {"a check box", 107, {
        {Op::GetCheck, kAutoScroll, 0, u"", 0, u""},
        {Op::SetCheck, kAutoScroll, 1, u"", -1, u""},
        {Op::GetCheck, kAutoScroll, 0, u"", 1, u""},
        {Op::SetCheck, kAutoScroll, 0, u"", -1, u""},
        {Op::GetCheck, kAutoScroll, 0, u"", 0, u""},
        {Op::GetText, kAutoScroll, 0, u"", 7, u"화면 자동이동"},
    }},
    {"edit boxes and buttons keep their texts", 108, {
        {Op::GetText, kNameEdit, 0, u"", 0, u""},
        {Op::SetText, kNameEdit, 0, u"북한산 정상", -1, u""},
        {Op::GetText, kNameEdit, 0, u"", 6, u"북한산 정상"},
        {Op::Focus, kNameEdit, 0, u"", -1, u""},
        {Op::GetText, kIdOk, 0, u"", 2, u"OK"},
        {Op::SetText, kIdCancel, 0, u"닫기", -1, u""},
        {Op::GetText, kIdCancel, 0, u"", 2, u"닫기"},
    }},
    {"an operation for another kind of control does nothing", 107, {
        {Op::ListAdd, kBaudRate, 0, u"x", -1, u""},
        {Op::ListCount, kBaudRate, 0, u"", -1, u""},
        {Op::ListSetSel, kBaudRate, 0, u"", -1, u""},
        {Op::ComboCount, kBaudRate, 0, u"", 0, u""},
        {Op::SetText, kBaudRate, 0, u"x", -1, u""},
        {Op::GetText, kBaudRate, 0, u"", 0, u""},
        {Op::SetCheck, kBaudRate, 1, u"", -1, u""},
        {Op::GetCheck, kBaudRate, 0, u"", -1, u""},
        {Op::ComboAdd, kAutoScroll, 0, u"x", -1, u""},
        {Op::ListText, kAutoScroll, 0, u"", -1, u""},
        {Op::GetCheck, kIdOk, 0, u"", -1, u""},
    }},
    {"an operation for another kind of control does nothing (list and edit)", 108, {
        {Op::ComboAdd, kNameList, 0, u"x", -1, u""},
        {Op::ListCount, kNameList, 0, u"", 0, u""},
        {Op::SetText, kNameList, 0, u"x", -1, u""},
        {Op::GetText, kNameList, 0, u"", -1, u""},
        {Op::GetCheck, kNameList, 0, u"", -1, u""},
        {Op::ListAdd, kNameEdit, 0, u"x", -1, u""},
        {Op::GetText, kNameEdit, 0, u"", 0, u""},
        {Op::SetCheck, kNameEdit, 1, u"", -1, u""},
        {Op::GetCheck, kNameEdit, 0, u"", -1, u""},
    }},
    {"unknown ids and unnamed labels read as nothing", 107, {
        {Op::ListAdd, 9999, 0, u"x", -1, u""},
        {Op::ListCount, 9999, 0, u"", -1, u""},
        {Op::ComboGetSel, 9999, 0, u"", -1, u""},
        {Op::SetText, 9999, 0, u"x", -1, u""},
        {Op::GetText, 9999, 0, u"", -1, u""},
        {Op::GetCheck, 9999, 0, u"", -1, u""},
        {Op::GetText, kStaticId, 0, u"", -1, u""},
    }},
};

}  // namespace

// Runs the cases one after another, each in its own dialog. A failed step does not stop the rest,
// so one run reports every difference.
void RunControlCases(WindowHandle owner) {
    Backend* backend = PlatformBackend();
    // Ends the whole function when no backend is installed, since the steps below call through
    // this pointer.
    ASSERT_NE(backend, nullptr);
    for (const ControlCase& c : kCases) {
        SCOPED_TRACE(c.legend);
        // Set from inside the callback and checked after DialogBox returns; without it, a dialog
        // that never sent InitDialog would skip its steps unnoticed.
        bool ran = false;
        const int result = DialogBox(c.templateId, owner, [&](WindowHandle dialog, const Message& m) {
            // The steps run on this one message; for others false tells the dialog that the
            // callback did not handle them.
            if (m.kind != MessageKind::InitDialog) return false;
            ran = true;
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const ControlStep& s = c.steps[i];
                // Counts from 1, so "step 3" is the third row of the case.
                SCOPED_TRACE("step " + std::to_string(i + 1));
                const Backend::ControlResult r = backend->Control(dialog, {s.op, s.id, s.index, s.text});
                // EXPECT rather than ASSERT: a gtest ASSERT returns without a value, which does
                // not compile in a callback that returns bool, and it would also leave the dialog
                // open.
                EXPECT_EQ(r.value, s.value);
                // Both sides are turned into UTF-8 so that a mismatch prints as readable text.
                EXPECT_EQ(Utf8FromUtf16(r.text), Utf8FromUtf16(s.read));
            }
            // Closes the dialog once the steps are through; without it DialogBox would go on
            // waiting for a user.
            EndDialog(dialog, kIdOk);
            return true;
        });
        EXPECT_TRUE(ran);
        // The code given to EndDialog has to come back as DialogBox's result.
        EXPECT_EQ(result, kIdOk);
    }
}
