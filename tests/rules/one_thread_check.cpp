// Linked into the test programs that ThreadSanitizer does not run: a test
// in them that leaves a second thread behind, or runs another program,
// belongs among the threaded ones (THREADED in tests/CMakeLists.txt), where
// the thread checker sees it. Such a test fails here, by name, and ends
// the program, since whatever it left running would blur the next tests.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Threads:") {
            int count = 0;
            status >> count;
            return count;
        }
    }
    return 1;
}

// Children waited for leave their page faults in the children's usage;
// children still running are listed under each thread.
long WaitedChildFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}
bool HasLivingChild() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        std::string pid;
        if (children >> pid) return true;
    }
    return false;
}

class OneThreadCheck final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        threadsBefore_ = ThreadCount();
        faultsBefore_ = WaitedChildFaults();
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        const int threads = ThreadCount();
        const bool ranChild = WaitedChildFaults() != faultsBefore_ || HasLivingChild();
        if (threads <= threadsBefore_ && !ranChild) return;
        std::fprintf(stderr, "[  FAILED  ] %s.%s %s outside the threaded test programs: list its file under THREADED\n",
                     test.test_suite_name(), test.name(), ranChild ? "ran another program" : "left a thread running");
        std::fflush(nullptr);
        std::_Exit(1);
    }

private:
    int threadsBefore_ = 1;
    long faultsBefore_ = 0;
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new OneThreadCheck);
    return true;
}();

}  // namespace
