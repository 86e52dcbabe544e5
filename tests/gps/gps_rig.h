// A hike with its stores, settings and recorder in a scratch storage root,
// for the reader loop and recording tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "core/text.h"
#include "gps/byte_source.h"
#include "gps/reader_loop.h"
#include "gps/recording.h"
#include "sim/nmea_synth.h"
#include "support/files.h"

// The track lines ('t') of a track or backup file, header and points left out.
inline std::vector<std::string> TrackPointLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    for (const std::string& line : ReadLines(path)) {
        if (!line.empty() && line[0] == 't') lines.push_back(line);
    }
    return lines;
}

// The sample clock of the hike start: 2009-03-12 21:35:07.
inline LocalTime SampleClock() { return LocalTime{2009, 3, 4, 12, 21, 35, 7, 0}; }

struct ShownMessage {  // what the recorder asked to be shown
    std::string text, caption;
};

struct RecordingRig {
    ScratchDir root;
    Hike hike;
    SharedSettings settings;
    Recorder recorder;
    std::mutex messagesLock;
    std::vector<ShownMessage> messages;
    ReaderLoop loop;

    explicit RecordingRig(std::uint16_t trackInterval = 1) {
        CreateStores(hike.stores, true);
        settings.Update([&](Settings& s) { s.trackInterval = trackInterval; });
        recorder.storageRoot = root.path.string();
        recorder.showMessage = [this](std::string_view text, std::string_view caption) {
            std::lock_guard guard(messagesLock);
            messages.push_back({std::string(text), std::string(caption)});
        };
    }
    ~RecordingRig() {
        FinishRecorder(recorder);
        ReleaseStores(hike.stores);
    }

    void CreateFile() { ASSERT_EQ(CreateTrackFile(recorder, hike, settings.Get(), SampleClock()), CreateTrackResult::Created); }
    std::filesystem::path TrackPath() const { return recorder.file.path; }

    // Runs the reader loop over `bytes` to their end.
    void Feed(std::string_view bytes, ReaderHooks hooks = {}) {
        auto source = MemorySource({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        ReaderEnv env{hike, settings, &recorder, std::move(hooks)};
        std::atomic<bool> running{true};
        RunReaderLoop(*source, loop, env, running, LineRest::None);
    }

    std::vector<ShownMessage> Messages() {
        std::lock_guard guard(messagesLock);
        return messages;
    }
};

// One epoch at a position `k` steps north-east of a start point, one second apart.
inline SynthFix StepFix(int k) {
    SynthFix fix;
    fix.lon = 126.95 + 0.0001 * k;
    fix.lat = 37.55 + 0.0001 * k;
    fix.altitude = 500.0f + static_cast<float>(k);
    fix.course = 45;
    fix.speedKnots = 1.2;
    fix.utcMillis = MillisFromUtc(2009, 3, 12, 12, 0, 0) + 1000LL * k;
    return fix;
}

// A fix `k` steps along, as the decoders would leave it.
inline GpsFix FixAt(int k) {
    GpsFix fix;
    fix.lon = 127.0 + 0.00001 * k;
    fix.lat = 37.5 + 0.00001 * k;
    fix.altitude = 100.0f + static_cast<float>(k % 50);
    fix.hdop = 1.0f;
    CopyField(fix.dateText, "2009-03-12");
    CopyField(fix.timeText, FormatC("%02d:%02d:%02d", 21 + k / 3600 % 3, k / 60 % 60, k % 60));
    return fix;
}

// Records fixes `from` to `to` of FixAt, as the reader would.
inline void RecordFixes(RecordingRig& rig, int from, int to) {
    const Settings settings = rig.settings.Get();
    for (int k = from; k <= to; ++k) {
        GpsFix fix = FixAt(k);
        RecordFix(rig.recorder, rig.hike, fix, settings);
    }
}
