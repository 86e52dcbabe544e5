// The settings file as the program reads it at its start, from whatever
// stands at its name: a regular file (or a link to one) of at most the
// limit reads as its bytes do; anything else is refused, never opened, and
// leaves the settings as they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gps/settings_file.h"
#include "planted_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlantedFile planted;
    const auto path = Plant(std::string_view(reinterpret_cast<const char*>(data), size), "VornekaA.cfg", planted);
    Settings settings;
    const SettingsLoad load = LoadSettings(path, settings);
    if (ReadsAsAFile(planted.kind)) {
        Settings expected;
        if (load != LoadSettingsFromBytes(planted.content, expected)) std::abort();
        if (SettingsLine(settings) != SettingsLine(expected)) std::abort();
        if (settings.trackInterval == 0 || settings.pastTrackInterval == 0) std::abort();
    } else if (load != SettingsLoad::kRefused || SettingsLine(settings) != SettingsLine(Settings{})) {
        std::abort();
    }
    return 0;
}
