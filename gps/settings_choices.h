// What the settings dialog offers: the ports with where each leads on this
// machine, the speeds, the point intervals and the storage folders, and the
// mapping between a setting's value and its list entry. Plain functions, so
// that the dialog procedure only moves values between these and its controls.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gps/byte_source.h"  // GpsdAddress

// Where a port name of the list leads on this machine.
enum class PortRoute : std::uint8_t {
    ProgramFolderLink,  // a file or link of that name in the program folder
    BuiltInDevice,      // the built-in table's device
    Gpsd,               // NMEA from the local gpsd
};
struct PortDescription {
    PortRoute route = PortRoute::BuiltInDevice;
    std::string where;    // host path (a link's target as it reads), or gpsd's "host:port"
    bool present = false; // the device, the link's target or a listening gpsd is there now
};

// The port list: "COM1:" .. "COM9:", then "GPSD:".
inline constexpr std::array<std::u16string_view, 10> kPortNames{
    u"COM1:", u"COM2:", u"COM3:", u"COM4:", u"COM5:", u"COM6:", u"COM7:", u"COM8:", u"COM9:", u"GPSD:"};
// The speed list, in bits per second.
inline constexpr std::array<int, 4> kBaudRates{4800, 9600, 19200, 38400};
// The interval list: keep every Nth point.
inline constexpr std::array<int, 9> kIntervalValues{1, 3, 5, 10, 15, 20, 25, 30, 60};
// The entry chosen when the configured port or speed is not in the list.
inline constexpr int kFallbackPortEntry = 1;   // "COM2:"
inline constexpr int kFallbackSpeedEntry = 1;  // "9600"

// The entry of the port equal to `portName` (exact), else kFallbackPortEntry.
int PortEntryFor(std::u16string_view portName);
// The entry of the speed `baudRate`, else kFallbackSpeedEntry.
int SpeedEntryFor(int baudRate);

// Interval value to entry: 1 -> 0, 3 -> 1, 5 .. 30 -> value / 5 + 1, 60 -> 8,
// anything else -> 1 (so 7 shows "5" and 2 shows "3").
int IntervalEntryFor(int value);
// Entry to value: 0 -> 1, 1 -> 3, 2 .. 7 -> 5 * entry - 5, anything else
// (no selection included) -> 60.
int IntervalValueFor(int entry);

// Where `portName` leads with this program folder. `gpsdListening` is asked
// only for "GPSD:".
PortDescription DescribePort(std::u16string_view portName, const std::filesystem::path& programFolder,
                             bool gpsdListening);
// The list text of a port: its name, then as the entry's note where it leads
// and whether that is there now, e.g. "COM1:\t/dev/ttyUSB0 (없음)": the
// closed box shows the name, the open list the whole.
std::u16string PortEntryText(std::u16string_view portName, const PortDescription& where);
// The port name at the start of a list text (what the configuration keeps).
std::u16string_view PortNameOfEntry(std::u16string_view entryText);

// True when a local gpsd accepts a connection now (no request is sent).
bool GpsdListening(const GpsdAddress& gpsd = {});

// The folder list: "\" first, then the folders directly below `storageRoot`
// in name order. Left out: hidden folders, and names the configuration line
// cannot keep (a comma, more than 95 characters, characters the 8-bit code
// page has not got).
std::vector<std::u16string> StorageFolderEntries(const std::filesystem::path& storageRoot);

// True when `folder` ("\" or a folder name) is a directory below the root now.
bool StorageFolderExists(const std::filesystem::path& storageRoot, std::u16string_view folder);
