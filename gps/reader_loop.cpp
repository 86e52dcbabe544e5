#include "gps/reader_loop.h"

#include <thread>

std::string_view CheckedWorkingCopy(const FinishedLine& line, LineChecksum& checksum) {
    checksum = CheckLineChecksum(line.text);
    switch (checksum) {
        case LineChecksum::Matched: return line.text.substr(0, line.text.size() - 2);
        case LineChecksum::Failed: return {};
        case LineChecksum::Absent: break;
    }
    return WorkingCopy(line.line);
}

void HandleLine(ReaderLoop& loop, ReaderEnv& env, const FinishedLine& line) {
    GpsFix& fix = loop.fix;
    PointerStore<TrackPoint>& track = env.hike.stores.trackPoints;
    ReceivedCounts& counts = loop.counts;
    LineChecksum checksum = LineChecksum::Absent;
    const std::string_view work = CheckedWorkingCopy(line, checksum);
    const bool matched = checksum == LineChecksum::Matched;
    const SentenceKinds kinds = ClassifySentence(work);
    const bool isGga = kinds.gga;
    const bool isRmc = kinds.rmc;
    ++counts.lines;
    if (checksum == LineChecksum::Failed) ++counts.checksumFailed;

    if (isGga) {
        fix.ggaValid = DecodeGga(work, fix, loop.decoder, track, matched);
        ++counts.gga;
        loop.ggaSeen = true;
        if (fix.ggaValid != 0) {
            ++counts.ggaAccepted;
        } else {
            counts.Reject(loop.decoder.lastRejection);
        }
    }
    if (isRmc) {
        ++counts.rmc;
        if (fix.ggaValid != 0) {
            fix.rmcValid = DecodeRmc(work, fix, loop.decoder, track, matched);
            if (fix.rmcValid != 0) {
                ++counts.rmcAccepted;
            } else {
                counts.Reject(loop.decoder.lastRejection);
            }
        } else if (loop.ggaSeen) {
            ++counts.rmcAfterRejectedGga;
        } else {
            ++counts.rmcWithoutGga;
        }
    }
    if (fix.rmcValid != 0) {
        if (env.recorder != nullptr) {
            RecordFix(*env.recorder, env.hike, fix, env.settings.Get());
        } else {
            fix.fixChanged = 1;
        }
        loop.silenceShown = false;
        if (env.hooks.showFix) env.hooks.showFix(fix);
    }
    if (env.hooks.showTargetDistance) env.hooks.showTargetDistance(fix);
    if (isRmc) {
        if (env.hooks.showStatusAndAlarm) env.hooks.showStatusAndAlarm(fix);
        std::fill(std::begin(fix.statusTimeText), std::end(fix.statusTimeText), u'\0');
        fix.rmcValid = 0;
        fix.ggaValid = 0;
        loop.ggaSeen = false;
    }
    // Published once, when the line is done: every hook is handed the fix
    // itself, and another thread sees no half-handled epoch.
    if (isGga || isRmc) env.hike.fix.Set(fix);
    if (env.recorder != nullptr) WritePendingPoints(*env.recorder);
    if (env.hooks.lineHandled) env.hooks.lineHandled();
}

void NoteQuietRead(ReaderLoop& loop, ReaderEnv& env) {
    const auto now = env.now ? env.now() : std::chrono::steady_clock::now();
    if (loop.counts.lines != loop.linesAtQuietRead) {
        // A line came since the last empty read: the silence starts now.
        loop.linesAtQuietRead = loop.counts.lines;
        loop.quietSince = now;
        return;
    }
    if (loop.silenceShown || now - loop.quietSince < kSilenceShownAfter) return;
    loop.silenceShown = true;
    if (env.hooks.showSilence) env.hooks.showSilence();
}

ReaderStop RunReaderLoop(ByteSource& source, ReaderLoop& loop, ReaderEnv& env, const std::atomic<bool>& running,
                         LineRest rest) {
    loop.fix = env.hike.fix.Get();
    if (env.hooks.threadStarted) env.hooks.threadStarted();
    ReaderStop stop = ReaderStop::Stopped;
    while (running.load(std::memory_order_acquire)) {
        bool complete = false;
        while (!complete) {
            std::span<const std::uint8_t> bytes;
            const ReadResult result = source.Peek(bytes);
            if (result == ReadResult::Byte) {
                source.Consume(PushLineBytes(loop.assembler, bytes, complete));
            } else if (result == ReadResult::Ended) {
                stop = ReaderStop::SourceEnded;
                break;
            } else if (!running.load(std::memory_order_acquire)) {
                break;
            } else {
                NoteQuietRead(loop, env);
                // A silent receiver must not hold back a registered point.
                if (env.recorder != nullptr) WritePendingPoints(*env.recorder);
            }
        }
        if (!complete) break;
        HandleLine(loop, env, FinishReceivedLine(loop.assembler));
        // The rest after a line lets a burst of lines share the processor;
        // after the last line read the loop rests in the read itself. A
        // yield, not a sleep: the receiver's burst of a fix is then handled
        // in the one wake-up its bytes brought.
        if (rest == LineRest::Yield && source.BytesInHand()) std::this_thread::yield();
    }
    if (env.hooks.threadEnding) env.hooks.threadEnding();
    return stop;
}
