/*
 * Runs the name dialog as an editor of the preset names. Choosing a list entry makes it the
 * current one and copies it to the edit box; the apply button writes the box back into the
 * NameStore in memory and refills the list the entry came from. Closing ends the dialog with 1
 * after a change, and only that result makes RunNameEditor write the file.
 */
#include "app/dialogs/name_editor.h"

#include "app/dialogs/dialogs.h"
#include "app/dialogs/naming.h"
#include "core/captions.h"

namespace {

// Doubles as the test for whether a command id is one of the name lists; null means it is not.
const NameGroup* GroupOf(int listBox) {
    for (const NameGroup& group : kNameGroups) {
        if (group.listBox == listBox) return &group;
    }
    return nullptr;
}

void FillGroup(WindowHandle dialog, const NameStore& names, const NameGroup& group) {
    ListResetContent(dialog, group.listBox);
    for (std::uint32_t i = 0; i < group.count; ++i) ListAddString(dialog, group.listBox, NameEntry(names, group.first + i));
}

}  // namespace

// A group with first 20 and count 10 turns index 3 into entry 23 and refuses index 10; a refusal
// leaves the state as it was.
bool ChooseNameEntry(NameEditorState& state, int listBox, int index) {
    const NameGroup* group = GroupOf(listBox);
    if (!group || index < 0 || index >= static_cast<int>(group->count)) return false;
    state.currentEntry = group->first + static_cast<std::size_t>(index);
    state.chosenList = listBox;
    return true;
}

int ApplyNameEntry(NameEditorState& state, NameStore& names, std::u16string_view text) {
    SetNameEntry(names, state.currentEntry, text.substr(0, std::min(text.size(), kNameLength)));
    state.changed = true;
    // Read before the reset, so the caller still learns which list shows the old text.
    const int refresh = state.chosenList;
    state.chosenList = 0;
    return refresh;
}

void RunNameEditor(WindowHandle owner, NameStore& names, NameEditorState& state, const std::filesystem::path& path) {
    const int result = DialogBox(kNameDialog, owner, [&](WindowHandle dialog, const Message& message) {
        if (message.kind == MessageKind::InitDialog) {
            SHInitDialog(dialog);
            SetDlgItemText(dialog, kIdOk, kEditorApplyText);
            SetDlgItemText(dialog, kIdCancel, kEditorCloseText);
            for (const NameGroup& group : kNameGroups) FillGroup(dialog, names, group);
            return true;
        }
        if (message.kind != MessageKind::Command) return false;
        const int id = message.command;
        if (GroupOf(id) && message.notify == kNotifySelChange) {
            // The lists act as one choice: picking in one clears the marks in the others.
            for (const NameGroup& group : kNameGroups) {
                if (group.listBox != id) ListSetCurSel(dialog, group.listBox, -1);
            }
            if (!ChooseNameEntry(state, id, ListGetCurSel(dialog, id))) return true;
            SetDlgItemText(dialog, kNameEdit, NameEntry(names, state.currentEntry));
            SetFocus(dialog, kNameEdit);
            return true;
        }
        if (id == kIdOk) {
            const int refresh = ApplyNameEntry(state, names, GetDlgItemText(dialog, kNameEdit, kNameLength));
            if (const NameGroup* group = GroupOf(refresh)) FillGroup(dialog, names, *group);
            return true;
        }
        if (id == kIdCancel) {
            // The flag is taken and cleared before the file is written; RunNameEditor sets it
            // again if the write fails.
            const bool changed = state.changed;
            state.changed = false;
            EndDialog(dialog, changed ? 1 : 0);
            return true;
        }
        return false;
    });
    if (result != 1) return;
    if (!WriteNameFile(names, path)) {
        // Nothing is lost: the names stay in memory and the next close of the
        // editor tries again.
        state.changed = true;
        MessageBox(owner, kNameFileWriteErrorText, kCaptionError);
    }
}

void EditNamesCommand(AppState& app, WindowHandle window) {
    RunNameEditor(window, app.names, app.nameEditor, ProgramFile(app, kNameFileName));
}
