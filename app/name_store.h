// The preset names offered for composing a point's name, and their file
// "VornekaApost.txt" beside the program.
//
// The file is CP949 text, one entry per line, entry 0 first, every line ended
// by a line feed; the program always writes all 58 lines (empty lines for
// empty entries). On reading, an entry takes the first 31 characters of its
// line and the rest of a longer line is dropped, so that a long line never
// spills into the entries after it; a line ends at its line feed (a CR before
// it is dropped too) or at the end of the file, and its text stops at a NUL
// byte. Lines after the 58th are ignored; entries the file has no line for
// keep what they hold.
//
// Threads: written by the window thread (start, the editor), read by the
// naming dialog of the registration thread; the two dialogs are modal over
// the main window and never open together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "resources/dialog_ids.h"

constexpr std::size_t kNameCount = 58;   // entries 0 .. 57
constexpr std::size_t kNameLength = 31;  // UTF-16 code units of one entry
constexpr std::string_view kNameFileName = "VornekaApost.txt";

// The entries of one list box of dialog 108.
struct NameGroup {
    std::uint32_t first;  // entry number of the group's first name
    std::uint32_t count;  // names in the group
    int listBox;          // control id of its list box
};
constexpr std::array<NameGroup, 4> kNameGroups{{
    {0, 13, kNameList1},
    {13, 15, kNameList2},
    {28, 15, kNameList3},
    {43, 15, kNameList4},
}};

struct NameStore {
    // UTF-16, NUL-terminated, at most kNameLength units; empty at start.
    std::array<std::array<char16_t, kNameLength + 1>, kNameCount> entries{};
};

// The text of entry i (0 .. 57).
std::u16string_view NameEntry(const NameStore& store, std::size_t i);

// Sets entry i to `text`, cut to 31 units and at its first line break, so
// that the file keeps one line per entry.
void SetNameEntry(NameStore& store, std::size_t i, std::u16string_view text);

// Reads names file bytes into the store. Returns the number of entries set.
std::size_t ReadNameBytes(NameStore& store, std::string_view bytes);

enum class [[nodiscard]] NameFileOutcome {
    Read,        // entries set from the file
    Missing,     // no file: the entries stay as they are, nothing to say
    CannotRead,  // the file exists but cannot be read; the entries stay as they are
    Refused,     // not a regular file, or larger than kSmallFileLimit: never opened, the entries stay
};

// Told at startup when the names file is there but cannot be read: the
// presets are empty, and the file stays until the editor saves over it.
inline constexpr std::string_view kNameFileReadErrorText =
    "명칭화일(VornekaApost.txt)을 읽지 못했습니다. 명칭창고가 비어 있습니다. "
    "화일은 명칭창고 변경에서 저장할 때까지 그대로 있습니다.";

// Told at startup for a names file that is not a regular file or is too large.
inline constexpr std::string_view kNameFileRefusedText =
    "명칭화일(VornekaApost.txt)이 일반 화일이 아니거나 너무 커서(64KB 초과) 읽지 않았습니다. "
    "명칭창고가 비어 있습니다.";

// Reads the names file at `path`: a regular file only, of at most
// kSmallFileLimit bytes.
NameFileOutcome ReadNameFile(NameStore& store, const std::filesystem::path& path);

// The bytes of the names file for the store: exactly 58 lines.
std::string NameFileBytes(const NameStore& store);

// Writes the names file at `path` through a temporary file in the same folder
// that replaces it only once complete, so a failed write leaves the old file
// whole. Returns false when the file could not be written.
bool WriteNameFile(const NameStore& store, const std::filesystem::path& path);
