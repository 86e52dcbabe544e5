#include "core/instance_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/os_error.h"

bool IsPrivateFolder(const std::string& path, uid_t uid) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (info.st_mode & 077) == 0;
}

InstanceFolder ChooseInstanceFolder(const std::string& runtimeDir, const std::string& temporaryDir, uid_t uid) {
    if (!runtimeDir.empty() && runtimeDir.front() == '/' && IsPrivateFolder(runtimeDir, uid)) return {runtimeDir, {}};
    const std::string own = (temporaryDir.empty() ? std::string("/tmp") : temporaryDir) + "/vorneka-" + std::to_string(uid);
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        return {std::nullopt, own + " 폴더를 만들 수 없습니다: " + OsErrorText(errno)};
    }
    if (!IsPrivateFolder(own, uid)) return {std::nullopt, own + " 폴더가 이 사용자만의 것이 아닙니다"};
    return {own, {}};
}
