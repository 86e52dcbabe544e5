// Where the single-instance socket of a user lives: a folder nobody else
// can put a socket into.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

struct InstanceFolder {
    std::optional<std::string> folder;  // empty when no safe folder was found
    std::string why;                    // Korean, when there is none
};

// $XDG_RUNTIME_DIR when it is a folder of the user's own that only the user
// can enter; otherwise "<temporary folder>/vorneka-<uid>", made with mode
// 0700 when missing and taken only when it is such a folder (not a link,
// the user's, no rights for others).
InstanceFolder ChooseInstanceFolder(const std::string& runtimeDir, const std::string& temporaryDir, uid_t uid);

// Whether `path` is a folder (not a link) owned by `uid` with no rights for
// group or others.
bool IsPrivateFolder(const std::string& path, uid_t uid);
