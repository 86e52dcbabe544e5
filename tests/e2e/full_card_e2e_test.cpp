// The program folder on a full card: the settings and the names file cannot
// be saved. The user is told each time and the old files stay whole. The
// full card is a small tmpfs filled to the last byte, mounted in a mount
// namespace of the run's own (skipped where that is not allowed).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cp949.h"
#include "tests/e2e/process_rig.h"

namespace {

namespace fs = std::filesystem;

bool PrivateMountsAllowed() {
    return std::system("unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs /mnt' >/dev/null 2>&1") == 0;
}

}  // namespace

TEST(FullCardE2E, SettingsAndNamesThatDoNotFitAreToldAndTheOldFilesStay) {
    if (!PrivateMountsAllowed()) GTEST_SKIP() << "no private tmpfs mounts here (needs CAP_SYS_ADMIN)";
    const fs::path dir = FreshFolder("full-card");
    const fs::path seed = dir / "seed", after = dir / "after", card = dir / "program";
    fs::create_directories(seed);
    fs::create_directories(after);
    const std::string line = "COM1:,4800,1,0,1,1,1,5,1,\\,E";
    const std::string names = Cp949FromUtf8("정상\n고개\n샘\n");
    std::ofstream(seed / "VornekaA.cfg", std::ios::binary) << line;
    std::ofstream(seed / "VornekaApost.txt", std::ios::binary) << names;
    std::ofstream(dir / "script.txt") << "command 40011\nselect 1004 3\npress 1\npress 2\n"
                                         "command 40048\nselect 1025 0\ntype 1002 바뀜\npress 1\npress 2\n"
                                         "command 40048\npress 2\nquit\n";
    const std::string shell =
        "set -e; cd '" + dir.string() + "'\n"
        "mount -t tmpfs -o size=64k tmpfs program\n"
        "cp seed/* program/\n"
        "dd if=/dev/zero of=program/filler bs=1k >/dev/null 2>&1 || true\n"
        "set +e\n"
        "QT_QPA_PLATFORM=offscreen timeout 60 '" VORNEKA_BINARY_DIR "/vorneka' --program-folder program --root root"
        " --script script.txt >run.out 2>run.err\n"
        "echo $? >status\n"
        "cp program/VornekaA.cfg program/VornekaApost.txt after/\n"
        "ls -a program >after/list\n";
    std::ofstream(dir / "full.sh") << shell;
    ASSERT_EQ(std::system(("unshare -m sh '" + (dir / "full.sh").string() + "'").c_str()), 0);
    ASSERT_EQ(FileText(dir / "status"), "0\n") << FileText(dir / "run.err");

    const std::string log = WithoutPortMessages(FileText(dir / "run.out"));
    // OK refused, the dialog stays open, Cancel ends it.
    const std::size_t told =
        log.find("dialog-open 107\nmessage 에러: 환경설정 파일을 저장할 수 없습니다. 지금의 설정을 그대로 씁니다.\n");
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_NE(log.find("answer ok\ndialog-close 107 0\n", told), std::string::npos) << log;
    // Told after the first editor, and again after the second: the change is
    // kept in memory and tried again.
    const std::string namesTold = "message 에러: 명칭화일(VornekaApost.txt)을 저장하지 못했습니다.";
    const std::size_t first = log.find(namesTold);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(namesTold, first + 1), std::string::npos) << log;

    EXPECT_EQ(FileText(after / "VornekaA.cfg"), line);
    EXPECT_EQ(FileText(after / "VornekaApost.txt"), names);
    EXPECT_EQ(FileText(after / "list"), ".\n..\nVornekaA.cfg\nVornekaApost.txt\nfiller\n") << "no temporary file left";
}
