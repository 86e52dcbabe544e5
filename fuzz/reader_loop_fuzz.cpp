// Receiver bytes through the whole reader loop: framing, dispatch, both
// decoders with their state carried across lines, the recording counters and
// the registered-point queue (no track file, so nothing touches the disk).
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/records.h"
#include "gps/byte_source.h"
#include "gps/reader_loop.h"
#include "gps/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Hike* hike = [] {
        auto* made = new Hike;
        CreateStores(made->stores, true);
        return made;
    }();
    static SharedSettings settings;
    Recorder recorder;
    if (size > 0) QueuePointLine(recorder, "p,1.000000,2.000000,2009-03-12,21:00:00,1.0,P01,0,0,0");
    auto source = MemorySource({data, size});
    ReaderLoop loop;
    ReaderEnv env{*hike, settings, &recorder, {}};
    std::atomic<bool> running{true};
    RunReaderLoop(*source, loop, env, running, std::chrono::milliseconds(0));
    FinishRecorder(recorder);
    return 0;
}
