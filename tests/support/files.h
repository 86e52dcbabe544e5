// Files in tests: a scratch folder that goes with the test, and a file's
// text and lines as the test reads them back.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A directory that is removed with everything in it at the end of the test.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorneka-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A fresh, empty folder below the build tree for one test, named after it
// and the process; it is left there afterwards to be looked at.
inline std::filesystem::path FreshBuildFolder(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(VORNEKA_BINARY_DIR) / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The whole file as bytes; empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of `text` without their "\n" (a last line without one included).
inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The file's lines the same way.
inline std::vector<std::string> ReadLines(const std::filesystem::path& path) { return TextLines(FileText(path)); }
