/*
 * Loads map files and hands their contents to the program. ParseMapFile works on bytes already in
 * memory, while ReadMapFile reads from disk, keeps only the header and records in memory and
 * leaves the picture in the file behind an open descriptor. Both go through CheckHeader before
 * they use a length from the file. Either way the contents end up as a MapFile, directly or
 * through MapFileBytes::Parts, and ApplyMapFile copies that into the hike, the georeference and
 * the view. A MapFile holds views, so the bytes behind it must outlive it.
 */
#include "map/map_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "core/bytes.h"
#include "core/captions.h"
#include "core/cp949.h"
#include "core/text.h"
#include "map/bmp_header.h"
#include "map/map_limits.h"

namespace {

// Takes each field from its own offset, so padding in MapFileHeader does not matter. There is no
// length check here: the caller must have kMapHeaderBytes readable bytes at h.
MapFileHeader DecodeHeader(const std::uint8_t* h) {
    MapFileHeader header;
    header.bitmapBytes = LoadLe32(h + map_layout::kBitmapBytes);
    header.ref1PixelX = LoadLeI32(h + map_layout::kRef1PixelX);
    header.ref1PixelY = LoadLeI32(h + map_layout::kRef1PixelY);
    header.ref2PixelX = LoadLeI32(h + map_layout::kRef2PixelX);
    header.ref2PixelY = LoadLeI32(h + map_layout::kRef2PixelY);
    header.ref1Lon = LoadLeF64(h + map_layout::kRef1Lon);
    header.ref1Lat = LoadLeF64(h + map_layout::kRef1Lat);
    header.ref2Lon = LoadLeF64(h + map_layout::kRef2Lon);
    header.ref2Lat = LoadLeF64(h + map_layout::kRef2Lat);
    header.markCount = LoadLe32(h + map_layout::kMarkCount);
    header.trailPointCount = LoadLe32(h + map_layout::kTrailPointCount);
    return header;
}

// The byte length of every part that will be read, in 64 bits so that no
// count from the file can wrap it.
std::uint64_t UsedBytes(const MapFileHeader& header, bool trailsIncluded) {
    std::uint64_t used = kMapHeaderBytes + std::uint64_t{header.bitmapBytes} +
                         std::uint64_t{header.markCount} * kMapMarkBytes;
    // Trail records count only when they are wanted, so a file cut short within its trails can
    // still be loaded without them.
    if (trailsIncluded) used += std::uint64_t{header.trailPointCount} * kTrailRecordBytes;
    return used;
}

// Fills in only what the header knows. The bitmap size and the loaded flag are added by
// ApplyMapFile.
MapGeoref ReferencePointsOf(const MapFileHeader& header) {
    MapGeoref g;
    g.ref1PixelX = header.ref1PixelX;
    g.ref1PixelY = header.ref1PixelY;
    g.ref2PixelX = header.ref2PixelX;
    g.ref2PixelY = header.ref2PixelY;
    g.ref1Lon = header.ref1Lon;
    g.ref1Lat = header.ref1Lat;
    g.ref2Lon = header.ref2Lon;
    g.ref2Lat = header.ref2Lat;
    return g;
}

// The first checks of a file, on as many leading bytes as it has.
MapFileResult CheckHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, bool trailsIncluded,
                          MapFileHeader& header) {
    // The length is tested first so that memcmp stays within the bytes. A file too short for the
    // magic is not a map file, whereas one with the magic but an incomplete header is a read
    // error.
    if (bytes.size() < sizeof kMapMagic || std::memcmp(bytes.data(), kMapMagic, sizeof kMapMagic) != 0) {
        return MapFileResult::NotMapFile;
    }
    if (bytes.size() < kMapHeaderBytes) return MapFileResult::ReadError;
    header = DecodeHeader(bytes.data());
    // Compared with the size of the whole file, because ReadMapFile passes only the header in
    // bytes. Extra bytes after the last record are accepted.
    if (fileSize < UsedBytes(header, trailsIncluded)) return MapFileResult::ReadError;
    if (!ReferencePointsUsable(ReferencePointsOf(header))) return MapFileResult::BadReferencePoints;
    return MapFileResult::Loaded;
}

// The picture judged by its headers alone, before its pixels are read.
bool BitmapAcceptable(std::span<const std::uint8_t> bitmapHead, std::uint32_t bitmapBytes) {
    return JudgeBmpImage(bitmapHead, bitmapBytes, kMaxMapPixels) == BmpVerdict::Acceptable;
}

// read(2) until `size` bytes or the end; false on an error or a short file.
bool ReadFully(int fd, std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // One read may deliver less than asked, so the loop goes on from where it stopped. An
        // interrupted call is repeated, and 0 means the file ended early.
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// pread(2) of `size` bytes at `at`; false on an error or a short file.
bool PreadFully(int fd, std::uint8_t* data, std::size_t size, std::uint64_t at) {
    std::size_t done = 0;
    while (done < size) {
        // pread takes its position as an argument and leaves the descriptor's own offset alone, so
        // calls may come in any order.
        const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Owns a descriptor so that each early return of ReadMapFile closes it. Copying is forbidden
// because two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor away: the -1 left behind keeps the destructor from closing it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace

MapFileMessage MessageFor(MapFileResult result) {
    switch (result) {
        case MapFileResult::Loaded: return {"", kCaptionNotice};
        case MapFileResult::CannotOpen: return {"bex파일열기 실패", kCaptionError};
        case MapFileResult::NotMapFile: return {"Vorneka 파일이 아닙니다.", kCaptionError};
        case MapFileResult::ReadError: return {"읽어오기 오류", kCaptionError};
        case MapFileResult::BadReferencePoints: return {kBadReferencePointsText, kCaptionError};
    }
    // Reached only by a value outside the listed ones, which is reported as a read error.
    return {"읽어오기 오류", kCaptionError};
}

// Splits the bytes into views without copying. On failure out is left as it was. The picture's own
// headers are not judged here, as they are in ReadMapFile.
MapFileResult ParseMapFile(std::span<const std::uint8_t> bytes, bool trailsIncluded, MapFile& out) {
    MapFileHeader header;
    const MapFileResult checked = CheckHeader(bytes, bytes.size(), trailsIncluded, header);
    if (checked != MapFileResult::Loaded) return checked;
    // Every length below is within bytes.size(), which CheckHeader has shown.
    std::size_t at = kMapHeaderBytes;
    // The parts lie end to end, and at moves over each in turn. The header is kept as read, so
    // without trails its trail count can be above 0 while out.trails is empty.
    out.header = header;
    out.bitmap = bytes.subspan(at, header.bitmapBytes);
    at += header.bitmapBytes;
    out.marks = bytes.subspan(at, std::size_t{header.markCount} * kMapMarkBytes);
    at += out.marks.size();
    out.trails = trailsIncluded ? bytes.subspan(at, std::size_t{header.trailPointCount} * kTrailRecordBytes)
                                : std::span<const std::uint8_t>{};
    return MapFileResult::Loaded;
}

// Reads in file order: header, start of the picture, then the records by position. out is written
// only after everything has succeeded, so a failed read leaves the earlier contents in place.
MapFileResult ReadMapFile(const std::string& path, bool trailsIncluded, MapFileBytes& out) {
    // Opened without blocking so that a FIFO or device under a map's name
    // cannot hang the window; only a regular file is read, and blocking.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    // fstat asks about the opened descriptor and not the path, so the file that is checked is also
    // the one that is read, even if the path is changed in between.
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return MapFileResult::CannotOpen;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // Clears only the non-blocking flag and keeps the others as they were.
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return MapFileResult::CannotOpen;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(info.st_size);

    std::uint8_t head[kMapHeaderBytes];
    // A file shorter than the header is read as far as it goes, so that CheckHeader can tell a
    // foreign file from a damaged one.
    const std::size_t headSize = fileSize < kMapHeaderBytes ? static_cast<std::size_t>(fileSize) : kMapHeaderBytes;
    if (!ReadFully(fd.get(), head, headSize)) return MapFileResult::ReadError;
    MapFileHeader header;
    const MapFileResult checked = CheckHeader({head, headSize}, fileSize, trailsIncluded, header);
    if (checked != MapFileResult::Loaded) return checked;

    // A picture too large to load, or a length no picture of its size
    // needs, is refused from its headers before gigabytes are read.
    std::uint8_t bitmapHead[kBmpHeadersBytes];
    // The header read has left the file position at the start of the picture, so this read needs
    // no seek. A picture smaller than its headers should be is read only to its end.
    const std::size_t bitmapHeadSize = header.bitmapBytes < kBmpHeadersBytes ? header.bitmapBytes : kBmpHeadersBytes;
    if (!ReadFully(fd.get(), bitmapHead, bitmapHeadSize)) return MapFileResult::ReadError;
    if (!BitmapAcceptable({bitmapHead, bitmapHeadSize}, header.bitmapBytes)) return MapFileResult::ReadError;

    // The records after the picture, read where they lie; the picture is
    // decoded from the file later.
    const std::uint64_t recordBytes = UsedBytes(header, trailsIncluded) - kMapHeaderBytes - header.bitmapBytes;
    // Matters where size_t has 32 bits: there the record bytes could exceed what the sum below can
    // hold.
    if (recordBytes > SIZE_MAX - kMapHeaderBytes) return MapFileResult::ReadError;
    // The buffer closes the gap the picture leaves. With a picture of 1000 bytes, the records
    // start at kMapHeaderBytes + 1000 in the file but at kMapHeaderBytes in memory.
    const std::size_t size = kMapHeaderBytes + static_cast<std::size_t>(recordBytes);
    // The memory starts uninitialised, since the copy and the read below fill all of it or the
    // function fails and drops it.
    auto data = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::memcpy(data.get(), head, kMapHeaderBytes);
    // A file that shrinks while it is read (a card pulled) ends short here.
    if (!PreadFully(fd.get(), data.get() + kMapHeaderBytes, size - kMapHeaderBytes,
                    kMapHeaderBytes + std::uint64_t{header.bitmapBytes})) {
        return MapFileResult::ReadError;
    }
    out.data = std::move(data);
    out.size = size;
    // From here the picture owns the descriptor and closes it. Without release, the local owner
    // would close it on return and later picture reads would fail.
    out.picture = MapFilePicture(fd.release(), kMapHeaderBytes, header.bitmapBytes);
    return MapFileResult::Loaded;
}

// Rebuilds the views over the packed buffer. The bitmap stays empty because the picture is not in
// it, and with no data the result is an empty MapFile. The views hold only while this object keeps
// its data.
MapFile MapFileBytes::Parts() const {
    MapFile file;
    if (!data || size < kMapHeaderBytes) return file;
    file.header = DecodeHeader(data.get());
    const std::span<const std::uint8_t> records(data.get() + kMapHeaderBytes, size - kMapHeaderBytes);
    // Limits the marks to the bytes present, whatever the header's count says.
    const std::size_t markBytes = std::min(records.size(), std::size_t{file.header.markCount} * kMapMarkBytes);
    file.marks = records.first(markBytes);
    // Whatever follows the marks is trail records; nothing is left here when the file was read
    // without trails.
    file.trails = records.subspan(markBytes);
    return file;
}

// The source is left with -1, so only the new object closes the descriptor.
MapFilePicture::MapFilePicture(MapFilePicture&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), offset_(other.offset_), size_(other.size_) {}

MapFilePicture& MapFilePicture::operator=(MapFilePicture&& other) noexcept {
    // Assigning an object to itself would otherwise close the descriptor it goes on using.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        offset_ = other.offset_;
        size_ = other.size_;
    }
    return *this;
}

MapFilePicture::~MapFilePicture() {
    if (fd_ >= 0) ::close(fd_);
}

const std::uint8_t* MapFilePicture::Read(std::uint64_t offset, std::size_t n, std::uint8_t* scratch) {
    // Testing the offset first keeps size_ - offset from wrapping, and the subtraction avoids an
    // overflow in offset + n. With a size of 100, an offset of 90 and n of 20, 20 exceeds the 10
    // bytes left and is refused.
    if (fd_ < 0 || offset > size_ || n > size_ - offset) return nullptr;
    return PreadFully(fd_, scratch, n, offset_ + offset) ? scratch : nullptr;
}

// True for a CP949 name with a control character or with bytes that do not decode, which show up
// as U+FFFD. The unsigned cast keeps CP949 bytes from 0x80 up from counting as control characters.
bool OddMapName(std::string_view name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return true;
    return Utf8FromCp949(name).find("\xEF\xBF\xBD") != std::string::npos;
}

MapMark MapMarkFromRecord(std::span<const std::uint8_t, kMapMarkBytes> record) {
    MapMark mark;
    // Takes the whole name field, including any bytes behind the text, and the reserved bytes
    // below are carried along too.
    std::memcpy(mark.name, record.data() + map_layout::kMarkName, sizeof mark.name);
    mark.lon = LoadLeF64(record.data() + map_layout::kMarkLon);
    mark.lat = LoadLeF64(record.data() + map_layout::kMarkLat);
    std::memcpy(mark.reserved, record.data() + map_layout::kMarkReserved, sizeof mark.reserved);
    return mark;
}

TrailPoint TrailPointFromRecord(std::span<const std::uint8_t, kTrailRecordBytes> record) {
    TrailPoint point;
    point.lon = LoadLeF64(record.data() + map_layout::kTrailLon);
    point.lat = LoadLeF64(record.data() + map_layout::kTrailLat);
    point.trailNumber = LoadLe32(record.data() + map_layout::kTrailNumber);
    const char* name = reinterpret_cast<const char*>(record.data() + map_layout::kTrailName);
    // The field's length goes with its start, since a name read from a file need not have a
    // terminator.
    CopyField(point.name, FieldText(name, kTrailRecordNameBytes));
    return point;
}

MapFileResult ApplyMapFile(const MapFile& file, std::int32_t bitmapWidth, std::int32_t bitmapHeight,
                           bool trailsIncluded, Hike& hike, MapGeoref& georef, MapView& view) {
    // Tested before anything is changed, so a picture without a size leaves the hike, georeference
    // and view untouched.
    if (bitmapWidth <= 0 || bitmapHeight <= 0) return MapFileResult::ReadError;

    // The view, target and selected trail belong to the map shown before and must not carry over
    // to the new one.
    view = MapView{};
    hike.mapTarget.lon = 0;
    hike.mapTarget.lat = 0;
    hike.mapTarget.isSet = 0;
    hike.selectedTrail = 0;

    const MapFileHeader& h = file.header;
    // Replaces the whole georeference. The bitmap size and loaded flag are set before
    // ComputeGeoref, so that it works on a complete one.
    georef = ReferencePointsOf(h);
    georef.bitmapWidth = bitmapWidth;
    georef.bitmapHeight = bitmapHeight;
    georef.mapLoaded = 1;
    ComputeGeoref(georef);

    // Counts follow the byte ranges, so the stores never count more records
    // than the file holds.
    ResetStoreCount(hike.stores.mapMarks);
    // Whole records only: the division drops a partial record at the end, so 2.5 records count as
    // 2.
    const std::uint32_t markCount = static_cast<std::uint32_t>(file.marks.size() / kMapMarkBytes);
    for (std::uint32_t i = 0; i < markCount; ++i) {
        const auto record = file.marks.subspan(std::size_t{i} * kMapMarkBytes).first<kMapMarkBytes>();
        AppendRecord(hike.stores.mapMarks, [&](MapMark& mark) { mark = MapMarkFromRecord(record); });
    }

    ResetStoreCount(hike.stores.trailPoints);
    // The store is emptied above in either case, so a map loaded without trails does not keep
    // those of the earlier map.
    if (trailsIncluded) {
        const std::uint32_t count = static_cast<std::uint32_t>(file.trails.size() / kTrailRecordBytes);
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto record = file.trails.subspan(std::size_t{i} * kTrailRecordBytes).first<kTrailRecordBytes>();
            AppendRecord(hike.stores.trailPoints, [&](TrailPoint& point) { point = TrailPointFromRecord(record); });
        }
    }
    return MapFileResult::Loaded;
}

// Decodes without checking the magic, sizes or reference points. The fixed span length guarantees
// the bytes DecodeHeader needs.
MapFileHeader DecodeMapFileHeader(std::span<const std::uint8_t, kMapHeaderBytes> header) {
    return DecodeHeader(header.data());
}
