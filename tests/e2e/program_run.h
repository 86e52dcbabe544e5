// Runs the real program offscreen with a script, for end-to-end tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

struct ProgramRun {
    int status = -1;      // exit status, -1 when it did not end normally
    std::string out;      // standard output
    std::string err;      // standard error
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log without the report of a receiver port that this machine does not
// have (the link opens after the first paint, whatever the test is about).
inline std::string WithoutPortMessages(const std::string& out) {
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
        if (line == "message 확인: 통신포트 열기 실패" || line == "message 확인: SetCommState false") {
            skipAnswer = true;
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}

// A fresh folder below the build tree for one test.
inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(VORNEKA_BINARY_DIR) / "e2e" / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "program");
    std::filesystem::create_directories(dir / "root");
    return dir;
}

// Runs vorneka with `script` (written to dir/script.txt), its program folder
// dir/program and storage root dir/root. `background` leaves it running.
inline ProgramRun RunProgram(const std::filesystem::path& dir, const std::string& script, bool background = false,
                             const std::string& name = "run") {
    const std::filesystem::path scriptPath = dir / (name + "-script.txt");
    std::ofstream(scriptPath) << script;
    const std::filesystem::path out = dir / (name + ".out"), err = dir / (name + ".err");
    const std::string exe = std::string(VORNEKA_BINARY_DIR) + "/vorneka";
    std::string command = "QT_QPA_PLATFORM=offscreen timeout 60 '" + exe + "' --program-folder '" +
                          (dir / "program").string() + "' --root '" + (dir / "root").string() + "' --script '" +
                          scriptPath.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
    if (background) command += " &";
    const int raw = std::system(command.c_str());
    ProgramRun run;
    if (background) return run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    return run;
}
