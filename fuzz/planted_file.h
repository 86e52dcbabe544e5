// What a fuzz input leaves at a file's name for the programs' start-up
// readers: its first byte chooses the kind (a regular file, a link to one,
// a folder, a pipe, a file past the size limit, a link to /dev/zero), the
// rest is the content.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/safe_file.h"

enum class PlantedKind { Regular, Link, Folder, Pipe, TooLarge, DeviceLink };

struct PlantedFile {
    PlantedKind kind = PlantedKind::Regular;
    std::string content;  // what a regular file or a link's target holds
};

// A scratch folder of the process, removed at its end.
inline const std::filesystem::path& PlantingFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            const char* shm = "/dev/shm";
            std::string pattern = (std::filesystem::is_directory(shm) ? std::filesystem::path(shm)
                                                                      : std::filesystem::temp_directory_path()) /
                                  "vorneka-fuzz-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr) std::abort();
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Puts what `bytes` describe at `name` in the scratch folder and returns
// its path.
inline std::filesystem::path Plant(std::string_view bytes, const char* name, PlantedFile& planted) {
    const std::filesystem::path& folder = PlantingFolder();
    const std::filesystem::path path = folder / name, target = folder / "target";
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::remove_all(target, ignored);
    planted.kind = bytes.empty() ? PlantedKind::Regular : static_cast<PlantedKind>(static_cast<std::uint8_t>(bytes[0]) % 6);
    if (!bytes.empty()) bytes.remove_prefix(1);
    planted.content.assign(bytes);
    switch (planted.kind) {
        case PlantedKind::Regular: std::ofstream(path, std::ios::binary) << planted.content; break;
        case PlantedKind::Link:
            std::ofstream(target, std::ios::binary) << planted.content;
            std::filesystem::create_symlink(target, path);
            break;
        case PlantedKind::Folder: std::filesystem::create_directory(path); break;
        case PlantedKind::Pipe:
            if (::mkfifo(path.c_str(), 0600) != 0) std::abort();
            break;
        case PlantedKind::TooLarge: {
            std::string big = planted.content.empty() ? std::string(1, 'x') : planted.content;
            while (big.size() <= kSmallFileLimit) big += big;
            planted.content = big;
            std::ofstream(path, std::ios::binary) << big;
            break;
        }
        case PlantedKind::DeviceLink: std::filesystem::create_symlink("/dev/zero", path); break;
    }
    return path;
}

inline bool ReadsAsAFile(PlantedKind kind) { return kind == PlantedKind::Regular || kind == PlantedKind::Link; }
