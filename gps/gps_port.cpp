/*
 * Runs the receiver link: it resolves the port name, opens the port and hands it to a reader
 * thread, which feeds the reader loop until told to stop. Opening closes the old link first, and
 * closing joins the thread before the port goes away. One lock guards both; `running` asks the
 * loop to end and `readerEnded` reports that it has.
 */
#include "gps/gps_port.h"

#include "core/cp949.h"

namespace {

void Tell(const GpsLink& link, std::string_view text) {
    if (link.showMessage) link.showMessage(text, kCaptionNotice);
}

}  // namespace

int OpenGpsPort(GpsLink& link) {
    // Must come before the guard: CloseGpsPort takes the same non-recursive lock.
    CloseGpsPort(link);
    std::lock_guard guard(link.lock);
    const Settings settings = link.settings->Get();
    const std::string portName = Utf8FromCp949(Cp949FromUtf16(settings.portName));
    const PortTarget target = ResolvePort(portName, link.programFolder);
    PortOptions options;
    options.baudRate = settings.baudRate;
    options.gpsd = link.gpsd;
    options.reconnect = link.reconnect;
    options.waitForDevice = link.keepLooking;
    options.resolveAgain = [portName, folder = link.programFolder] { return ResolvePort(portName, folder); };
    PortOpenResult result = PortOpenResult::OpenFailed;
    link.port = OpenPortSource(target, options, result);
    if (result != PortOpenResult::Opened) {
        Tell(link, result == PortOpenResult::SetupFailed ? kPortSetupFailedText : kPortOpenFailedText);
        if (!link.port) {
            link.running.store(false);
            return 0;
        }
    }
    link.running.store(true, std::memory_order_release);
    link.readerEnded.store(false);
    link.reader = std::thread(GpsReaderThread, std::ref(link));
    return result == PortOpenResult::Opened ? 1 : 0;
}

void CloseGpsPort(GpsLink& link) {
    std::lock_guard guard(link.lock);
    link.running.store(false, std::memory_order_release);
    if (link.port) link.port->Wake();
    if (link.reader.joinable() && link.reader.get_id() != std::this_thread::get_id()) link.reader.join();
    // Destroyed after the join, because the reader loop uses the port until it returns.
    link.port.reset();
}

bool GpsReaderRunning(const GpsLink& link) {
    return !link.readerEnded.load();
}

void GpsReaderThread(GpsLink& link) {
    // Drops a half-received line of the previous connection; the rest of `loop` is kept.
    link.loop.assembler = LineAssembler{};
    ReaderEnv env{*link.hike, *link.settings, link.recorder, link.hooks};
    RunReaderLoop(*link.port, link.loop, env, link.running, kReaderLineRest);
    link.readerEnded.store(true);
}
