#include "gps/reader_loop.h"

#include <thread>

void HandleLine(ReaderLoop& loop, ReaderEnv& env, std::string_view line) {
    GpsFix& fix = loop.fix;
    PointerStore<TrackPoint>& track = env.hike.stores.trackPoints;
    const std::string_view work = WorkingCopy(line);
    const bool isGga = IsSentence(work, "GGA");
    const bool isRmc = IsSentence(work, "RMC");
    ++loop.linesHandled;

    if (isGga) fix.ggaValid = DecodeGga(work, fix, loop.decoder, track);
    if (fix.ggaValid != 0 && isRmc) fix.rmcValid = DecodeRmc(work, fix, loop.decoder, track);
    if (isGga || isRmc) env.hike.fix.Set(fix);

    if (fix.rmcValid != 0) {
        if (env.recorder != nullptr) {
            RecordFix(*env.recorder, env.hike, fix, env.settings.Get());
        } else {
            fix.fixChanged = 1;
        }
        env.hike.fix.Set(fix);
        loop.silenceShown = false;
        if (env.hooks.showFix) env.hooks.showFix(fix);
    }
    if (env.hooks.showTargetDistance) env.hooks.showTargetDistance(fix);
    if (isRmc) {
        if (env.hooks.showStatusAndAlarm) env.hooks.showStatusAndAlarm(fix);
        std::fill(std::begin(fix.statusTimeText), std::end(fix.statusTimeText), u'\0');
        fix.rmcValid = 0;
        fix.ggaValid = 0;
        env.hike.fix.Set(fix);
    }
    if (env.recorder != nullptr) WritePendingPoints(*env.recorder);
    if (env.hooks.lineHandled) env.hooks.lineHandled();
}

void NoteQuietRead(ReaderLoop& loop, ReaderEnv& env) {
    const auto now = env.now ? env.now() : std::chrono::steady_clock::now();
    if (loop.linesHandled != loop.linesAtQuietRead) {
        // A line came since the last empty read: the silence starts now.
        loop.linesAtQuietRead = loop.linesHandled;
        loop.quietSince = now;
        return;
    }
    if (loop.silenceShown || now - loop.quietSince < kSilenceShownAfter) return;
    loop.silenceShown = true;
    if (env.hooks.showSilence) env.hooks.showSilence();
}

ReaderStop RunReaderLoop(ByteSource& source, ReaderLoop& loop, ReaderEnv& env, const std::atomic<bool>& running,
                         std::chrono::milliseconds lineSleep) {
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
        HandleLine(loop, env, FinishLine(loop.assembler));
        // The rest after a line lets a burst of lines share the processor;
        // after the last line read the loop rests in the read itself, and a
        // second wake-up per line on the trail would be all it bought.
        if (lineSleep.count() > 0 && source.BytesInHand()) std::this_thread::sleep_for(lineSleep);
    }
    if (env.hooks.threadEnding) env.hooks.threadEnding();
    return stop;
}
