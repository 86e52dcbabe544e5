// The device paths of the track and backup files ("\Vorneka-....bxt",
// "\Storage Card\Vorneka-....bxt") and where they live on this host.
//
// The device's root folder "\" is one host directory, the storage root; a
// storage folder is one directory directly below it. Paths are kept in their
// device form (the track file's path is compared and deleted by it) and
// mapped to the host only when a file is opened, so that no name taken from
// a configuration file can lead outside the storage root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

constexpr char16_t kDeviceRoot[] = u"\\";  // the storage folder setting for the root itself

// True for "\" (the root) and for a single folder name: not empty, no '\' or
// '/', not "." or "..".
bool IsStorageFolderName(std::u16string_view folder);

// The device path of `fileName` in `folder`: "\<file>" when the folder is
// exactly "\", else "\<folder>\<file>".
std::u16string DevicePathInFolder(std::u16string_view folder, std::u16string_view fileName);

// The host path of a device path below `storageRoot`: "\<file>" or
// "\<folder>\<file>". Nothing when the path has more levels, an empty part,
// a '/', or a part "." or "..".
std::optional<std::filesystem::path> HostPathFromDevicePath(const std::filesystem::path& storageRoot,
                                                            std::u16string_view devicePath);

// The host directory of a storage folder ("\" is the root itself); nothing
// for a folder name IsStorageFolderName refuses.
std::optional<std::filesystem::path> HostFolder(const std::filesystem::path& storageRoot,
                                                std::u16string_view folder);
