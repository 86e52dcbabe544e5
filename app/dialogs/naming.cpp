/*
 * Lets the user compose a point's name and returns it as CP949 bytes. Each list choice goes
 * through ComposeName, whose result is kept in NamingState and shown in the edit box, where it can
 * still be changed; on OK the box's text, not the kept name, passes through PointNameBytes. The
 * counter in NamingState outlives the dialog, so automatic names go on from one opening to the
 * next.
 */
#include "app/dialogs/naming.h"

#include "app/dialogs/dialogs.h"

#include <cstdio>

#include "core/cp949.h"

namespace {

constexpr int kPresetsInFirstList = 2;

// The entry number of the preset name at `index` of `listBox`, or -1.
int PresetEntry(int listBox, int index) {
    if (index < 0) return -1;
    for (const NameGroup& group : kNameGroups) {
        if (group.listBox != listBox) continue;
        // Indexes 0 and 1 of the first list are the clear and automatic entries, so its index 2 is
        // the group's first name; the other lists start at 0.
        const int k = listBox == kNameList1 ? index - kPresetsInFirstList : index;
        if (k < 0 || k >= static_cast<int>(group.count)) return -1;
        return static_cast<int>(group.first) + k;
    }
    return -1;
}

std::u16string AutoName(std::int32_t counter) {
    char text[16];
    // Two digits are a minimum: 7 gives P07 and 123 gives P123.
    std::snprintf(text, sizeof text, "P%02d", counter);
    return Utf16FromUtf8(text);
}

// The two fixed entries must go in first, because PresetEntry and ComposeName count on them at
// indexes 0 and 1.
void FillLists(WindowHandle dialog, const NameStore& names) {
    ListAddString(dialog, kNameList1, kClearEntry);
    ListAddString(dialog, kNameList1, kAutoNameEntry);
    for (const NameGroup& group : kNameGroups) {
        for (std::uint32_t i = 0; i < group.count; ++i) {
            ListAddString(dialog, group.listBox, NameEntry(names, group.first + i));
        }
    }
}

bool IsNameList(int id) {
    for (const NameGroup& group : kNameGroups) {
        if (group.listBox == id) return true;
    }
    return false;
}

// Puts the composed name into the edit box with the caret at its end.
void ShowName(WindowHandle dialog, std::u16string_view name) {
    SetDlgItemText(dialog, kNameEdit, name);
    SetFocus(dialog, kNameEdit);
    if (DeviceContext* dc = GetDC(dialog)) {
        const Size extent = GetTextExtent(dc, name);
        ReleaseDC(dialog, dc);
        SetCaretPos(dialog, extent.cx, 0);
    }
}

}  // namespace

std::u16string ComposeName(const NameStore& names, int listBox, int index, std::u16string_view nameText,
                           std::u16string_view editText, std::int32_t autoCounter) {
    if (listBox == kNameList1) {
        if (index == 0) return {};
        if (index == 1) return AutoName(autoCounter);
    }
    const int entry = PresetEntry(listBox, index);
    // With P01 kept and P01a in the box, the first list continues from P01 and drops the typed
    // letter, while the other lists continue from P01a.
    std::u16string name(listBox == kNameList1 ? nameText : editText);
    if (entry >= 0) name += NameEntry(names, static_cast<std::size_t>(entry));
    return name;
}

std::string PointNameBytes(std::u16string_view editText) {
    std::size_t length = std::min(editText.size(), kPointNameChars);
    // A cut after a high surrogate would leave half a character: if units 62 and 63 are a pair,
    // the length drops from 63 to 62.
    if (length < editText.size() && length > 0 && editText[length - 1] >= 0xD800 && editText[length - 1] <= 0xDBFF)
        --length;
    std::u16string text(editText.substr(0, length));
    for (char16_t& c : text) {
        if (c == u',') c = u'，';
    }
    std::string bytes = Cp949FromUtf16(text);
    // A Hangul syllable takes two bytes in CP949, so 31 of them, 62 bytes, fit; a 32nd would need
    // bytes 63 and 64.
    bytes.resize(Cp949FitLength(bytes, kPointNameBytes));
    return bytes;
}

bool RunNamingDialog(WindowHandle owner, const NameStore& names, NamingState& state, std::string& nameBytes) {
    const int result = DialogBox(kNameDialog, owner, [&](WindowHandle dialog, const Message& message) {
        if (message.kind == MessageKind::InitDialog) {
            SHInitDialog(dialog);
            // The first opening uses number 1; OK keeps it, so the next gets 2, while cancel gives
            // it back.
            state.autoCounter.fetch_add(1);
            state.nameText.clear();
            FillLists(dialog, names);
            return true;
        }
        if (message.kind != MessageKind::Command) return false;
        const int id = message.command;
        if (IsNameList(id) && message.notify == kNotifySelChange) {
            for (const NameGroup& group : kNameGroups) {
                if (group.listBox != id) ListSetCurSel(dialog, group.listBox, -1);
            }
            const int index = ListGetCurSel(dialog, id);
            if (index < 0) return true;
            const std::u16string edit = GetDlgItemText(dialog, kNameEdit);
            state.nameText = ComposeName(names, id, index, state.nameText, edit, state.autoCounter.load());
            ShowName(dialog, state.nameText);
            return true;
        }
        if (id == kIdOk) {
            // Asking for more than kPointNameChars leaves the cut to PointNameBytes, whose
            // surrogate check works only when it sees a longer text.
            std::string bytes = PointNameBytes(GetDlgItemText(dialog, kNameEdit, kPointNameChars + 1));
            if (bytes.empty()) return true;  // nothing to register: the dialog stays
            nameBytes = std::move(bytes);
            EndDialog(dialog, 1);
            return true;
        }
        if (id == kIdCancel) {
            state.autoCounter.fetch_sub(1);
            EndDialog(dialog, 0);
            return true;
        }
        return false;
    });
    return result == 1;
}

bool NamePointDialog(AppState& app, WindowHandle window, std::string& nameBytes) {
    return RunNamingDialog(window, app.names, app.naming, nameBytes);
}
