/*
 * Builds device paths as plain strings and turns them into host paths, splitting off at most one
 * folder level. Both mapping functions pass each name through IsPlainName before HostFolderOf or
 * HostName joins it to the storage root, because those two check nothing themselves. No state is
 * kept, so the folder is looked up on the host again at each call.
 */
#include "core/device_path.h"

#include "core/cp949.h"
#include "core/text.h"

namespace {

// One level of a device path: a plain name that cannot climb or branch.
bool IsPlainName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    // A '/' would add a level on a POSIX host, and a NUL would cut the name short in the system's
    // C-string calls.
    return name.find_first_of(u"\\/") == std::u16string_view::npos &&
           name.find(u'\0') == std::u16string_view::npos;
}

std::filesystem::path HostName(std::u16string_view name) {
    return std::filesystem::path(Utf8FromUtf16(name));
}

// The host directory of a storage folder. The device's file system ignores
// the case of letters, so a configured "storage card" is the folder
// "Storage Card" when only that one is there.
std::filesystem::path HostFolderOf(const std::filesystem::path& storageRoot, std::u16string_view folder) {
    std::filesystem::path exact = storageRoot / HostName(folder);
    std::error_code ec;
    if (std::filesystem::is_directory(exact, ec)) return exact;
    // An exact match has already won; among several folders differing only in case, the first in
    // the host's unspecified directory order is taken. An unreadable root ends the loop through
    // `ec` instead of throwing.
    for (std::filesystem::directory_iterator it(storageRoot, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && EqualIgnoringAsciiCase(Utf16FromUtf8(it->path().filename().string()), folder)) {
            return it->path();
        }
    }
    // This path need not exist.
    return exact;
}

}  // namespace

bool IsStorageFolderName(std::u16string_view folder) {
    return folder == kDeviceRoot || IsPlainName(folder);
}

// Checks neither name; a bad one is refused only when HostPathFromDevicePath maps the result.
std::u16string DevicePathInFolder(std::u16string_view folder, std::u16string_view fileName) {
    std::u16string path(kDeviceRoot);
    if (folder != kDeviceRoot) {
        path += folder;
        path += u'\\';
    }
    path += fileName;
    return path;
}

std::optional<std::filesystem::path> HostPathFromDevicePath(const std::filesystem::path& storageRoot,
                                                            std::u16string_view devicePath) {
    if (devicePath.empty() || devicePath.front() != u'\\') return std::nullopt;
    devicePath.remove_prefix(1);
    std::filesystem::path host = storageRoot;
    // "\a\b" splits into "a" and "b"; "\a\b\c" leaves "b\c", which the last IsPlainName refuses.
    const std::size_t separator = devicePath.find(u'\\');
    if (separator != std::u16string_view::npos) {
        const std::u16string_view folder = devicePath.substr(0, separator);
        if (!IsPlainName(folder)) return std::nullopt;
        host = HostFolderOf(storageRoot, folder);
        devicePath.remove_prefix(separator + 1);
    }
    if (!IsPlainName(devicePath)) return std::nullopt;
    host /= HostName(devicePath);
    return host;
}

std::optional<std::filesystem::path> HostFolder(const std::filesystem::path& storageRoot,
                                                std::u16string_view folder) {
    if (folder == kDeviceRoot) return storageRoot;
    if (!IsPlainName(folder)) return std::nullopt;
    return HostFolderOf(storageRoot, folder);
}
