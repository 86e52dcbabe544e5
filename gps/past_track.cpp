/*
 * Reads a saved track into two stores, one of track points and one of waypoints. Bytes enter in
 * pieces of any size; Feed cuts them into lines and TakeLine sends each on by its first letter,
 * 't' or 'p'. The first line must hold the track file mark, or the reader refuses the input before
 * anything is stored. Finish comes once, after the last piece: it takes a final line without a
 * newline and appends the separator point. Reading appends, so the tracks of several files can
 * stand one after another in the same stores.
 */
#include "gps/past_track.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>

#include "core/text.h"
#include "gps/track_format.h"

namespace {

// Skips `n` fields; false when the line runs out of fields first.
bool SkipFields(FieldSplitter& split, int n) {
    std::string_view field;
    for (int i = 0; i < n; ++i) {
        if (!split.Next(field)) return false;
    }
    return true;
}

// The next field as a number; a missing field reads as 0 like a non-number.
double NextNumber(FieldSplitter& split) {
    std::string_view field;
    return split.Next(field) ? ReadDouble(field) : 0.0;
}

// True when both paths name the same file, however they are spelled.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    // True for links to one file as well, but it fails when a path does not exist; the resolved
    // names are then compared, and the plain spelling if even that fails.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec);
    if (ec) return a.lexically_normal() == b.lexically_normal();
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec);
    if (ec) return a.lexically_normal() == b.lexically_normal();
    return ca == cb;
}

}  // namespace

PastTrackReader::PastTrackReader(const PastTrackOptions& options,
                                 PointerStore<PastTrackPoint>& points,
                                 PointerStore<PastWaypoint>& waypoints)
    : options_(options), points_(points), waypoints_(waypoints) {}

// Returns false once the first line has been refused, so the caller can stop reading early.
bool PastTrackReader::Feed(std::string_view bytes) {
    std::size_t pos = 0;
    while (!refused_ && pos < bytes.size()) {
        const void* found = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                  : bytes.size();
        const std::string_view piece = bytes.substr(pos, end - pos);
        if (found && partialLength_ == 0) {
            // The whole line lies in this piece: read it where it is.
            TakeLine(piece.substr(0, std::min(piece.size(), kLineLimit)));
        } else {
            // Holds the start of a line until its newline arrives in a later piece. Bytes beyond
            // kLineLimit are dropped, not taken as a new line; partialSize_ never passes the
            // limit, so the subtraction cannot wrap.
            const std::size_t kept = std::min(kLineLimit - partialSize_, piece.size());
            std::memcpy(partial_ + partialSize_, piece.data(), kept);
            partialSize_ += kept;
            partialLength_ += piece.size();
            if (found) {
                TakeLine(std::string_view(partial_, partialSize_));
                partialSize_ = 0;
                partialLength_ = 0;
            }
        }
        pos = found ? end + 1 : bytes.size();
    }
    return !refused_;
}

PastTrackResult PastTrackReader::Finish(bool readError) {
    if (!refused_ && partialLength_ > 0) {
        TakeLine(std::string_view(partial_, partialSize_));
        partialSize_ = 0;
        partialLength_ = 0;
    }
    // Refusal wins over a read error, and no separator is added, so both stores stay as they were.
    if (refused_) {
        result_.outcome = PastTrackOutcome::NotATrackFile;
        return result_;
    }
    // Counted like a real point: a file with 5 stored track lines reports 6. It is added after a
    // read error too, closing off the points read until then.
    AppendRecord(points_, [](PastTrackPoint&) {});  // the all-zero separator
    ++result_.pointsAdded;
    result_.outcome = readError ? PastTrackOutcome::ReadError : PastTrackOutcome::Read;
    return result_;
}

void PastTrackReader::TakeLine(std::string_view line) {
    // A line is read as C text: it ends at its first NUL byte.
    if (const void* nul = std::memchr(line.data(), 0, line.size())) {
        line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
    }
    // A file written with CR LF line ends reads like one written with LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Tested before the blank-line return, so a blank first line is refused as well.
    if (!firstLineSeen_) {
        firstLineSeen_ = true;
        if (line.find(kTrackFileMark) == std::string_view::npos) {
            refused_ = true;
            return;
        }
    }
    if (line.empty()) return;
    if (line[0] == 't') {
        TakeTrackLine(line);
    } else if (line[0] == 'p') {
        TakePointLine(line);
    }
}

void PastTrackReader::TakeTrackLine(std::string_view line) {
    const std::uint64_t n = ++result_.trackLines;
    const std::uint64_t interval = options_.pastTrackInterval;
    if (interval > 1 && n % interval != 1) return;
    FieldSplitter split(line);
    SkipFields(split, 1);
    const double lon = NextNumber(split);
    const double lat = NextNumber(split);
    // Altitude is the sixth field, after the tag, longitude, latitude and two unread ones. A line
    // that ends early is still stored, with 0 for what is missing.
    const float altitude = SkipFields(split, 2) ? static_cast<float>(NextNumber(split)) : 0.0f;
    AppendRecord(points_, [&](PastTrackPoint& point) {
        point.lon = lon;
        point.lat = lat;
        point.altitude = altitude;
    });
    ++result_.pointsAdded;
}

void PastTrackReader::TakePointLine(std::string_view line) {
    if (!options_.pastPointsIncluded) return;
    FieldSplitter split(line);
    SkipFields(split, 1);
    const double lon = NextNumber(split);
    const double lat = NextNumber(split);
    std::string_view name;
    // The name is the seventh field; without it the waypoint is still added, with an empty name.
    if (!SkipFields(split, 3) || !split.Next(name)) name = {};
    AppendRecord(waypoints_, [&](PastWaypoint& point) {
        CopyField(point.name, name);
        point.lon = lon;
        point.lat = lat;
    });
    ++result_.waypointsAdded;
}

PastTrackResult ReadPastTrackBytes(std::string_view bytes, const PastTrackOptions& options,
                                   PointerStore<PastTrackPoint>& points,
                                   PointerStore<PastWaypoint>& waypoints) {
    PastTrackReader reader(options, points, waypoints);
    // The result can be ignored, because Finish reports a refusal itself.
    reader.Feed(bytes);
    return reader.Finish();
}

PastTrackResult ReadPastTrackStream(std::FILE* file, const PastTrackOptions& options,
                                    PointerStore<PastTrackPoint>& points,
                                    PointerStore<PastWaypoint>& waypoints) {
    constexpr std::size_t kChunk = 1 << 16;
    const auto buffer = std::make_unique<char[]>(kChunk);
    PastTrackReader reader(options, points, waypoints);
    for (;;) {
        const std::size_t n = std::fread(buffer.get(), 1, kChunk, file);
        // Fed before the short-read test, so the last partial chunk is not lost: 70000 bytes
        // arrive as 65536 and then 4464.
        if (n > 0 && !reader.Feed(std::string_view(buffer.get(), n))) break;
        if (n < kChunk) break;
    }
    // A short read means either end of file or an error; only ferror tells them apart. Closing the
    // file is left to the caller.
    return reader.Finish(std::ferror(file) != 0);
}

PastTrackResult ReadPastTrack(const std::filesystem::path& path,
                              const std::filesystem::path& recordingPath,
                              const PastTrackOptions& options,
                              PointerStore<PastTrackPoint>& points,
                              PointerStore<PastWaypoint>& waypoints) {
    PastTrackResult result;
    // An empty recordingPath skips this test. It comes before the file is opened, so the recording
    // is never read back as a past track.
    if (!recordingPath.empty() && SameFile(path, recordingPath)) {
        result.outcome = PastTrackOutcome::FileBeingRecorded;
        return result;
    }
    // Only a regular file: opening a named pipe would block the window
    // thread, and a folder or device holds no track.
    struct stat info {};
    std::FILE* file = nullptr;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        result.outcome = PastTrackOutcome::CannotOpen;
        return result;
    }
    result = ReadPastTrackStream(file, options, points, waypoints);
    std::fclose(file);
    return result;
}

// Resets both stores together, for all the files read into them, not just the latest.
void RemovePastTrack(PointerStore<PastTrackPoint>& points, PointerStore<PastWaypoint>& waypoints) {
    ResetStoreCount(points);
    ResetStoreCount(waypoints);
}
