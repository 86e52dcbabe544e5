// Dialog 108 in its naming role: composing a registered point's name from
// "(지우기)", the automatic name "( P xx )", the preset names and typing.
//
// Threads: the dialog runs on the GUI thread for the registration thread,
// which waits for it; the automatic-name counter is touched by the dialog
// only (one naming dialog is open at a time), and is atomic because the
// registration threads that open it come and go.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/name_store.h"
#include "core/platform/platform.h"
#include "resources/dialog_ids.h"

constexpr std::size_t kPointNameChars = 63;  // UTF-16 units of the edit text taken on OK
constexpr std::size_t kPointNameBytes = 63;  // CP949 bytes of a Waypoint's name
inline constexpr std::u16string_view kClearEntry = u"(지우기)";
inline constexpr std::u16string_view kAutoNameEntry = u"( P xx )";

// What a naming dialog works with.
struct NamingState {
    std::atomic<std::int32_t> autoCounter{0};  // +1 per opening, -1 per cancel; the run's "P%02d"
    std::u16string nameText;                   // the name as last set by a list choice
};

// The name text after choosing entry `index` of list `listBox` (1025, 1027,
// 1028 or 1029): 1025 entry 0 clears it, entry 1 gives "P%02d" of
// `autoCounter`, entry k >= 2 appends preset name k - 2 to `nameText`; the
// other lists append their preset name to `editText`, what the edit box shows.
std::u16string ComposeName(const NameStore& names, int listBox, int index, std::u16string_view nameText,
                           std::u16string_view editText, std::int32_t autoCounter);

// The CP949 name bytes of an edit text: its first 63 UTF-16 units (a
// surrogate pair kept whole or not at all), a comma made the full-width
// comma so that it cannot split the fields of the 'p' line when the track
// is read back, characters CP949 cannot hold as '?', cut to 63 bytes
// between characters. Empty for an empty text.
std::string PointNameBytes(std::u16string_view editText);

// Runs the naming dialog over `owner`; true and the name bytes when a
// non-empty name was accepted, false when cancelled. Any thread.
bool RunNamingDialog(WindowHandle owner, const NameStore& names, NamingState& state, std::string& nameBytes);
