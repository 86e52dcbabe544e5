// Where the reader loop gets its bytes: a serial port, a local gpsd, a file,
// standard input or memory. Sources read in pieces and hand out what they
// hold, so a live port costs a few system calls a second, not one per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class [[nodiscard]] ReadResult {
    Byte,      // at least one byte delivered
    TimedOut,  // nothing arrived within the time-out (about a second); try again
    Failed,    // the read failed; the source retries its device on the next read
    Ended,     // no more bytes will ever come (end of a file or of memory)
};

// One source of receiver bytes. Peek and Consume are called by one thread
// only; Wake may be called from any thread and makes a waiting Peek return
// TimedOut soon.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The bytes the source holds now, waiting for more (about a second) when
    // it holds none: Byte with at least one byte, or why there is none. They
    // stay valid until Consume or the next Peek; bytes not consumed are
    // handed out again.
    virtual ReadResult Peek(std::span<const std::uint8_t>& bytes) = 0;
    // Takes the first `count` bytes of the last Peek.
    virtual void Consume(std::size_t count) = 0;
    virtual void Wake() {}
    // False when the next Peek would have to wait for the device: nothing
    // read is left over. Sources that cannot tell say true.
    virtual bool BytesInHand() const { return true; }
};

// How a port name of the settings was resolved.
enum class PortKind {
    Device,  // a serial device or a file standing in for one
    Gpsd,    // NMEA from a local gpsd
    Unknown, // not a port name this program knows
};
struct PortTarget {
    PortKind kind = PortKind::Unknown;
    std::string path;  // host path of the device (Device), empty otherwise
};

// Built-in meaning of COM1: .. COM9: when the program folder holds no link of
// that name: the usual Linux places of GPS receivers.
std::string_view BuiltInPortDevice(int portNumber);

// Resolves "COMn:" (a file or link of that name in `programFolder` first,
// else the built-in table) and "GPSD:".
PortTarget ResolvePort(std::string_view portName, const std::string& programFolder);

// How a port open went.
enum class [[nodiscard]] PortOpenResult {
    Opened,
    OpenFailed,   // no such device, no access, gpsd not listening
    SetupFailed,  // the line settings were refused
};

// Speeds the serial port accepts; 0 for a speed it does not.
unsigned SerialSpeedCode(int baudRate);

// The gpsd endpoint of "GPSD:": the local gpsd at its usual port unless
// told otherwise.
inline constexpr std::string_view kGpsdHost = "127.0.0.1";
inline constexpr int kGpsdPort = 2947;
struct GpsdAddress {
    std::string host{kGpsdHost};
    int port = kGpsdPort;
};
// The command that asks gpsd for NMEA: gpsd makes it for every receiver it
// drives, so one that speaks a binary protocol arrives as sentences too (its
// raw data would be hex dumps). gpsd's JSON replies begin with '{' and are
// ignored as lines without "$".
inline constexpr std::string_view kGpsdWatchCommand = "?WATCH={\"enable\":true,\"nmea\":true}\n";

struct PortOptions {
    int baudRate = 4800;  // bits per second
    GpsdAddress gpsd;
    // true: after a hang-up or a failing read the source looks for its device
    // again once a second, so a receiver that was unplugged or a gpsd that
    // restarted comes back by itself. false: a hang-up ends the source.
    bool reconnect = true;
    // With `reconnect`: a port that is not there at the open is looked for
    // in the same way, so a receiver plugged in later is used; the source is
    // returned although `result` says OpenFailed.
    bool waitForDevice = false;
    // Asked before each open when set: where the port leads now (a link put
    // in the program folder after the start counts).
    std::function<PortTarget()> resolveAgain;
};

// Opens a resolved port. A terminal gets 8 data bits, one stop bit, no
// hardware flow control, XON/XOFF and the given speed, parity as it was;
// a plain file or pipe in its place is read as it is (at the end of a plain
// file the "receiver" is silent). Null unless `result` is Opened, or it is
// OpenFailed for a known port with `waitForDevice` and `reconnect` set.
std::unique_ptr<ByteSource> OpenPortSource(const PortTarget& target, const PortOptions& options,
                                           PortOpenResult& result);

// A file read to its end, or standard input for "-". Null when it cannot be
// opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);

// Bytes held in memory (tests, benchmarks). The bytes must outlive the source.
std::unique_ptr<ByteSource> MemorySource(std::span<const std::uint8_t> bytes);
