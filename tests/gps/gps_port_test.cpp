/*
 * Exercises the receiver link from port name to recorded fix, with pseudo-terminals and plain
 * files in place of a serial device. OpenGpsPort takes port and speed from the settings and starts
 * a reader thread, which feeds the recorder; CloseGpsPort ends that thread. The tests count thread
 * starts and ends through hooks and poll with a time limit, because the reader works at its own
 * pace. Between them they check that at most one reader is at work on a port and that a failure is
 * told once.
 */
#include "gps/gps_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "gps/gps_rig.h"

namespace {

// A pseudo-terminal standing in for a receiver; COM1: in the program folder
// links to its terminal side.
struct FakeReceiver {
    int master = -1;
    int terminal = -1;  // held open so the terminal outlives every reader
    std::string terminalPath;
    FakeReceiver() {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process. Access must be granted and the terminal unlocked before its other side can be
        // opened below.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        // ptsname returns a buffer that a later call may overwrite, so the name is copied.
        terminalPath = ::ptsname(master);
        terminal = ::open(terminalPath.c_str(), O_RDWR | O_NOCTTY);
    }
    ~FakeReceiver() {
        ::close(terminal);
        ::close(master);
    }
    // A short write counts as a failure, because a cut sentence would look like a fault of the
    // reader. The fatal assertion needs a function that returns void.
    void Send(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Line settings belong to the terminal, not to one descriptor, so the descriptor held here
    // shows the speed that the code under test has set through its own.
    speed_t Speed() const {
        termios tio{};
        ::tcgetattr(terminal, &tio);
        return ::cfgetospeed(&tio);
    }
};

// Wires a GpsLink to the recording parts of the base rig. The hooks capture this object, so it
// must stay where it is while a reader runs.
struct LinkRig : RecordingRig {
    GpsLink link;
    // Atomic because the hooks run on reader threads while the test reads the counts.
    std::atomic<int> started{0}, ended{0};
    LinkRig() {
        link.hike = &hike;
        link.settings = &settings;
        link.recorder = &recorder;
        link.programFolder = root.path.string();
        link.showMessage = recorder.showMessage;
        link.hooks.threadStarted = [this] { ++started; };
        link.hooks.threadEnding = [this] { ++ended; };
    }
    // Ends the reader before the members it uses are destroyed, also when a failed assertion
    // leaves a test early.
    ~LinkRig() { CloseGpsPort(link); }
    void LinkCom1(const std::string& target) { std::filesystem::create_symlink(target, root.path / "COM1:"); }
    // Changes the settings only; an open port keeps its speed until it is opened again. The name
    // may have at most 7 characters, since no more are copied and the terminator is put at its
    // full length.
    void UsePort(const char16_t* name, int baud) {
        settings.Update([&](Settings& s) {
            std::u16string(name).copy(s.portName, 7);
            s.portName[std::u16string(name).size()] = u'\0';
            s.baudRate = baud;
        });
    }
    // Waits (bounded) until `done` holds; the reader runs on its own.
    template <typename Done>
    static bool WaitFor(Done done) {
        // At most 1000 x 10 ms, so about 10 s, and then the condition is asked once more for the
        // result.
        for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
    // Waits for exactly this count; a recorder that already has more makes it fail after the full
    // wait.
    bool WaitForFixes(std::uint32_t count) {
        return WaitFor([&] { return RecordedFixCount(recorder) == count; });
    }
    bool WaitForStarts(int count) {
        return WaitFor([&] { return started.load() == count; });
    }
};

// The three sentences of one position, which together are recorded as one fix.
std::string Epoch(int k) { return SynthGga(StepFix(k)) + SynthGsa(StepFix(k)) + SynthRmc(StepFix(k)); }

}  // namespace

TEST(PortResolution, ProgramFolderLinkFirstThenTheBuiltInTable) {
    ScratchDir folder;
    std::filesystem::create_symlink("/dev/ttyUSB7", folder.path / "COM3:");
    const std::string dir = folder.path.string();
    // The result is the link itself, not its target, so the target need not exist. Without a link,
    // COM1: comes from the table.
    EXPECT_EQ(ResolvePort("COM3:", dir).path, dir + "/COM3:");
    EXPECT_EQ(ResolvePort("COM1:", dir).path, "/dev/ttyUSB0");
    EXPECT_EQ(ResolvePort("COM3:", "").path, std::string(BuiltInPortDevice(3)));
    EXPECT_EQ(ResolvePort("GPSD:", dir).kind, PortKind::Gpsd);
    // Only the exact form counts: upper case, one digit from 1 on, and the colon.
    for (const char* name : {"COM0:", "COM10:", "COM1", "com1:", "", "LPT1:"}) {
        EXPECT_EQ(ResolvePort(name, dir).kind, PortKind::Unknown) << name;
    }
}

TEST(GpsLink, PortThatDoesNotExistTellsTheUserOnceAndStartsNoReaderWhenNotToWait) {
    LinkRig rig;
    rig.link.keepLooking = false;
    // A dangling link makes the open fail on any machine, even one with a real device at the
    // built-in path.
    rig.LinkCom1((rig.root.path / "no-such-device").string());
    rig.UsePort(u"COM1:", 4800);
    EXPECT_EQ(OpenGpsPort(rig.link), 0);
    EXPECT_FALSE(GpsReaderRunning(rig.link));
    EXPECT_EQ(rig.started.load(), 0);
    ASSERT_EQ(rig.Messages().size(), 1u);
    EXPECT_EQ(rig.Messages()[0].text, "통신포트 열기 실패");
    EXPECT_EQ(rig.Messages()[0].caption, "확인");
    // A name that is no port at all is never waited for.
    rig.link.keepLooking = true;
    rig.UsePort(u"LPT1:", 4800);
    EXPECT_EQ(OpenGpsPort(rig.link), 0);
    EXPECT_FALSE(GpsReaderRunning(rig.link));
}

// The receiver is plugged in after the start: its link appears in the
// program folder a while after the failed open, and the reader uses it.
TEST(GpsLink, AReceiverPluggedInAfterTheFailedOpenIsPickedUp) {
    LinkRig rig;
    FakeReceiver receiver;
    rig.UsePort(u"COM1:", 4800);
    rig.link.programFolder = (rig.root.path / "program").string();
    std::filesystem::create_directories(rig.link.programFolder);
    std::filesystem::create_symlink(rig.root.path / "not-yet", std::filesystem::path(rig.link.programFolder) / "COM1:");
    rig.CreateFile();
    // The open reports failure, yet a reader is running: it keeps looking for the port.
    EXPECT_EQ(OpenGpsPort(rig.link), 0);
    EXPECT_TRUE(GpsReaderRunning(rig.link));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a try or two finds nothing
    // The old link has to go first, because a symbolic link cannot be created over an existing
    // name.
    std::filesystem::remove(std::filesystem::path(rig.link.programFolder) / "COM1:");
    std::filesystem::create_symlink(receiver.terminalPath, std::filesystem::path(rig.link.programFolder) / "COM1:");
    // The speed changes only once the reader has opened the terminal and set it up, so the
    // sentences are sent to a port that is ready.
    EXPECT_TRUE(LinkRig::WaitFor([&] { return receiver.Speed() == static_cast<speed_t>(B4800); }));
    receiver.Send(Epoch(1) + Epoch(2));
    EXPECT_TRUE(rig.WaitForFixes(2));
    ASSERT_EQ(rig.Messages().size(), 1u);  // told once, not at every try
    EXPECT_EQ(rig.Messages()[0].text, "통신포트 열기 실패");
    CloseGpsPort(rig.link);
    EXPECT_FALSE(GpsReaderRunning(rig.link));
    // The thread that was looking for the port is the one that reads it; no second one is started.
    EXPECT_EQ(rig.started.load(), 1);
    EXPECT_EQ(rig.ended.load(), 1);
}

TEST(GpsLink, RefusedLineSettingsCloseThePortAgain) {
    LinkRig rig;
    FakeReceiver receiver;
    rig.LinkCom1(receiver.terminalPath);
    // The terminal opens, but 12345 is not a speed it can be set to. That gives a message of its
    // own, and no reader stays behind to try again.
    rig.UsePort(u"COM1:", 12345);
    EXPECT_EQ(OpenGpsPort(rig.link), 0);
    EXPECT_FALSE(GpsReaderRunning(rig.link));
    ASSERT_EQ(rig.Messages().size(), 1u);
    EXPECT_EQ(rig.Messages()[0].text, "SetCommState false");
    EXPECT_EQ(rig.Messages()[0].caption, "확인");
}

// A settings change closes the port, waits 1000 ms and opens it at the new
// speed: afterwards exactly one reader reads the port.
TEST(GpsLink, ConcurrentSpeedChangeLeavesExactlyOneReader) {
    LinkRig rig;
    FakeReceiver receiver;
    rig.LinkCom1(receiver.terminalPath);
    rig.UsePort(u"COM1:", 4800);
    rig.CreateFile();
    ASSERT_EQ(OpenGpsPort(rig.link), 1);
    EXPECT_EQ(receiver.Speed(), static_cast<speed_t>(B4800));
    receiver.Send(Epoch(1) + Epoch(2));
    EXPECT_TRUE(rig.WaitForFixes(2));

    rig.UsePort(u"COM1:", 9600);
    CloseGpsPort(rig.link);
    EXPECT_FALSE(GpsReaderRunning(rig.link));
    std::this_thread::sleep_for(kPortReopenPause);
    ASSERT_EQ(OpenGpsPort(rig.link), 1);
    EXPECT_EQ(receiver.Speed(), static_cast<speed_t>(B9600));
    // The new thread may announce itself after the open has returned, hence the wait. The first
    // had ended by the time of the close, so its count needs none.
    EXPECT_TRUE(rig.WaitForStarts(2));
    EXPECT_EQ(rig.ended.load(), 1);

    receiver.Send(Epoch(3) + Epoch(4) + Epoch(5));
    EXPECT_TRUE(rig.WaitForFixes(5));
    CloseGpsPort(rig.link);
    EXPECT_EQ(rig.ended.load(), 2);
    // Three lines of the track file are not fixes; the other five are the two fixes before the
    // change and the three after it.
    EXPECT_EQ(ReadLines(rig.TrackPath()).size(), 3u + 5u);  // every fix once: no second reader took bytes
}

TEST(GpsLink, ConcurrentOpenWhileOpenNeverRunsTwoReaders) {
    LinkRig rig;
    FakeReceiver receiver;
    rig.LinkCom1(receiver.terminalPath);
    rig.UsePort(u"COM1:", 4800);
    ASSERT_EQ(OpenGpsPort(rig.link), 1);
    // Opening again without a close replaces the first reader: two starts and one end leave one
    // running.
    ASSERT_EQ(OpenGpsPort(rig.link), 1);
    EXPECT_TRUE(rig.WaitForStarts(2));
    EXPECT_EQ(rig.ended.load(), 1);
}

TEST(GpsLink, PlainFileInPlaceOfThePortIsReadAsTheReceiver) {
    LinkRig rig;
    const auto log = rig.root.path / "receiver.nmea";
    {
        // The inner block closes the stream, so all three epochs are in the file before the reader
        // opens it.
        std::ofstream out(log, std::ios::binary);
        out << Epoch(1) << Epoch(2) << Epoch(3);
    }
    rig.LinkCom1(log.string());
    rig.UsePort(u"COM1:", 4800);
    rig.CreateFile();
    ASSERT_EQ(OpenGpsPort(rig.link), 1);
    EXPECT_TRUE(rig.WaitForFixes(3));
    CloseGpsPort(rig.link);  // the silent end of the file does not hold up the close
    EXPECT_FALSE(GpsReaderRunning(rig.link));
}
