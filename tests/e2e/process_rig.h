// Running the built programs from end-to-end tests: in the foreground with
// their output captured, or in the background until stopped.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gps/gps_rig.h"

inline std::string BuiltTool(const char* name) {
    return (std::filesystem::path(VORNEKA_BINARY_DIR) / "tools" / name / ("vorneka-" + std::string(name))).string();
}

struct Finished {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Starts `argv` with standard output and error going to files in `dir`.
inline pid_t StartProcess(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                          const std::string& tag, const std::string& stdinPath = "/dev/null") {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen(stdinPath.c_str(), "rb", stdin);
        std::freopen((dir / (tag + ".out")).c_str(), "wb", stdout);
        std::freopen((dir / (tag + ".err")).c_str(), "wb", stderr);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for `pid` (killing it after `timeout`) and collects its output.
inline Finished WaitProcess(pid_t pid, const std::filesystem::path& dir, const std::string& tag,
                            std::chrono::seconds timeout = std::chrono::seconds(120)) {
    Finished done;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    done.out = FileText(dir / (tag + ".out"));
    done.err = FileText(dir / (tag + ".err"));
    return done;
}

inline Finished RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                           const std::string& stdinPath = "/dev/null") {
    return WaitProcess(StartProcess(argv, dir, "run", stdinPath), dir, "run");
}

// Waits (bounded) until `path` exists.
inline bool WaitForPath(const std::filesystem::path& path, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::error_code error;
    while (!std::filesystem::exists(std::filesystem::symlink_status(path, error)) &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}
