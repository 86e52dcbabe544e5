// Running the built programs from end-to-end tests, all in one way: spawned
// without a shell between, offscreen, standard output and error going to
// files in the test's folder; waited for with a time-out, or left running
// in the background until waited for.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/captions.h"
#include "gps/gps_port.h"
#include "gps/gps_rig.h"

extern char** environ;

// The program and the command-line tools of this build.
inline std::string BuiltProgram() { return (std::filesystem::path(VORNEKA_BINARY_DIR) / "vorneka").string(); }
inline std::string BuiltTool(const char* name) {
    return (std::filesystem::path(VORNEKA_BINARY_DIR) / "tools" / name / ("vorneka-" + std::string(name))).string();
}

struct ProgramRun {
    int status = -1;  // exit status, or 128 + the signal that ended it; -1 when it could not start
    std::string out, err;
};

struct ProcessOptions {
    std::string stdinPath = "/dev/null";
    std::filesystem::path workingDir;    // empty: the test's own
    std::vector<std::string> unsetEnv;   // names left out of the child's environment
    std::vector<std::string> setEnv;     // NAME=VALUE given to the child instead of the test's own
};

// Starts `argv` with standard output and error going to dir/tag.out and
// dir/tag.err. -1 when it could not be started.
inline pid_t StartProcess(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                          const std::string& tag, const ProcessOptions& options = {}) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool kept = name != "QT_QPA_PLATFORM";
        for (const std::string& unset : options.unsetEnv) kept = kept && name != unset;
        for (const std::string& set : options.setEnv) kept = kept && name != set.substr(0, set.find('='));
        if (kept) environment.emplace_back(entry);
    }
    environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    environment.insert(environment.end(), options.setEnv.begin(), options.setEnv.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = (dir / (tag + ".out")).string(), err = (dir / (tag + ".err")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(failed);
        return -1;
    }
    return pid;
}

// Waits for `pid` (killing it after `timeout`) and collects its output.
inline ProgramRun WaitProcess(pid_t pid, const std::filesystem::path& dir, const std::string& tag,
                              std::chrono::seconds timeout = std::chrono::seconds(120)) {
    ProgramRun done;
    if (pid <= 0) return done;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << tag << " still ran after " << timeout.count() << " s and was killed";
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

inline ProgramRun RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                             const ProcessOptions& options = {}, const std::string& tag = "run") {
    return WaitProcess(StartProcess(argv, dir, tag, options), dir, tag);
}

// `words` split at blanks: a table's command line as the tool's arguments.
inline std::vector<std::string> Words(std::string_view words) {
    std::vector<std::string> out;
    std::istringstream in{std::string(words)};
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Runs the tool `name` of the build in `dir` with `arguments` (split at
// blanks), as a user runs it there.
inline ProgramRun RunTool(const std::filesystem::path& dir, const char* name, std::string_view arguments) {
    std::vector<std::string> argv = Words(arguments);
    argv.insert(argv.begin(), BuiltTool(name));
    ProcessOptions options;
    options.workingDir = dir;
    return RunProcess(argv, dir, options, "tool");
}

// A receiver on a pseudo-terminal linked as dir/program/COM1:, walking from
// (126.95, 37.55) on the walk map at ten fixes a second, GGA, GSA and RMC;
// `more` arguments follow. Its output goes to dir/sim.out and dir/sim.err.
inline pid_t StartWalkingReceiver(const std::filesystem::path& dir, const std::vector<std::string>& more = {}) {
    std::vector<std::string> argv = {BuiltTool("sim"), "--pty", (dir / "program").string(), "--rate", "10",
                                     "--walk", "126.95,37.55,300", "--sentences", "GGA,GSA,RMC"};
    argv.insert(argv.end(), more.begin(), more.end());
    return StartProcess(argv, dir, "sim");
}

// The demo inputs in dir/inputs and the demo map made of them in
// dir/root/demo.bex, by the demo generator and the map maker.
inline std::string MakeDemoMap(const std::filesystem::path& dir) {
    const std::filesystem::path in = dir / "inputs";
    const std::string map = (dir / "root" / "demo.bex").string();
    const ProgramRun generated = RunProcess({BuiltTool("demomap"), "--out", in.string()}, dir, {}, "demomap");
    EXPECT_EQ(generated.status, 0) << generated.err;
    const ProgramRun made = RunProcess({BuiltTool("mkmap"), "--ozi", (in / "demo-map.map").string(), "--marks",
                                        (in / "demo-marks.csv").string(), "--gpx", (in / "demo-trails.gpx").string(),
                                        "-o", map},
                                       dir, {}, "mkmap");
    EXPECT_EQ(made.status, 0) << made.err;
    return map;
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

// A fresh folder below the build tree for one test, with the program
// folder dir/program and the storage root dir/root in it.
inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path dir = FreshBuildFolder("e2e/" + name);
    std::filesystem::create_directories(dir / "program");
    std::filesystem::create_directories(dir / "root");
    return dir;
}

// Starts vorneka with `script` (written to dir/name-script.txt), its program
// folder dir/program and storage root dir/root; its output goes to
// dir/name.out and dir/name.err.
inline pid_t StartProgram(const std::filesystem::path& dir, const std::string& script, const std::string& name = "run") {
    const std::filesystem::path scriptPath = dir / (name + "-script.txt");
    std::ofstream(scriptPath) << script;
    return StartProcess({BuiltProgram(), "--program-folder", (dir / "program").string(), "--root",
                         (dir / "root").string(), "--script", scriptPath.string()},
                        dir, name);
}

// The same, waited for until it ends.
inline ProgramRun RunProgram(const std::filesystem::path& dir, const std::string& script,
                             const std::string& name = "run") {
    return WaitProcess(StartProgram(dir, script, name), dir, name, std::chrono::seconds(60));
}

// The "message" lines of a program's log, in order.
inline std::vector<std::string> LoggedMessages(const std::string& out) {
    std::vector<std::string> messages;
    for (const std::string& line : TextLines(out)) {
        if (line.rfind("message ", 0) == 0) messages.push_back(line);
    }
    return messages;
}

// The log without the report of a receiver port that this machine does not
// have (the link opens after the first paint, whatever the test is about).
inline std::string WithoutPortMessages(const std::string& out) {
    const std::string prefix = "message " + std::string(kCaptionNotice) + ": ";
    const std::string openFailed = prefix + std::string(kPortOpenFailedText);
    const std::string setupFailed = prefix + std::string(kPortSetupFailedText);
    std::string kept;
    std::istringstream lines(out);
    std::string line;
    bool skipAnswer = false;
    while (std::getline(lines, line)) {
        if (skipAnswer && line.rfind("answer ", 0) == 0) {
            skipAnswer = false;
            continue;
        }
        skipAnswer = false;
        if (line == openFailed || line == setupFailed) {
            skipAnswer = true;
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}
