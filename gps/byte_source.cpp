#include "gps/byte_source.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kReadTimeoutMs = 1000;  // a silent receiver is noticed once a second
constexpr std::size_t kChunkBytes = 512;

// COM1: .. COM9: when no link of that name is in the program folder.
constexpr std::array<std::string_view, 9> kBuiltInPorts{
    "/dev/ttyUSB0",  // COM1: USB serial adapter (most GPS mice)
    "/dev/ttyACM0",  // COM2: USB CDC receivers (u-blox and others)
    "/dev/rfcomm0",  // COM3: Bluetooth serial
    "/dev/ttyS0",    // COM4: on-board UART
    "/dev/ttyUSB1",  // COM5
    "/dev/ttyACM1",  // COM6
    "/dev/rfcomm1",  // COM7
    "/dev/ttyS1",    // COM8
    "/dev/serial0",  // COM9: the UART of small boards
};

// Bytes read from a descriptor in one piece, held until consumed.
template <std::size_t Size>
struct ChunkBuffer {
    std::array<std::uint8_t, Size> bytes{};
    std::size_t next = 0, filled = 0;

    bool Empty() const { return next >= filled; }
    std::span<const std::uint8_t> Held() const { return {bytes.data() + next, filled - next}; }
    void Consume(std::size_t count) { next += std::min(count, filled - next); }
    // One read(2) into the empty buffer; the result of read.
    ssize_t Fill(int fd) {
        const ssize_t got = ::read(fd, bytes.data(), bytes.size());
        filled = got > 0 ? static_cast<std::size_t>(got) : 0;
        next = 0;
        return got;
    }
};

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Raw 8N1 reading: no canonical mode, no echo, no character translation, no
// hardware handshake; XON/XOFF on, parity left as the port reported it.
bool ConfigureSerial(int fd, int baudRate) {
    termios tio{};
    ::tcgetattr(fd, &tio);  // a failure here shows in tcsetattr below
    const unsigned speed = SerialSpeedCode(baudRate);
    if (speed == 0) return false;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | INLCR | IGNCR | ICRNL | ISTRIP | IXANY);
    tio.c_iflag |= IXON | IXOFF;
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return false;
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);  // a pseudo-terminal has no modem lines
    return true;
}

int ConnectGpsd(const GpsdAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(address.port);
    if (::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) CloseFd(fd);
    }
    ::freeaddrinfo(found);
    if (fd < 0) return -1;
    const std::string_view watch = kGpsdWatchCommand;
    if (::send(fd, watch.data(), watch.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(watch.size())) {
        CloseFd(fd);
    }
    return fd;
}

// A port that can vanish and come back: serial device, pseudo-terminal,
// gpsd socket, or a file standing in for a device.
class PortSource final : public ByteSource {
public:
    PortSource(PortTarget target, PortOptions options)
        : target_(std::move(target)), options_(std::move(options)),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~PortSource() override {
        ClosePort();
        CloseFd(wake_);
    }

    PortOpenResult Open() {
        ClosePort();
        if (options_.resolveAgain) target_ = options_.resolveAgain();
        if (target_.kind == PortKind::Gpsd) {
            fd_ = ConnectGpsd(options_.gpsd);
            return fd_ >= 0 ? PortOpenResult::Opened : PortOpenResult::OpenFailed;
        }
        if (target_.kind != PortKind::Device) return PortOpenResult::OpenFailed;
        fd_ = ::open(target_.path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return PortOpenResult::OpenFailed;
        plainFile_ = false;
        if (::isatty(fd_)) {
            ::ioctl(fd_, TIOCEXCL);  // nobody else opens the receiver while we read it
            if (!ConfigureSerial(fd_, options_.baudRate)) {
                ClosePort();
                return PortOpenResult::SetupFailed;
            }
        } else {
            struct stat info{};
            plainFile_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
        }
        return PortOpenResult::Opened;
    }

    void Consume(std::size_t count) override { buffer_.Consume(count); }
    bool BytesInHand() const override { return !buffer_.Empty(); }

    ReadResult Peek(std::span<const std::uint8_t>& bytes) override {
        const ReadResult result = FillIfEmpty();
        if (result == ReadResult::Byte) bytes = buffer_.Held();
        return result;
    }

private:
    ReadResult FillIfEmpty() {
        if (!buffer_.Empty()) return ReadResult::Byte;
        if (fd_ < 0) {
            if (!options_.reconnect) return ReadResult::Ended;
            // Lost the device: look for it again once a second.
            if (!WaitForWake(kReadTimeoutMs) && Open() == PortOpenResult::Opened) return ReadResult::TimedOut;
            return ReadResult::Failed;
        }
        pollfd polls[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(polls, 2, kReadTimeoutMs);
        if (ready <= 0) return ReadResult::TimedOut;
        if (polls[1].revents != 0) {
            DrainWake();
            return ReadResult::TimedOut;
        }
        const ssize_t got = buffer_.Fill(fd_);
        if (got > 0) return ReadResult::Byte;
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return ReadResult::TimedOut;
        if (got == 0 && plainFile_) {
            if (!options_.reconnect) return ReadResult::Ended;
            // A file standing in for a receiver: at its end the receiver is silent.
            WaitForWake(kReadTimeoutMs);
            return ReadResult::TimedOut;
        }
        ClosePort();  // hang-up or error: reopen on a later read
        return options_.reconnect ? ReadResult::Failed : ReadResult::Ended;
    }

public:
    void Wake() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wake_, &one, sizeof one);
    }

private:
    // Gives up the exclusive use, which would otherwise outlive us while
    // anybody else holds the terminal open, and closes.
    void ClosePort() {
        if (fd_ >= 0 && ::isatty(fd_)) ::ioctl(fd_, TIOCNXCL);
        CloseFd(fd_);
    }

    // True when woken before the time-out.
    bool WaitForWake(int timeoutMs) {
        pollfd poll_wake{wake_, POLLIN, 0};
        if (::poll(&poll_wake, 1, timeoutMs) > 0) {
            DrainWake();
            return true;
        }
        return false;
    }
    void DrainWake() {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t ignored = ::read(wake_, &count, sizeof count);
    }

    PortTarget target_;
    PortOptions options_;
    int fd_ = -1;
    int wake_ = -1;
    bool plainFile_ = false;
    ChunkBuffer<kChunkBytes> buffer_;
};

// A file or standard input, read to its end.
class StreamSource final : public ByteSource {
public:
    StreamSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~StreamSource() override {
        if (owned_) CloseFd(fd_);
    }
    void Consume(std::size_t count) override { buffer_.Consume(count); }
    ReadResult Peek(std::span<const std::uint8_t>& bytes) override {
        if (buffer_.Empty()) {
            const ssize_t got = buffer_.Fill(fd_);
            // An interrupted read lets the caller look at its stop flag.
            if (got < 0 && errno == EINTR) return ReadResult::TimedOut;
            if (got <= 0) return ReadResult::Ended;
        }
        bytes = buffer_.Held();
        return ReadResult::Byte;
    }

private:
    int fd_;
    bool owned_;
    ChunkBuffer<65536> buffer_;
};

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    ReadResult Peek(std::span<const std::uint8_t>& bytes) override {
        if (next_ >= bytes_.size()) return ReadResult::Ended;
        bytes = bytes_.subspan(next_);
        return ReadResult::Byte;
    }
    void Consume(std::size_t count) override { next_ += std::min(count, bytes_.size() - next_); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t next_ = 0;
};

}  // namespace

std::string_view BuiltInPortDevice(int portNumber) {
    if (portNumber < 1 || portNumber > static_cast<int>(kBuiltInPorts.size())) return {};
    return kBuiltInPorts[static_cast<std::size_t>(portNumber - 1)];
}

PortTarget ResolvePort(std::string_view portName, const std::string& programFolder) {
    if (portName == "GPSD:") return {PortKind::Gpsd, {}};
    const bool isCom = portName.size() == 5 && portName.substr(0, 3) == "COM" && portName[3] >= '1' &&
                       portName[3] <= '9' && portName[4] == ':';
    if (!isCom) return {};
    std::string link = programFolder;
    if (!link.empty() && link.back() != '/') link += '/';
    link += portName;
    struct stat info{};
    if (!programFolder.empty() && ::lstat(link.c_str(), &info) == 0) return {PortKind::Device, link};
    return {PortKind::Device, std::string(BuiltInPortDevice(portName[3] - '0'))};
}

unsigned SerialSpeedCode(int baudRate) {
    switch (baudRate) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return 0;
    }
}

std::unique_ptr<ByteSource> OpenPortSource(const PortTarget& target, const PortOptions& options,
                                           PortOpenResult& result) {
    auto source = std::make_unique<PortSource>(target, options);
    result = source->Open();
    if (result == PortOpenResult::Opened) return source;
    const bool keepLooking = result == PortOpenResult::OpenFailed && options.reconnect && options.waitForDevice &&
                             target.kind != PortKind::Unknown;
    return keepLooking ? std::move(source) : nullptr;
}

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
    if (path == "-") return std::make_unique<StreamSource>(STDIN_FILENO, false);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<StreamSource>(fd, true);
}

std::unique_ptr<ByteSource> MemorySource(std::span<const std::uint8_t> bytes) {
    return std::make_unique<MemoryByteSource>(bytes);
}
