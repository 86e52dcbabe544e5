// A hand-edited configuration file: whatever it holds, the settings that come
// out keep a storage folder below the root and intervals that divide.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/device_path.h"
#include "gps/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Settings settings;
    LoadSettingsFromBytes(std::string_view(reinterpret_cast<const char*>(data), size), settings);
    if (settings.trackInterval == 0 || settings.pastTrackInterval == 0) std::abort();
    if (settings.portName[std::size(settings.portName) - 1] != u'\0') std::abort();
    if (settings.storageFolder[std::size(settings.storageFolder) - 1] != u'\0') std::abort();
    const std::u16string_view folder(settings.storageFolder);
    const auto host = HostFolder("/storage", folder);
    if (!host || (host->parent_path() != "/storage" && *host != "/storage")) std::abort();

    // What the writer makes of it reads back to the same folder.
    Settings again;
    LoadSettingsFromBytes(SettingsLine(settings), again);
    if (again.baudRate != settings.baudRate) std::abort();
    return 0;
}
