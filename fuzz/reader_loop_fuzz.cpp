// Receiver bytes through the whole reader loop: framing, dispatch, both
// decoders with their state carried across lines, the recording counters and
// the registered-point queue (no track file, so nothing touches the disk).
// The first byte sets how many bytes the source hands over at a time, so
// that lines are cut into pieces at every place.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <algorithm>

#include "core/records.h"
#include "gps/byte_source.h"
#include "gps/reader_loop.h"
#include "gps/recording.h"

namespace {

// Memory handed over in pieces of at most `piece` bytes.
class PieceSource final : public ByteSource {
public:
    PieceSource(std::span<const std::uint8_t> bytes, std::size_t piece) : inner_(MemorySource(bytes)), piece_(piece) {}
    ReadResult Peek(std::span<const std::uint8_t>& bytes) override {
        const ReadResult result = inner_->Peek(bytes);
        if (result == ReadResult::Byte) bytes = bytes.first(std::min(bytes.size(), piece_));
        return result;
    }
    void Consume(std::size_t count) override { inner_->Consume(count); }

private:
    std::unique_ptr<ByteSource> inner_;
    std::size_t piece_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Hike* hike = [] {
        auto* made = new Hike;
        CreateStores(made->stores, true);
        return made;
    }();
    static SharedSettings settings;
    Recorder recorder;
    if (size > 0) QueuePointLine(recorder, "p,1.000000,2.000000,2009-03-12,21:00:00,1.0,P01,0,0,0");
    const std::size_t piece = size > 0 ? 1 + data[0] * 2 : 1;
    auto source = std::make_unique<PieceSource>(std::span<const std::uint8_t>(data, size), piece);
    ReaderLoop loop;
    ReaderEnv env{*hike, settings, &recorder, {}};
    std::atomic<bool> running{true};
    RunReaderLoop(*source, loop, env, running, LineRest::None);
    FinishRecorder(recorder);
    return 0;
}
