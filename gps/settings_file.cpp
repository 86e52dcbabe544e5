#include "gps/settings_file.h"

#include <cerrno>
#include <cstring>

#include "core/cp949.h"
#include "core/device_path.h"
#include "core/safe_file.h"
#include "core/text.h"

namespace {

// Converts a field into a UTF-16 text of `size` units, at most `characters`
// of them, never ending inside a surrogate pair; the rest is cleared.
void StoreWide(char16_t* text, std::size_t size, std::size_t characters, std::string_view cp949) {
    // The limit counts UTF-16 units after conversion, not bytes of the field.
    const std::u16string wide = Utf16FromCp949(cp949);
    std::size_t n = std::min(wide.size(), characters);
    // With a limit of 7 and a pair at units 6 and 7, n drops to 6, so neither half is stored.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
    // Clears what a longer earlier text left behind. `characters` must be below `size` for a
    // terminating zero to remain.
    std::fill(text, text + size, u'\0');
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), text);
}

// Needs a non-empty field, which the splitter provides by skipping runs of commas. The first
// character decides: "10" counts as 1, and "x" as 0.
int Flag(std::string_view field) { return field[0] == '1' ? 1 : 0; }

// Kept in 16 bits like the file always was; 0 would mean "every 0th".
std::uint16_t Interval(std::string_view field) {
    // The cast keeps the low 16 bits: 65546 becomes 10, and 65536 becomes 0 and is then raised to
    // 1.
    const auto value = static_cast<std::uint16_t>(ReadInt(field));
    return value == 0 ? 1 : value;
}

// Stops at `size` even without a terminating zero. The view points into the caller's array.
std::u16string_view WideText(const char16_t* text, std::size_t size) {
    std::size_t n = 0;
    while (n < size && text[n] != u'\0') ++n;
    return {text, n};
}

SettingsLoad ApplyLine(std::string_view line, Settings& settings) {
    // The line ends at its terminator; it is no part of the last field read.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    FieldSplitter split(line);
    std::string_view field;
    if (!split.Next(field)) return SettingsLoad::kLoaded;
    StoreWide(settings.portName, std::size(settings.portName), kPortNameCharacters, field);
    if (!split.Next(field)) return SettingsLoad::kLoaded;
    settings.baudRate = ReadInt(field);
    if (!split.Next(field)) return SettingsLoad::kLoaded;
    // One field sets both members, while SettingsLine writes autoMove alone; a differing
    // autoMoveEnabled does not outlast a save and load.
    settings.autoMove = settings.autoMoveEnabled = Flag(field);
    // The order here is the order of fields 4 to 7 in the line.
    int* const flags[] = {&settings.arrowKeysEnabled, &settings.pastPointsIncluded,
                          &settings.trailsIncluded, &settings.approachSound};
    for (int* flag : flags) {
        if (!split.Next(field)) return SettingsLoad::kLoaded;
        *flag = Flag(field);
    }
    if (!split.Next(field)) return SettingsLoad::kLoaded;
    settings.trackInterval = Interval(field);
    if (!split.Next(field)) return SettingsLoad::kLoaded;
    settings.pastTrackInterval = Interval(field);
    if (!split.Next(field)) return SettingsLoad::kLoaded;
    StoreWide(settings.storageFolder, std::size(settings.storageFolder), kStorageFolderCharacters, field);
    // Checks the text as stored, after any shortening, because that is the name later used as the
    // folder.
    if (!IsStorageFolderName(WideText(settings.storageFolder, std::size(settings.storageFolder)))) {
        StoreWide(settings.storageFolder, std::size(settings.storageFolder), kStorageFolderCharacters, "\\");
        return SettingsLoad::kFolderRefused;
    }
    // The end marker is not read, so a line without it loads just the same.
    return SettingsLoad::kLoaded;
}

// The text a C string function sees in one read of at most 127 bytes.
std::string_view FirstLine(std::string_view bytes) {
    std::string_view line = bytes.substr(0, kSettingsLineBytes);
    const std::size_t newline = line.find('\n');
    // Keeps the line feed as fgets does; ApplyLine strips it.
    if (newline != std::string_view::npos) line = line.substr(0, newline + 1);
    // A zero byte hides the rest of the line, just as strlen does in the stream version.
    const std::size_t nul = line.find('\0');
    return nul == std::string_view::npos ? line : line.substr(0, nul);
}

}  // namespace

SettingsLoad LoadSettingsFromBytes(std::string_view bytes, Settings& settings) {
    return ApplyLine(FirstLine(bytes), settings);
}

SettingsLoad LoadSettings(std::FILE* file, Settings& settings) {
    if (file == nullptr) return SettingsLoad::kCannotOpen;
    // The extra byte is for the terminator: fgets reads at most 127 bytes into this buffer.
    char line[kSettingsLineBytes + 1] = {};
    // Null means no line was read; the settings stay as they were and the result is still kLoaded.
    if (std::fgets(line, sizeof line, file) == nullptr) return SettingsLoad::kLoaded;
    return ApplyLine(std::string_view(line, std::strlen(line)), settings);
}

SettingsLoad LoadSettings(const std::filesystem::path& path, Settings& settings) {
    std::string bytes;
    switch (ReadSmallFile(path, bytes)) {
        case SmallFileRead::Read: return LoadSettingsFromBytes(bytes, settings);
        case SmallFileRead::NotRegular:
        case SmallFileRead::TooLarge: return SettingsLoad::kRefused;
        case SmallFileRead::Missing:
        case SmallFileRead::Failed: break;
    }
    return SettingsLoad::kCannotOpen;
}

// Builds the line in UTF-16 and converts it once at the end. Commas are not escaped: one inside
// the folder name would split it on the next load, which is why StorageFolderEntries leaves such
// names out.
std::string SettingsLine(const Settings& settings) {
    std::u16string line(WideText(settings.portName, std::size(settings.portName)));
    line += u',';
    line += Utf16FromUtf8(FormatC("%d", settings.baudRate));
    for (int flag : {settings.autoMove, settings.arrowKeysEnabled, settings.pastPointsIncluded,
                     settings.trailsIncluded, settings.approachSound}) {
        line += flag ? u",1" : u",0";
    }
    line += Utf16FromUtf8(FormatC(",%d,%d,", settings.trackInterval, settings.pastTrackInterval));
    line += WideText(settings.storageFolder, std::size(settings.storageFolder));
    line += u",E";
    return Cp949FromUtf16(line);
}

bool WriteSettingsLine(const std::filesystem::path& path, std::string_view line) {
    return ReplaceFileContents(path, line);
}
