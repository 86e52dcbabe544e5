// Map files (.bex): a scanned map picture with two reference points, place
// marks and trails, little-endian, parts following each other without gaps:
//
//   header            432 bytes
//   BMP file image    bitmapBytes
//   MapMark records   markCount x 96 bytes
//   TrailRecords      trailPointCount x 80 bytes
//
// The magic "Vorneka File 2007" + NUL fills the first 18 bytes of the
// header; map_layout below places every other field the program reads, and
// the rest of the header is not interpreted.
//
// Loading is split so that nothing changes until the whole file is known to
// be good: ReadMapFile reads and checks the file against its size and
// keeps it open, ParseMapFile (pure, over bytes) gives the parts of a whole
// file as byte ranges, the window decodes the bitmap from the file as it
// reads it, and only then ApplyMapFile replaces the
// marks, trails, georeference and view. Whether this is the hike's first
// map (which creates the track file) is georef.mapLoaded before the apply.
//
// A load that fails at any step - the file cannot be opened, is not a map
// file, is shorter than its header claims, has unusable reference points, or
// holds a bitmap that cannot be decoded - changes nothing: the stores, the
// georeference, the view, the target and the selected trail stay exactly as
// they were, so the map loaded before stays fully usable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/bmp_header.h"
#include "core/records.h"
#include "map/georef.h"

constexpr std::size_t kMapHeaderBytes = 432;
constexpr std::size_t kMapMarkBytes = 96;
constexpr std::size_t kTrailRecordBytes = 80;
constexpr std::size_t kTrailRecordNameBytes = 56;
inline constexpr char kMapMagic[18] = "Vorneka File 2007";  // with its NUL at offset 17

// Where each field lies, in bytes from the start of its header or record;
// the reader and the writer both place fields by these.
namespace map_layout {
constexpr std::size_t kBitmapBytes = 308;     // uint32
constexpr std::size_t kRef1PixelX = 312;      // int32, then ref1PixelY, ref2PixelX, ref2PixelY
constexpr std::size_t kRef1PixelY = 316;
constexpr std::size_t kRef2PixelX = 320;
constexpr std::size_t kRef2PixelY = 324;
constexpr std::size_t kRef1Lon = 328;         // double, then ref1Lat, ref2Lon, ref2Lat
constexpr std::size_t kRef1Lat = 336;
constexpr std::size_t kRef2Lon = 344;
constexpr std::size_t kRef2Lat = 352;
constexpr std::size_t kMarkCount = 400;       // uint32
constexpr std::size_t kTrailPointCount = 420; // uint32

constexpr std::size_t kMarkName = 0;          // char[64] in a MapMark record
constexpr std::size_t kMarkLon = 64;          // double
constexpr std::size_t kMarkLat = 72;          // double
constexpr std::size_t kMarkReserved = 80;     // 16 bytes, kept as they are

constexpr std::size_t kTrailLon = 0;          // double, in a TrailRecord
constexpr std::size_t kTrailLat = 8;          // double
constexpr std::size_t kTrailNumber = 16;      // uint32
constexpr std::size_t kTrailName = 24;        // char[56], NUL-terminated
}  // namespace map_layout

// The interpreted fields of the 432-byte header.
struct MapFileHeader {
    std::uint32_t bitmapBytes = 0;                // length of the BMP file image
    std::int32_t ref1PixelX = 0, ref1PixelY = 0;  // bitmap px of reference point 1
    std::int32_t ref2PixelX = 0, ref2PixelY = 0;  // bitmap px of reference point 2
    double ref1Lon = 0, ref1Lat = 0;              // degrees, reference point 1
    double ref2Lon = 0, ref2Lat = 0;              // degrees, reference point 2
    std::uint32_t markCount = 0;                  // MapMark records
    std::uint32_t trailPointCount = 0;            // TrailRecords
};

// A checked map file: its header and its parts as byte ranges of the file.
struct MapFile {
    MapFileHeader header;
    std::span<const std::uint8_t> bitmap;  // the complete BMP file image, bitmapBytes long
    std::span<const std::uint8_t> marks;   // markCount x 96 bytes
    std::span<const std::uint8_t> trails;  // trailPointCount x 80 bytes; empty when trails are not read
};

enum class [[nodiscard]] MapFileResult {
    Loaded,
    CannotOpen,          // "bex파일열기 실패"
    NotMapFile,          // "Vorneka 파일이 아닙니다."
    ReadError,           // "읽어오기 오류": short file, parts beyond its end, bitmap not decodable
    BadReferencePoints,  // "기준점 좌표가 잘못되었습니다."
};

// The message box of a failed load: UTF-8 text and caption ("에러").
struct MapFileMessage {
    const char* text;
    const char* caption;
};
MapFileMessage MessageFor(MapFileResult result);
// Shown (caption "확인") before a map replaces one already loaded.
inline constexpr const char* kMapReplaceNotice = "현궤적과 기존궤적은 유지됩니다.";

// Checks `bytes` as a map file and gives its parts. The magic must be the
// NUL-terminated text at offset 0; the header, the bitmap, the marks and -
// only when `trailsIncluded`, since they are left unread otherwise - the
// trail records must all lie within `bytes` (bytes beyond them are ignored);
// the reference points must be usable (ReferencePointsUsable). Nothing is
// allocated; `out` is set only on Loaded.
MapFileResult ParseMapFile(std::span<const std::uint8_t> bytes, bool trailsIncluded, MapFile& out);

// The picture of a map file, read from the file where it lies as it is
// decoded: a large map's picture is a hundred megabytes, and is never held
// whole beside the picture it decodes to. Owns the open file.
class MapFilePicture final : public BmpBytes {
public:
    MapFilePicture() = default;
    MapFilePicture(int fd, std::uint64_t offset, std::uint64_t size) : fd_(fd), offset_(offset), size_(size) {}
    MapFilePicture(MapFilePicture&& other) noexcept;
    MapFilePicture& operator=(MapFilePicture&& other) noexcept;
    ~MapFilePicture() override;
    bool IsOpen() const { return fd_ >= 0; }
    std::uint64_t Size() const override { return size_; }
    // Null as well when the file has become shorter since it was judged.
    const std::uint8_t* Read(std::uint64_t offset, std::size_t n, std::uint8_t* scratch) override;

private:
    int fd_ = -1;
    std::uint64_t offset_ = 0, size_ = 0;
};

// A map file read for loading: the header and the records in memory, the
// picture left in the file.
struct MapFileBytes {
    std::unique_ptr<std::uint8_t[]> data;  // the header, the marks, then the trails when read
    std::size_t size = 0;
    MapFilePicture picture;
    // The header, marks and trails as ParseMapFile gives them, except that
    // `bitmap` is empty: the picture is decoded from `picture`.
    MapFile Parts() const;
};
// Reads the file at `path` (UTF-8). The header is read first and checked
// against the file's size, so a count far beyond the file allocates
// nothing; the picture's own headers next, so that a picture of more than
// kMaxMapPixels, or a bitmapBytes longer than a picture of its size needs,
// is refused (ReadError) before anything more is read; then exactly the
// used records. On Loaded, `out` holds them and the open file; otherwise
// `out` is untouched.
MapFileResult ReadMapFile(const std::string& path, bool trailsIncluded, MapFileBytes& out);

// Replaces the loaded map with `file`, whose bitmap decoded to
// bitmapWidth x bitmapHeight pixels: MapMark store slots 1..markCount
// (records copied unchanged), the TrailPoint store (slots 1..trailPointCount
// when `trailsIncluded`, else count 0), the georeference (reference points
// from the header, the bitmap size, mapLoaded, ComputeGeoref), the view
// (origin 0, 0, zoom 1, nothing pending), the map target (cleared, not set)
// and the selected trail (0). The TargetList is not touched. A bitmap
// without pixels is refused with ReadError and nothing changes. Runs on the
// window thread; the stores it fills are the window thread's own.
MapFileResult ApplyMapFile(const MapFile& file, std::int32_t bitmapWidth, std::int32_t bitmapHeight,
                           bool trailsIncluded, Hike& hike, MapGeoref& georef, MapView& view);

// Names of marks and trail vertices are the bytes before their first NUL,
// whatever those bytes are: a byte pair the code page lacks, or a control
// byte, is kept as it is and shown as the text converter shows it (U+FFFD
// for the former). Such a name never makes a map damaged - the loader reads
// it and so must every description of the file; OddMapName tells one, for
// a note.
bool OddMapName(std::string_view name);

// One TrailRecord as a TrailPoint: the name is cut to 27 bytes and a NUL,
// never inside a double-byte character.
TrailPoint TrailPointFromRecord(std::span<const std::uint8_t, kTrailRecordBytes> record);
// One 96-byte record as a MapMark, byte for byte.
MapMark MapMarkFromRecord(std::span<const std::uint8_t, kMapMarkBytes> record);

// The interpreted fields of a 432-byte header, whatever they hold (for
// tools that describe a damaged file; loading goes through ParseMapFile).
MapFileHeader DecodeMapFileHeader(std::span<const std::uint8_t, kMapHeaderBytes> header);
