// The configuration file "VornekaA.cfg": one line of eleven comma-separated
// fields in the 8-bit Korean code page, no line terminator:
//
//   COM3:,9600,0,1,0,1,0,10,3,Storage Card,E
//   1     2    3 4 5 6 7 8  9 10           11
//   port  speed, autoMove, arrowKeys, pastPoints, trails, approachSound,
//   trackInterval, pastTrackInterval, storageFolder, end marker
//
// Reading splits like the C tokenizer (a run of commas is one separator, so
// an empty folder field makes the end marker E the folder), applies the
// fields present in order and leaves the rest of Settings as it was.
// An interval of 0 (possible only by editing the file) reads as 1, keep
// every fix, so that no keep-every-Nth rule ever divides by zero. A storage
// folder that names a path ('\', '/', "." or "..") is refused: the root is
// used and the caller shows kFolderRefusedMessage.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/settings.h"

constexpr char kSettingsFileName[] = "VornekaA.cfg";
// Written when the file is missing at startup; applies from the next run on.
constexpr char kDefaultSettingsLine[] = "COM1:,4800,1,0,1,1,1,5,1,\\,E";
constexpr std::size_t kSettingsLineBytes = 127;     // what one read of the line takes
constexpr std::size_t kPortNameCharacters = 7;
constexpr std::size_t kStorageFolderCharacters = 95;

enum class SettingsLoad {
    kLoaded,         // the line was applied (an empty file applies nothing)
    kCannotOpen,     // Settings unchanged
    kRefused,        // not a regular file, or larger than kSmallFileLimit: Settings unchanged, never opened
    kFolderRefused,  // applied, but the folder named a path: the root is used instead
};

// Shown by the caller (caption "확인") when the folder was refused.
constexpr char16_t kFolderRefusedMessage[] =
    u"저장장소 이름이 올바르지 않아 루트(\\)에 저장합니다";

// Shown by the caller (caption "에러") when the file was refused or could
// not be read; the built-in values are used.
constexpr char16_t kSettingsRefusedMessage[] =
    u"환경설정 화일(VornekaA.cfg)이 일반 화일이 아니거나 너무 커서(64KB 초과) 읽지 않았습니다. 기본 설정으로 시작합니다.";
constexpr char16_t kSettingsUnreadableMessage[] =
    u"환경설정 화일(VornekaA.cfg)을 읽지 못했습니다. 기본 설정으로 시작합니다.";

// Reads the configuration file into `settings`: a regular file only, of
// at most kSmallFileLimit bytes.
SettingsLoad LoadSettings(const std::filesystem::path& path, Settings& settings);
// The same over an open stream (reads one line from where it stands).
SettingsLoad LoadSettings(std::FILE* file, Settings& settings);
// The same over the file's bytes.
SettingsLoad LoadSettingsFromBytes(std::string_view bytes, Settings& settings);

// The configuration line for `settings`, in the 8-bit code page: characters
// it cannot hold become '?'.
std::string SettingsLine(const Settings& settings);

// Replaces the file with `line` (bytes, written as they are) through a
// temporary file in the same folder, so that a crash never leaves half a
// line. Returns false when it could not be written; the old file then stays.
bool WriteSettingsLine(const std::filesystem::path& path, std::string_view line);
inline bool WriteSettingsFile(const std::filesystem::path& path, const Settings& settings) {
    return WriteSettingsLine(path, SettingsLine(settings));
}
