#include "core/instance_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/files.h"

namespace fs = std::filesystem;

// A socket folder that another user could have planted or can enter is
// never taken: the runtime folder is used only when private, the fallback
// is made private or refused.
TEST(InstanceFolder, OnlyAFolderOfTheUsersOwnIsTaken) {
    ScratchDir scratch;
    const uid_t me = ::geteuid();
    const std::string runtime = (scratch.path / "run").string();
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(ChooseInstanceFolder(runtime, scratch.path.string(), me).folder, runtime);

    ::chmod(runtime.c_str(), 0755);  // open to others: the fallback is made
    const std::string own = (scratch.path / ("vorneka-" + std::to_string(me))).string();
    EXPECT_EQ(ChooseInstanceFolder(runtime, scratch.path.string(), me).folder, own);
    struct stat info {};
    ASSERT_EQ(::lstat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ChooseInstanceFolder("", scratch.path.string(), me).folder, own);  // found again

    ::chmod(own.c_str(), 0777);  // widened behind our back
    EXPECT_FALSE(ChooseInstanceFolder("", scratch.path.string(), me).folder);
    fs::remove(own);
    fs::create_symlink(runtime, own);  // a link planted in its place
    const InstanceFolder planted = ChooseInstanceFolder("relative", scratch.path.string(), me);
    EXPECT_FALSE(planted.folder);
    EXPECT_FALSE(planted.why.empty());
    // Another user's folder of that name.
    fs::remove(own);
    fs::create_directory(own);
    ::chmod(own.c_str(), 0700);
    EXPECT_FALSE(ChooseInstanceFolder("", scratch.path.string(), me + 1).folder);
}
