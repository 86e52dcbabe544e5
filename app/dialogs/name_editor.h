// Dialog 108 in its editor role: changing the preset names of the name
// store, saved to the names file when the editor closes after a change.
//
// Threads: window thread only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "app/name_store.h"
#include "core/platform/platform.h"

inline constexpr std::u16string_view kEditorApplyText = u"수정";
inline constexpr std::u16string_view kEditorCloseText = u"종료";
inline constexpr std::string_view kNameFileWriteErrorText =
    "명칭화일(VornekaApost.txt)을 저장하지 못했습니다. 화일이 읽기전용이거나 저장공간이 부족합니다. "
    "이전 화일은 그대로 있고, 바뀐 명칭은 다음 종료때 다시 저장합니다.";

// What the editor keeps between its openings.
struct NameEditorState {
    std::size_t currentEntry = 0;  // 0 .. 57, the entry "수정" writes
    int chosenList = 0;            // list box the entry was chosen from; 0 = none since the last "수정"
    bool changed = false;          // a "수정" since the file was last written
};

// A choice of entry `index` in list `listBox`: the entry it names becomes the
// current one. False (nothing changes) when it names no entry.
bool ChooseNameEntry(NameEditorState& state, int listBox, int index);

// "수정": `text` (cut to 31 characters) goes into the current entry. Returns
// the list box to fill again (the one the entry was chosen from), 0 for none.
int ApplyNameEntry(NameEditorState& state, NameStore& names, std::u16string_view text);

// Opens the editor over `owner`; when it closes after a change, writes the
// names file at `path` (the old file stays whole when that fails, and the
// user is told).
void RunNameEditor(WindowHandle owner, NameStore& names, NameEditorState& state, const std::filesystem::path& path);
