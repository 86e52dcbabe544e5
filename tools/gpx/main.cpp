// vorneka-gpx: track files as GPX for other tools, and GPX (a published
// route, another program's track) as a track file the program reads as an
// earlier track.
//
//   vorneka-gpx export HIKE.bxt [-o OUT.gpx]
//   vorneka-gpx import IN.gpx [-o OUT.bxt] [--join]
//
// Both stream their input, so a file of any size takes the same memory.
// The output is written to a temporary file beside it and renamed over it
// only when complete. Exit status: 0 done, 1 the input or the output
// failed, 2 the command line is wrong.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/cli.h"
#include "core/os_error.h"
#include "core/platform/command_line.h"
#include "gps/track_format.h"
#include "gpx/gpx.h"
#include "gpx/gpx_track.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = kUsageStatus;
constexpr std::size_t kChunkBytes = 256u << 10;
// A threshold, not a cap: the write that reaches it is appended whole before the buffer is
// emptied.
constexpr std::size_t kFlushBytes = 256u << 10;

ProgramUsage Usage() {
    ProgramUsage usage;
    usage.name = "vorneka-gpx";
    usage.version = "vorneka-gpx " VORNEKA_VERSION;
    usage.head =
        "사용법:\n"
        "  vorneka-gpx export 트랙.bxt [-o 출력.gpx]\n"
        "  vorneka-gpx import 입력.gpx [-o 출력.bxt] [--join]\n"
        "\n"
        "export  트랙 파일(또는 백업 파일)을 GPX 1.1로 씁니다: 't' 줄마다 트랙점 하나(시각은 UTC),\n"
        "        'p' 줄마다 웨이포인트 하나. 수신이 1분 넘게 끊긴 곳에서는 새 구간(trkseg)을 엽니다.\n"
        "        손상된 줄은 건너뛰고 그 수를 알려 줍니다.\n"
        "import  GPX의 트랙, 경로, 웨이포인트를 Vorneka가 지난 트랙으로 읽는 트랙 파일로 씁니다\n"
        "        (시각은 현지 시각 UTC+9, 이름은 CP949). 트랙의 구간(trkseg)과 경로마다 파일 하나\n"
        "        (둘째부터 이름-2.bxt, 이름-3.bxt …), 웨이포인트는 첫 파일에 들어갑니다.\n";
    usage.options = {
        {{"o", "output"}, "파일", "출력 파일 (기본: 입력 파일 이름에 .gpx 또는 .bxt)"},
        {{"join"}, "", "import: 모든 트랙과 경로를 문서 순서대로 한 파일에 씁니다."},
    };
    return usage;
}

void Error(const std::string& text) { std::fprintf(stderr, "vorneka-gpx: %s\n", text.c_str()); }

std::string Quoted(const std::filesystem::path& path) {
    // Appended, not `"\"" + ...`: g++ 12 warns falsely about the latter.
    std::string quoted(1, '"');
    quoted += path.string();
    quoted += '"';
    return quoted;
}

// An output file that appears under its name only once it is whole.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~OutputFile() { Abandon(); }

    bool Open() {
        temp_ = path_.string() + ".tmp-XXXXXX";
        fd_ = ::mkstemp(temp_.data());
        if (fd_ < 0) {
            Error(Quoted(path_) + " 옆에 임시 파일을 만들 수 없습니다: " + OsErrorText(errno));
            return false;
        }
        // As a file opened with "w" would be: 0666 less the umask.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
        return true;
    }
    void Write(std::string_view bytes) {
        buffer_.append(bytes);
        if (buffer_.size() >= kFlushBytes) Flush();
    }
    // Flushes, syncs and renames; false (and the temporary file removed) on any failure.
    bool Commit() { return Close() && Publish(); }
    // Flushes, syncs and closes the temporary file, which stays until Publish or Abandon.
    bool Close() {
        if (fd_ < 0) return ok_;
        Flush();
        if (ok_ && ::fsync(fd_) != 0) Fail();
        if (::close(fd_) != 0) Fail();
        fd_ = -1;
        return Report();
    }
    // Renames the closed temporary file over the output.
    bool Publish() {
        if (ok_ && ::rename(temp_.c_str(), path_.c_str()) != 0) Fail();
        if (!Report()) return false;
        temp_.clear();
        return true;
    }
    const std::filesystem::path& Path() const { return path_; }
    void Abandon() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

private:
    bool Report() {
        if (ok_) return true;
        if (!reported_)
            Error(Quoted(path_) + "을(를) 쓸 수 없습니다: " + OsErrorText(error_) + ". 파일을 쓰지 않았습니다.");
        reported_ = true;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    void Fail() {
        if (ok_) error_ = errno;
        ok_ = false;
    }
    void Flush() {
        std::size_t done = 0;
        while (ok_ && done < buffer_.size()) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail();
            else done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

    std::filesystem::path path_;
    std::string temp_;
    std::string buffer_;
    int fd_ = -1;
    bool ok_ = true;
    bool reported_ = false;
    int error_ = 0;
};

// equivalent sees through links and spellings but needs existing files. For an output not there
// yet the normalised texts decide, so a/../x.gpx equals x.gpx.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) || a.lexically_normal() == b.lexically_normal();
}

// Reads `path` in pieces through `take`; false when it cannot be read to its end.
bool StreamFile(const std::filesystem::path& path, ProgressLine* progress, std::uint64_t base,
                const std::function<void(std::string_view)>& take) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    std::string chunk(kChunkBytes, '\0');
    std::uint64_t done = 0;
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        // The view is valid during the call alone, since the next read reuses chunk.
        if (n > 0) take(std::string_view(chunk.data(), n));
        done += n;
        if (progress) progress->Update(base + done);
        // A short read means the end or an error. A file of exactly 256 KiB takes a second, empty
        // read to find its end.
        if (n < chunk.size()) {
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    return ok;
}

int Export(const std::filesystem::path& input, const std::filesystem::path& output) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(input, ec);
    OutputFile out(output);
    if (!out.Open()) return kExitFailed;
    // Both passes count towards the progress shown.
    ProgressLine progress("vorneka-gpx", ec ? 0 : 2 * size);
    TrackExportCounts counts;
    // Picks the starting point of the progress: for a file of 1000 bytes the first pass reports 0
    // to 1000 and the next 1000 to 2000, out of 2000.
    int pass = 0;
    const std::string error = ExportTrackToGpx(
        [&](const TrackPieceFn& take) { return StreamFile(input, &progress, pass++ == 0 ? 0 : size, take); },
        [&](std::string_view text) { out.Write(text); }, input.stem().string(), counts);
    if (!error.empty()) {
        Error(Quoted(input) + ": " + error + " 파일을 쓰지 않았습니다.");
        return kExitFailed;
    }
    progress.Done();
    if (!out.Commit()) return kExitFailed;
    std::printf("%s: 트랙점 %llu개, 웨이포인트 %llu개", output.c_str(),
                static_cast<unsigned long long>(counts.trackPoints), static_cast<unsigned long long>(counts.waypoints));
    if (counts.damagedLines > 0)
        std::printf(", 손상된 줄 %llu개 건너뜀", static_cast<unsigned long long>(counts.damagedLines));
    std::printf("\n");
    return 0;
}

// The name of the n-th file of an import (1-based): the output itself,
// then "name-2.bxt", "name-3.bxt", ...
std::filesystem::path NumberedOutput(const std::filesystem::path& output, std::size_t n) {
    if (n == 1) return output;
    std::filesystem::path numbered = output;
    numbered.replace_filename(output.stem().string() + "-" + std::to_string(n) + output.extension().string());
    return numbered;
}

// Each track segment and route becomes a file of its own (`join`: one file
// in document order). Waypoints go into the first file. No file appears
// unless every one of them could be written.
int Import(const std::filesystem::path& input, const std::filesystem::path& output, bool join) {
    struct Part {
        std::unique_ptr<OutputFile> file;
        std::string what;  // "트랙 2 구간 1" and the like, for the report
        std::uint64_t points = 0;
    };
    std::vector<Part> parts;
    TrackImportCounts counts;
    std::uint64_t segment = 0;
    std::string label;
    bool pending = true;  // the next point starts a new part
    bool failed = false;
    std::string line;
    auto open = [&](std::string what) {
        if (!parts.empty() && parts.size() > 1 && !parts.back().file->Close()) failed = true;
        Part part;
        part.file = std::make_unique<OutputFile>(NumberedOutput(output, parts.size() + 1));
        if (!part.file->Open()) failed = true;
        part.file->Write(kTrackHeader);
        part.what = std::move(what);
        parts.push_back(std::move(part));
    };
    GpxSink sink;
    sink.pathStart = [&](GpxPathKind kind) {
        ++(kind == GpxPathKind::Track ? counts.tracks : counts.routes);
        segment = 0;
        label = kind == GpxPathKind::Track ? FormatC("트랙 %llu", static_cast<unsigned long long>(counts.tracks))
                                           : FormatC("경로 %llu", static_cast<unsigned long long>(counts.routes));
        pending = true;
    };
    sink.segmentStart = [&] {
        ++segment;
        pending = true;
    };
    sink.pathPoint = [&](const GpxPoint& point) {
        if (failed) return;
        if (parts.empty() || (pending && !join && parts.back().points > 0))
            open(segment > 1 ? label + FormatC(" 구간 %llu", static_cast<unsigned long long>(segment)) : label);
        else if (pending && parts.back().what.empty())
            parts.back().what = label;  // the first file, opened for waypoints
        pending = false;
        line.clear();
        AppendTrackLineOfGpxPoint(line, point);
        parts.back().file->Write(line);
        ++parts.back().points;
        ++counts.trackPoints;
    };
    sink.waypoint = [&](const GpxPoint& point) {
        if (failed) return;
        if (parts.empty()) open("");
        parts.front().file->Write(PointLineOfGpxWaypoint(point));
        ++counts.waypoints;
    };
    // The first file is made at once, so that an output that cannot be
    // written is said before the input is read.
    open("");
    if (failed) return kExitFailed;
    std::error_code ec;
    ProgressLine progress("vorneka-gpx", std::filesystem::file_size(input, ec));
    const std::string error =
        ReadGpxFile(input, sink, [&](std::uint64_t done, std::uint64_t) { progress.Update(done); });
    if (!error.empty()) {
        Error(Quoted(input) + ": " + error + " 파일을 쓰지 않았습니다.");
        return kExitFailed;
    }
    progress.Done();
    if (failed) return kExitFailed;
    if (counts.trackPoints == 0 && counts.waypoints == 0) {
        Error(Quoted(input) + ": 트랙점, 경로점, 웨이포인트가 하나도 없습니다. 파일을 쓰지 않았습니다.");
        return kExitFailed;
    }
    for (Part& part : parts) {
        part.file->Write(kTrackEnd);  // a whole file, as a hike ended with saving leaves it
        if (!part.file->Close()) return kExitFailed;
    }
    for (Part& part : parts)
        if (!part.file->Publish()) return kExitFailed;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::printf("%s: ", parts[i].file->Path().c_str());
        if (!parts[i].what.empty() || parts[i].points > 0)
            std::printf("%s, 점 %llu개", join ? "트랙과 경로를 문서 순서대로" : parts[i].what.c_str(),
                        static_cast<unsigned long long>(parts[i].points));
        if (i == 0 && counts.waypoints > 0)
            std::printf("%s웨이포인트 %llu개", parts[i].points > 0 || !parts[i].what.empty() ? ", " : "",
                        static_cast<unsigned long long>(counts.waypoints));
        std::printf("\n");
    }
    std::printf("트랙점 %llu개(트랙 %llu개, 경로 %llu개), 웨이포인트 %llu개, 파일 %zu개\n",
                static_cast<unsigned long long>(counts.trackPoints), static_cast<unsigned long long>(counts.tracks),
                static_cast<unsigned long long>(counts.routes), static_cast<unsigned long long>(counts.waypoints),
                parts.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const ProgramUsage usage = Usage();
    ParsedCommandLine given;
    if (const auto status = ExitStatusOfCommandLine(usage, argc, argv, given)) return *status;
    const std::vector<std::string> outputs = given.Values("output");
    if (outputs.size() > 1 || (outputs.size() == 1 && outputs[0].empty())) {
        Error("-o 뒤에 출력 파일이 하나 있어야 합니다.");
        return kExitUsage;
    }
    const std::string output = outputs.empty() ? std::string() : outputs.front();
    const std::vector<std::string>& words = given.Arguments();
    const std::string command = words.empty() ? std::string() : words[0];
    const std::string input = words.size() > 1 ? words[1] : std::string();
    if (words.size() > 2) {
        Error("입력 파일은 하나만 씁니다: " + words[2]);
        return kExitUsage;
    }
    if (command != "export" && command != "import") {
        Error(command.empty() ? "export 또는 import를 써야 합니다 (도움말: vorneka-gpx --help)"
                              : "알 수 없는 명령 " + command + " (export 또는 import)");
        return kExitUsage;
    }
    if (input.empty()) {
        Error(command + " 뒤에 입력 파일이 있어야 합니다.");
        return kExitUsage;
    }
    const bool exporting = command == "export";
    std::filesystem::path out = output.empty() ? std::filesystem::path(input).replace_extension(exporting ? ".gpx" : ".bxt")
                                               : std::filesystem::path(output);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(input, ec)) {
        Error(Quoted(input) + ": 파일이 없거나 보통 파일이 아닙니다.");
        return kExitFailed;
    }
    if (SamePath(input, out)) {
        Error("출력 파일이 입력 파일 " + Quoted(input) + "과(와) 같습니다. -o로 다른 이름을 주십시오.");
        return kExitUsage;
    }
    if (exporting && given.Has("join")) {
        Error("--join 은 import 에만 씁니다.");
        return kExitUsage;
    }
    return exporting ? Export(input, out) : Import(input, out, given.Has("join"));
}
