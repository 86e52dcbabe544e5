#include "gps/settings_choices.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/cp949.h"
#include "core/device_path.h"
#include "core/platform/platform.h"
#include "gps/byte_source.h"
#include "gps/settings_file.h"

namespace {

// A link whose target is gone counts as absent, as does a path on which stat fails for another
// reason.
bool Exists(const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;  // follows a link to its target
}

// A folder name the configuration line keeps as it is.
bool StorableFolderName(const std::u16string& name) {
    // The empty test comes first because front() needs at least one character.
    if (name.empty() || name.front() == u'.' || name.size() > kStorageFolderCharacters) return false;
    if (name.find(u',') != std::u16string::npos || !IsStorageFolderName(name)) return false;
    // A character the code page lacks turns into '?', so the name no longer matches; stored, it
    // would name another folder on the next load.
    return Utf16FromCp949(Cp949FromUtf16(name)) == name;
}

// Folds A to Z alone, which is enough for a sort key; the names themselves are listed unchanged.
std::u16string Lower(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return lower;
}

}  // namespace

int PortEntryFor(std::u16string_view portName) {
    const auto* found = std::find(kPortNames.begin(), kPortNames.end(), portName);
    return found == kPortNames.end() ? kFallbackPortEntry : static_cast<int>(found - kPortNames.begin());
}

int SpeedEntryFor(int baudRate) {
    const auto* found = std::find(kBaudRates.begin(), kBaudRates.end(), baudRate);
    return found == kBaudRates.end() ? kFallbackSpeedEntry : static_cast<int>(found - kBaudRates.begin());
}

int IntervalEntryFor(int value) {
    if (value == 1) return 0;
    if (value == 3) return 1;
    // The division rounds down to a step of five: 29 gives entry 6, which IntervalValueFor turns
    // into 25.
    if (value >= 5 && value <= 30) return value / 5 + 1;
    if (value == 60) return 8;
    return 1;
}

int IntervalValueFor(int entry) {
    if (entry == 0) return 1;
    if (entry == 1) return 3;
    if (entry >= 2 && entry <= 7) return 5 * entry - 5;
    return 60;
}

PortDescription DescribePort(std::u16string_view portName, const std::filesystem::path& programFolder,
                             bool gpsdListening) {
    PortDescription d;
    const std::string name = Utf8FromUtf16(portName);
    const PortTarget target = ResolvePort(name, programFolder.string());
    if (target.kind == PortKind::Gpsd) {
        d.route = PortRoute::Gpsd;
        const GpsdAddress gpsd;
        d.where = gpsd.host + ":" + std::to_string(gpsd.port);
        d.present = gpsdListening;
        return d;
    }
    d.present = !target.path.empty() && Exists(target.path);
    const std::filesystem::path link = programFolder / name;
    // The route is told by comparing path text, so `link` must be spelled the way ResolvePort
    // spells it.
    if (!programFolder.empty() && target.path == link.string()) {
        d.route = PortRoute::ProgramFolderLink;
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(link, ec);
        // read_symlink fails on anything that is not a link; the entry's own path is shown then.
        d.where = ec ? link.string() : to.string();
        return d;
    }
    d.route = PortRoute::BuiltInDevice;
    d.where = target.path;
    return d;
}

std::u16string PortEntryText(std::u16string_view portName, const PortDescription& where) {
    std::u16string text(portName);
    text += kComboNoteSeparator;
    switch (where.route) {
        case PortRoute::ProgramFolderLink: text += u"링크 → "; break;
        case PortRoute::BuiltInDevice: break;
        case PortRoute::Gpsd: text += u"gpsd "; break;
    }
    text += Utf16FromUtf8(where.where);
    text += where.present ? u" (있음)" : u" (없음)";
    return text;
}

std::u16string_view PortNameOfEntry(std::u16string_view entryText) {
    const std::size_t end = entryText.find_first_of(u" \t");
    return end == std::u16string_view::npos ? entryText : entryText.substr(0, end);
}

bool GpsdListening(const GpsdAddress& gpsd) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(gpsd.host.c_str(), std::to_string(gpsd.port).c_str(), &hints, &found) != 0) return false;
    bool listening = false;
    for (addrinfo* a = found; a != nullptr && !listening; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        listening = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return listening;
}

std::vector<std::u16string> StorageFolderEntries(const std::filesystem::path& storageRoot) {
    std::vector<std::u16string> folders;
    std::error_code ec;
    // A missing or unreadable root sets `ec` and skips the loop, which leaves "\" as the single
    // entry.
    for (std::filesystem::directory_iterator it(storageRoot, ec), end; !ec && it != end; it.increment(ec)) {
        // Has its own error code so that one entry that cannot be examined is passed over without
        // ending the walk.
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        std::u16string name = Utf16FromUtf8(it->path().filename().string());
        if (StorableFolderName(name)) folders.push_back(std::move(name));
    }
    std::sort(folders.begin(), folders.end(),
              [](const std::u16string& a, const std::u16string& b) { return Lower(a) < Lower(b); });
    // Added after sorting, since a folder such as "2024" would otherwise come before "\".
    folders.insert(folders.begin(), kDeviceRoot);
    return folders;
}

bool StorageFolderExists(const std::filesystem::path& storageRoot, std::u16string_view folder) {
    // A name HostFolder gives no path for is answered with false, without a look at the disk.
    const std::optional<std::filesystem::path> host = HostFolder(storageRoot, folder);
    std::error_code ec;
    return host && std::filesystem::is_directory(*host, ec);
}
