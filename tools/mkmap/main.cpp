// vorneka-mkmap: makes a map file (.bex) for Vorneka from a scanned or
// drawn map picture, and describes map files.
//
//   vorneka-mkmap --image scan.png --ref1 X,Y,LON,LAT --ref2 X,Y,LON,LAT -o map.bex
//   vorneka-mkmap --ozi scan.map [--marks places.csv] [--gpx trails.gpx] -o map.bex
//   vorneka-mkmap --raster sheet.tif -o map.bex
//   vorneka-mkmap --image scan.png --crs EPSG:5186 --ref1 .. --ref2 .. --ref3 .. -o map.bex
//   vorneka-mkmap --info map.bex [--raster sheet.tif]
//
// The picture may be anything Qt reads (PNG, JPEG, BMP, TIFF, ...); it is
// written into the file as a 24-bit BMP, transparent parts on white. A map
// file is linear in longitude and latitude, so a picture in another
// coordinate system, or one its points do not place that way, is warped
// with GDAL onto such a grid first. Exit
// status: 0 done, 1 an input or the output failed, 2 the command line is
// wrong.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bmp_header.h"
#include "core/import_text.h"
#include "core/platform/command_line.h"
#include "core/text.h"
#include "gpx/gpx.h"
#include "map/maker/calibration.h"
#include "map/maker/map_build.h"
#include "map/maker/map_report.h"
#include "map/maker/map_writer.h"
#include "map/maker/mark_csv.h"
#include "map/maker/ozi_calibration.h"
#include "map/map_file.h"
#include "map/map_limits.h"
#include "warp/geo_raster.h"
#include "warp/ozi_crs.h"

namespace {

constexpr int kExitFailed = 1;
// The command-line helper's own status is reused, so a bad line gives one exit status whether the
// helper or ParseArguments finds the mistake. Statuses must not be negative, because
// ParseArguments returns -1 to mean "go on".
constexpr int kExitUsage = kUsageStatus;

// The option names here must match the strings ParseArguments looks up. Its reference loop builds
// "ref1" to "ref12", so this table and kMostReferences have to change together.
ProgramUsage Usage() {
    ProgramUsage usage;
    usage.name = "vorneka-mkmap";
    usage.version = "vorneka-mkmap " VORNEKA_VERSION;
    usage.head =
        "사용법:\n"
        "  vorneka-mkmap --image 그림 --ref1 X,Y,경도,위도 --ref2 X,Y,경도,위도 [선택] -o 지도.bex\n"
        "  vorneka-mkmap --ozi 보정.map [--image 그림] [선택] -o 지도.bex\n"
        "  vorneka-mkmap --raster 지도.tif [선택] -o 지도.bex\n"
        "  vorneka-mkmap --image 그림 --crs EPSG:5186 --ref1 X,Y,동,북 --ref2 .. --ref3 .. [선택] -o 지도.bex\n"
        "  vorneka-mkmap --info 지도.bex [--raster 원본]\n"
        "\n"
        "지도 그림과 기준점으로 Vorneka 지도 파일(.bex)을 만듭니다. 지도 파일은 경위도에 비례하는\n"
        "북쪽이 위인 그림이므로, 다른 좌표계의 그림이나 기준점이 그렇게 맞지 않는 그림은 GDAL로\n"
        "WGS 84 경위도 격자(지도 가운데 위도에서 정사각형 픽셀)로 바꾸어 넣습니다.\n";
    usage.options = {
        {{"image"}, "파일", "지도 그림 (PNG, JPEG, BMP, TIFF 등). 파일 안에는 BMP로 들어갑니다\n"
                            "(기본 24비트, --colors 256이면 8비트)."},
        {{"ref1"}, "X,Y,경도,위도", "기준점 1: 그림의 픽셀 x, y (왼쪽 위가 0, 0)와 그곳의 경도, 위도(십진 도)"},
        {{"ref2"}, "X,Y,경도,위도", "기준점 2 (기준점 1과 x, y, 경도, 위도가 모두 달라야 합니다)"},
        {{"ref3"}, "X,Y,경도,위도", "기준점 3. 세 점 이상이면 그림을 바꾸고 점마다 잔차를 보여줍니다.\n"
                                    "점은 열두 개까지: --ref4 … --ref12."},
        {{"crs"}, "좌표계", "기준점 좌표의 좌표계: EPSG 코드나 PROJ 문자열 (예: EPSG:5186 중부원점 m,\n"
                            "EPSG:4301 Tokyo 측지계 경위도). 좌표는 동쪽, 북쪽 순. 기본은 WGS 84 경위도."},
        {{"raster"}, "파일", "좌표 정보가 든 지도 그림 (GeoTIFF, 월드 파일(.tfw/.jgw/.pgw)과 .prj가 있는 그림 등\n"
                             "GDAL이 여는 것)을 바꾸어 넣습니다. --info 와 함께면 그 원본에 대한 오차를 봅니다."},
        {{"scale"}, "배율", "바꾼 그림의 크기: 원본 픽셀 크기의 몇 배 (기본 1, 0.5면 가로세로 절반)."},
        {{"ozi"}, "파일", "OziExplorer 보정 파일(.map)의 기준점을 씁니다. --image가 없으면\n"
                          "보정 파일에 적힌 그림을 보정 파일 옆에서 찾습니다."},
        {{"marks"}, "파일", "지명 목록 CSV: 한 줄에 이름,경도,위도 (UTF-8)"},
        {{"gpx"}, "파일", "GPX의 트랙과 경로를 등산로로 넣습니다 (여러 번 쓸 수 있음).\n"
                          "트랙/경로마다 등산로 번호 하나, 이름 있는 점은 이름 있는 꼭짓점이 됩니다."},
        {{"gpx-only"}, "tracks|routes", "GPX에서 트랙만 또는 경로만 씁니다."},
        {{"no-waypoint-marks"}, "", "GPX의 웨이포인트(wpt)를 지명으로 넣지 않습니다 (기본: 이름 있는 wpt는 지명)."},
        {{"waypoint-marks"}, "", "", true},  // the default now; still accepted
        {{"colors"}, "256", "그림을 256색 팔레트의 8비트 BMP로 넣습니다 (24비트의 약 1/3 크기)."},
        {{"o", "output"}, "파일", "만들 지도 파일"},
        {{"ref4"}, "X,Y,경도,위도", "", true}, {{"ref5"}, "X,Y,경도,위도", "", true},
        {{"ref6"}, "X,Y,경도,위도", "", true}, {{"ref7"}, "X,Y,경도,위도", "", true},
        {{"ref8"}, "X,Y,경도,위도", "", true}, {{"ref9"}, "X,Y,경도,위도", "", true},
        {{"ref10"}, "X,Y,경도,위도", "", true}, {{"ref11"}, "X,Y,경도,위도", "", true},
        {{"ref12"}, "X,Y,경도,위도", "", true},
        {{"info"}, "파일", "지도 파일에 무엇이 들어 있는지, 손상되었으면 무엇이 잘못인지 보여줍니다."},
    };
    usage.tail =
        "\n"
        "이름은 UTF-8로 읽어 지도 파일에는 CP949로 씁니다.\n";
    return usage;
}

// From this size on, the maker says how large the map file is against its picture.
constexpr std::size_t kLargeMapFileBytes = 16u << 20;

// The number shown is rounded and the units are powers of two: 1,572,864 bytes give "1.5 MB" and
// 3,072 bytes give "3 KB". Below 1,024 the exact count is printed.
std::string ByteSize(std::uintmax_t bytes) {
    if (bytes >= (1u << 20)) return FormatC("%.1f MB", static_cast<double>(bytes) / (1 << 20));
    if (bytes >= (1u << 10)) return FormatC("%.0f KB", static_cast<double>(bytes) / (1 << 10));
    return FormatC("%ju바이트", bytes);
}

// Messages go to stderr, which leaves stdout to the --info report and the progress and result
// lines.
void Error(const std::string& text) { std::fprintf(stderr, "vorneka-mkmap: %s\n", text.c_str()); }
void Warn(const std::string& text) { std::fprintf(stderr, "vorneka-mkmap: 주의: %s\n", text.c_str()); }

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::error_code ec;
    // Anything but a regular file is turned away before it is opened; opening a named pipe with no
    // writer, for instance, would wait for one.
    if (!std::filesystem::is_regular_file(path, ec)) {
        Error(path + ": 파일이 없거나 보통 파일이 아닙니다.");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    try {
        out.resize(ec ? 0 : static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        // The size comes from the file system, so a huge file fails here, at the allocation, and
        // is reported by name instead of ending the program with an exception.
        Error(FormatC("%s: 파일이 너무 커서(%ju바이트) 메모리에 읽을 수 없습니다.", path.c_str(), size));
        return false;
    }
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // The buffer was sized before reading. Cutting it to the bytes that arrived keeps a file that
    // shrank in between from ending in a run of zeros.
    out.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        Error(path + ": 읽을 수 없습니다.");
        return false;
    }
    return true;
}

// A file mapped read-only: only the pages looked at are read, so a map file
// of gigabytes is described in a moment with memory that does not grow with it.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        // O_NONBLOCK keeps the open from hanging on a named pipe. The type is then checked with
        // fstat on the descriptor itself, so the file judged is the file mapped, even if the path
        // is replaced meanwhile.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            // An empty regular file takes neither branch, since mmap refuses a length of zero. It
            // leaves no error and an empty span, and what that means is for the reader of the
            // bytes to judge.
            error_ = "파일이 없거나 보통 파일이 아닙니다.";
        } else if (info.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p == MAP_FAILED) {
                error_ = std::string("읽을 수 없습니다 (") + std::strerror(errno) + ").";
            } else {
                data_ = static_cast<const std::uint8_t*>(p);
                size_ = static_cast<std::size_t>(info.st_size);
            }
        }
        // The mapping stays valid after its descriptor is closed, so the destructor has just the
        // memory to release.
        if (fd >= 0) ::close(fd);
    }
    ~MappedFile() {
        if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
    // A copy would hold the same address, and the second destructor would unmap it again.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::string& Error() const { return error_; }  // empty when mapped (or empty)
    // The span points into the mapping and must not be used after this object is gone.
    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::string error_;
};

// "X,Y,LON,LAT" of a reference point; with a coordinate system named, the
// last two are its east and north coordinates, checked by PROJ later.
std::optional<CalibrationPoint> ParseReference(const std::string& text, const std::string& label, bool degrees) {
    std::vector<std::string_view> f;
    std::string_view rest = text;
    // Splits at each comma and keeps empty fields: "120,80,127.0125,37.6540" gives four, while a
    // trailing comma adds an empty fifth and fails the count below. On the last field comma is
    // npos, and substr then takes the whole rest.
    for (;;) {
        const std::size_t comma = rest.find(',');
        f.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (f.size() != 4) return std::nullopt;
    const auto x = ParseStrictInt(f[0]), y = ParseStrictInt(f[1]);
    const auto lon = ParseStrictDouble(f[2]), lat = ParseStrictDouble(f[3]);
    if (!x || !y || !lon || !lat) return std::nullopt;
    // The range is checked for degrees only. Coordinates in a named system may be metres, where
    // 200000 is an ordinary value.
    if (degrees && (std::abs(*lon) > 180 || std::abs(*lat) > 90)) return std::nullopt;
    return CalibrationPoint{*x, *y, *lon, *lat, label};
}

constexpr int kMostReferences = 12;

// What the command line asked for. An empty string means the option was not given. MakeMap may
// fill in image later from a calibration file, which is why it takes the options by non-const
// reference.
struct Options {
    std::string image, ozi, marks, output, info, raster, crs;
    std::vector<std::string> gpx;
    std::vector<CalibrationPoint> refs;  // --ref1, --ref2, ... in order
    bool useTracks = true, useRoutes = true, waypointMarks = true;
    bool palette = false;  // --colors 256
    double scale = 1;
};

// Returns -1 to go on, otherwise the exit status.
int ParseArguments(int argc, char** argv, Options& o) {
    const ProgramUsage usage = Usage();
    ParsedCommandLine given;
    // The helper may settle the run by itself, and its status is then passed straight on.
    // Otherwise it has filled in `given`, which the rest of this function reads.
    if (const auto status = ExitStatusOfCommandLine(usage, argc, argv, given)) return *status;
    if (!given.Arguments().empty()) {
        Error("알 수 없는 인자 \"" + given.Arguments().front() + "\" (--help 참고)");
        return kExitUsage;
    }
    o.image = given.Value("image").value_or("");
    o.ozi = given.Value("ozi").value_or("");
    o.marks = given.Value("marks").value_or("");
    o.output = given.Value("output").value_or("");
    o.info = given.Value("info").value_or("");
    o.raster = given.Value("raster").value_or("");
    o.crs = given.Value("crs").value_or("");
    o.gpx = given.Values("gpx");
    if (auto v = given.Value("gpx-only")) {
        if (*v != "tracks" && *v != "routes") {
            Error("--gpx-only 에는 tracks 또는 routes를 씁니다.");
            return kExitUsage;
        }
        // One of the two flags becomes false and the other stays true, so the two accepted words
        // can never switch both kinds of path off.
        o.useTracks = *v == "tracks";
        o.useRoutes = *v == "routes";
    }
    // Only the negative option is looked at. Giving --waypoint-marks as well changes nothing.
    o.waypointMarks = !given.Has("no-waypoint-marks");
    if (auto v = given.Value("colors")) {
        if (*v != "256" && *v != "24bit") {
            Error("--colors 에는 256 (8비트 팔레트) 또는 24bit를 씁니다.");
            return kExitUsage;
        }
        o.palette = *v == "256";
    }
    if (auto v = given.Value("scale")) {
        const std::optional<double> scale = ParseStrictDouble(*v);
        // The test is written as !(x > 0) so that it also catches a NaN, which would pass a plain
        // x <= 0.
        if (!scale || !(*scale > 0) || *scale > 100) {
            Error("--scale 에는 0보다 크고 100 이하인 수를 씁니다 (예: 0.5).");
            return kExitUsage;
        }
        o.scale = *scale;
    }
    // Set at the first missing number, after which a later point is an error: --ref1 with --ref3
    // stops at ref3. Missing numbers after the last point do no harm. This way refs[0] is --ref1,
    // refs[1] is --ref2 and so on, without holes.
    bool gap = false;
    for (int n = 1; n <= kMostReferences; ++n) {
        const std::string name = "ref" + std::to_string(n);
        const auto v = given.Value(name);
        if (!v) {
            gap = true;
            continue;
        }
        if (gap) {
            Error("--" + name + " 앞의 기준점이 빠졌습니다: --ref1 부터 차례로 주십시오.");
            return kExitUsage;
        }
        auto ref = ParseReference(*v, "기준점 " + std::to_string(n), o.crs.empty());
        if (!ref) {
            Error("--" + name + " \"" + *v + "\": X,Y,경도,위도 꼴이어야 합니다 (예: 120,80,127.0125,37.6540" +
                  (o.crs.empty() ? "" : "; --crs 좌표계라면 X,Y,동,북") + ").");
            return kExitUsage;
        }
        o.refs.push_back(*ref);
    }
    // Describing a file is settled here, before the rules below, because those demand an output
    // and a source and would refuse a plain --info.
    if (!o.info.empty()) {
        if (!o.image.empty() || !o.ozi.empty() || !o.output.empty() || !o.refs.empty()) {
            Error("--info 는 --raster 말고 다른 인자와 함께 쓰지 않습니다.");
            return kExitUsage;
        }
        return -1;
    }
    if (o.output.empty()) {
        Error("만들 지도 파일을 -o 로 주십시오 (--help 참고).");
        return kExitUsage;
    }
    // Counts the ways of placing the picture, with the reference points as one way however many
    // there are. --ozi together with --ref1 makes 2 and is refused. --image is not counted, since
    // it goes along with --ozi or with points.
    const int sources = !o.ozi.empty() + !o.raster.empty() + !o.refs.empty();
    if (sources > 1) {
        Error("--ozi, --raster, --ref1/--ref2 는 하나만 씁니다: 함께 쓰지 않습니다.");
        return kExitUsage;
    }
    // A raster brings both its picture and its placement, so the checks for points and for --image
    // further down must not be reached.
    if (!o.raster.empty()) {
        if (!o.image.empty()) {
            Error("--raster 의 그림이 곧 지도 그림입니다: --image 와 함께 쓰지 않습니다.");
            return kExitUsage;
        }
        return -1;
    }
    // This also refuses --crs beside --ozi, because the two sources cannot be combined and refs is
    // then empty. A calibration file's placement names its own coordinate system.
    if (!o.crs.empty() && o.refs.empty()) {
        Error("--crs 는 --ref1, --ref2 … 기준점의 좌표계입니다.");
        return kExitUsage;
    }
    // Two points are the fewest that fix both the position and the scale of a map linear in
    // longitude and latitude.
    if (o.ozi.empty() && o.refs.size() < 2) {
        Error("기준점이 필요합니다: --ref1 과 --ref2, 또는 --ozi, 또는 --raster.");
        return kExitUsage;
    }
    // With --ozi the picture may be left out; MakeMap then looks for it beside the calibration
    // file.
    if (o.ozi.empty() && o.image.empty()) {
        Error("지도 그림을 --image 로 주십시오.");
        return kExitUsage;
    }
    return -1;
}

// The picture named in a calibration file, looked for by its file name
// beside the calibration file only: the path as written is the maker's
// (often another machine's), and a calibration file must not make the
// maker read a file elsewhere.
std::string ImageBesideCalibration(const std::string& oziPath, const std::string& named) {
    namespace fs = std::filesystem;
    // Backslashes become slashes so that a Windows path splits here too: "C:\Maps\seoul.png"
    // yields "seoul.png". Without this the whole string would count as one file name on this
    // platform.
    std::string name = named;
    for (char& c : name)
        if (c == '\\') c = '/';
    const fs::path file = fs::path(name).filename();
    // A name ending in a slash leaves no file name, and ".." would lead out of the calibration
    // file's folder.
    if (file.empty() || file == "." || file == "..") return {};
    const fs::path candidate = fs::path(oziPath).parent_path() / file;
    std::error_code ec;
    // An empty result means not found, and the caller then asks for --image. The error_code
    // overload keeps an unreadable folder from throwing.
    return fs::is_regular_file(candidate, ec) ? candidate.string() : std::string();
}

std::string LimitText() {
    return FormatC("최대 %llu만 픽셀", static_cast<unsigned long long>(kMaxMapPixels / 10000));
}

bool LoadImage(const std::string& path, QImage& image) {
    QImageReader reader(QString::fromStdString(path));
    // A picture whose metadata asks for turning is turned as it is read. The size asked for next
    // may be the unturned one, but a quarter turn only swaps width and height, so the pixel count
    // is the same.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size comes from the picture's header, before pixels are decoded, and is multiplied in 64
    // bits so that it cannot wrap. Formats that cannot tell their size beforehand pass here and
    // meet the allocation limit below.
    if (size.isValid() && static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) >
                              kMaxMapPixels) {
        Error(FormatC("%s: 그림이 %d x %d 픽셀로 너무 큽니다 (최대 %llu만 픽셀).", path.c_str(), size.width(),
                      size.height(), static_cast<unsigned long long>(kMaxMapPixels / 10000)));
        return false;
    }
    // Qt takes this limit in megabytes, and the map limit is counted at four bytes a pixel. The +1
    // makes up for the division rounding down, and keeps the value from being 0, which would mean
    // no limit to Qt.
    reader.setAllocationLimit(static_cast<int>(kMaxMapPixels * 4 / (1024 * 1024)) + 1);
    image = reader.read();
    if (image.isNull()) {
        Error(path + ": 그림을 읽을 수 없습니다 (" + reader.errorString().toStdString() + ").");
        return false;
    }
    return true;
}

// The picture as a 24-bit bottom-up BMP, transparent parts on white.
std::vector<std::uint8_t> ToBmp(const QImage& source) {
    // ARGB32 holds colours not yet multiplied by alpha, which the blend below relies on. A
    // premultiplied format would have its alpha applied twice.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    return MakeBmp24(image.width(), image.height(), [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
        const int a = qAlpha(p);
        // Blends one channel over white, with +127 to round to the nearest value. Black at alpha
        // 128 gives (0 + 255 * 127 + 127) / 255 = 127; at alpha 0 the result is 255, and at alpha
        // 255 the channel comes back unchanged.
        auto over = [a](int c) { return static_cast<std::uint32_t>((c * a + 255 * (255 - a) + 127) / 255); };
        return over(qRed(p)) << 16 | over(qGreen(p)) << 8 | over(qBlue(p));
    });
}

// The picture as an 8-bit BMP of at most 256 colours chosen by Qt's own
// colour reduction (exact for a picture of few colours, a dithered colour
// cube otherwise), transparent parts on white.
std::vector<std::uint8_t> ToPaletteBmp(const QImage& source) {
    // Painting onto an opaque white picture removes transparency before the colours are reduced,
    // so the palette is chosen from the colours that will be seen.
    QImage flat(source.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, source);
    }
    const QImage indexed = flat.convertToFormat(QImage::Format_Indexed8, Qt::AutoColor | Qt::DiffuseDither);
    // Frees the full-colour copy before the BMP is written to memory, which lowers the peak for
    // large maps.
    flat = QImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty result stands for failure; MakeMap checks for it and writes no file.
    if (!indexed.save(&buffer, "BMP")) return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Whether Qt decodes the embedded picture, as the program will.
std::string TryDecode(std::span<const std::uint8_t> bmp) {
    // fromRawData does not copy, so `bmp` must stay alive for the whole function. For a map file
    // of gigabytes a copy would undo the gain of mapping it.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(bmp.data()),
                                               static_cast<qsizetype>(bmp.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "BMP");
    reader.setAllocationLimit(static_cast<int>(kMaxMapPixels * 4 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    // Checked before read(), so an oversized picture is refused without its pixels being decoded.
    // An empty string from this function means that the picture decodes.
    if (size.isValid() &&
        static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > kMaxMapPixels)
        return "그림이 너무 커서 Vorneka가 읽지 않습니다.";
    const QImage image = reader.read();
    if (image.isNull()) return "그림을 BMP로 풀 수 없습니다 (" + reader.errorString().toStdString() + ").";
    return {};
}

// A picture warped onto the map's grid, with the two corner reference
// points of that grid.
struct Placed {
    // Stays null unless a warp succeeded. MakeMap tells a warped picture from a plain one by this.
    QImage image;
    std::vector<CalibrationPoint> calibration;
};

// The map's two corner reference points: the centres of the first and
// the last pixel of the grid.
std::vector<CalibrationPoint> CornerReferences(const MapGrid& g) {
    // A reference pixel stands for its centre, hence the half steps. With west 127, a step of
    // 0.001 and width 1000, the first centre is at 127.0005 and the last, pixel 999, at 127.9995:
    // 0.999 degrees over 999 pixels, the step again. The grid must be at least 2 x 2, or the
    // corners would share a column or row; WarpToMap sees to that.
    return {CalibrationPoint{0, 0, g.west + 0.5 * g.lonStep, g.north - 0.5 * g.latStep, "왼쪽 위 모서리"},
            CalibrationPoint{g.width - 1, g.height - 1, g.west + (g.width - 0.5) * g.lonStep,
                             g.north - (g.height - 0.5) * g.latStep, "오른쪽 아래 모서리"}};
}

std::string ErrorText(const MapError& e) {
    return FormatC("%.2f픽셀 (%.2f m)", e.pixels, e.metres);
}

// Warps `source` onto the map's grid. The map limit is checked on the
// planned grid, before any pixel is warped.
bool WarpToMap(const GeoRaster& source, double scale, Placed& out) {
    MapGrid grid;
    std::string error;
    if (!source.PlanGrid(scale, grid, error)) {
        Error(error);
        return false;
    }
    // Multiplied as doubles, since the product of two int dimensions could overflow just when the
    // picture is too large.
    const double pixels = static_cast<double>(grid.width) * grid.height;
    if (pixels > static_cast<double>(kMaxMapPixels) || grid.width < 2 || grid.height < 2) {
        if (grid.width < 2 || grid.height < 2) {
            Error(FormatC("바꾼 그림이 %d x %d 픽셀밖에 되지 않습니다: --scale 을 키우십시오.", grid.width, grid.height));
            return false;
        }
        // The largest scale, in hundredths, whose grid still fits.
        double fits = std::floor(scale * std::sqrt(static_cast<double>(kMaxMapPixels) / pixels) * 100) / 100;
        // Pixels grow with the square of the scale, so the first guess uses the square root: at
        // scale 1, twice the limit gives 0.7071, cut to 0.70. Whole-pixel rounding in the planned
        // grid can still put that over the limit, so the guess goes down by 0.01 until a plan
        // fits.
        for (MapGrid smaller; fits > 0.01; fits -= 0.01)
            if (source.PlanGrid(fits, smaller, error) &&
                static_cast<double>(smaller.width) * smaller.height <= static_cast<double>(kMaxMapPixels))
                break;
        Error(FormatC("바꾼 그림이 %d x %d 픽셀로 지도 한도(%s)를 넘습니다: --scale %.2f 이하로 주십시오.", grid.width,
                      grid.height, LimitText().c_str(), fits));
        return false;
    }
    QImage image(grid.width, grid.height, QImage::Format_ARGB32);
    if (image.isNull()) {
        Error(FormatC("바꾼 그림(%d x %d 픽셀)을 담을 메모리가 없습니다.", grid.width, grid.height));
        return false;
    }
    // A new QImage holds undefined pixels. Zero is fully transparent, so places the warp leaves
    // alone turn white when the BMP is made.
    image.fill(0);
    // The image's own line length is passed along, so rows are addressed by Qt's layout and not by
    // an assumed width * 4.
    if (!source.Warp(grid, Resampling::Bilinear, reinterpret_cast<std::uint32_t*>(image.bits()),
                     static_cast<std::size_t>(image.bytesPerLine()), error)) {
        Error(error);
        return false;
    }
    std::printf("그림을 바꿈: %d x %d 픽셀 (%s) → %d x %d 픽셀 (WGS 84 경위도), 최대 오차 %s\n", source.Width(),
                source.Height(), source.CrsName().c_str(), grid.width, grid.height,
                ErrorText(source.MeasureWarpError(grid)).c_str());
    // The picture and its corner points are set together, after the last step that can fail, so a
    // failed warp leaves `out` as it was.
    out.image = std::move(image);
    out.calibration = CornerReferences(grid);
    return true;
}

// Points in `crs` turned into WGS 84 degrees, in place.
bool ToWgs84(const std::string& crs, std::vector<CalibrationPoint>& points) {
    std::string error;
    const std::unique_ptr<CrsToWgs84> system = MakeCrsToWgs84(crs, error);
    if (!system) {
        Error(error);
        return false;
    }
    // Until converted, lon and lat hold the east and north coordinates of `crs`. A failure midway
    // leaves the earlier points in degrees and the later ones not, so the points are of no use
    // after a false result; the callers give up then.
    for (CalibrationPoint& p : points)
        if (!system->Convert(p.lon, p.lat, p.lon, p.lat)) {
            Error(p.label + "의 좌표를 " + crs + "에서 WGS 84 경위도로 바꿀 수 없습니다.");
            return false;
        }
    return true;
}

// Carries the coordinates over as they are, so the result is in whatever system the given points
// were in. The caller must name that system alongside.
std::vector<GroundPoint> GroundPoints(const std::vector<CalibrationPoint>& points) {
    std::vector<GroundPoint> out;
    out.reserve(points.size());
    for (const CalibrationPoint& p : points)
        out.push_back({static_cast<double>(p.pixelX), static_cast<double>(p.pixelY), p.lon, p.lat, p.label});
    return out;
}

// Warps a plain picture placed by points in `crs`, saying each point's residual.
bool WarpByPoints(const std::string& picture, const std::vector<GroundPoint>& points, const std::string& crs,
                  double scale, Placed& out) {
    std::string error;
    const std::unique_ptr<GeoRaster> source = OpenPictureWithPoints(picture, points, crs, error);
    if (!source) {
        Error(error);
        return false;
    }
    // The residuals are there for the user to judge, and no limit is applied to them here. A badly
    // placed point shows as a large value in this list while the map is still made.
    const std::vector<double> residuals = AffineResiduals(points);
    std::printf("기준점 잔차 (%s):\n", source->CrsName().c_str());
    for (std::size_t i = 0; i < points.size() && i < residuals.size(); ++i)
        std::printf("  %s: %.2f픽셀\n", points[i].label.c_str(), residuals[i]);
    return WarpToMap(*source, scale, out);
}

// The points' fit to the map file's own model is close enough that the
// picture goes in as it is.
constexpr double kNorthUpFitPx = 0.5;

// How far a map's reference points lie from the georeferencing of the
// raster it was made from, over its corners and a grid of inner points.
bool ShowErrorAgainst(std::span<const std::uint8_t> bytes, const std::string& rasterPath) {
    MapFile map;
    if (ParseMapFile(bytes, false, map) != MapFileResult::Loaded) return false;
    const BmpInfo bmp = ReadBmpInfo(map.bitmap);
    const MapFileHeader& h = map.header;
    // Two points sharing a column or a row would make the steps below divide by zero.
    if (!bmp.valid || h.ref2PixelX == h.ref1PixelX || h.ref2PixelY == h.ref1PixelY) return false;
    std::string error;
    const std::unique_ptr<GeoRaster> source = OpenGeoRaster(rasterPath, error);
    if (!source) {
        Error(error);
        return false;
    }
    MapGrid grid;
    grid.width = bmp.width;
    grid.height = bmp.height;
    // Undoes CornerReferences. Points at pixel 0, 127.0005 and pixel 999, 127.9995 give a step of
    // 0.999 / 999 = 0.001, and half a step west of the first centre lies the edge, 127. Latitude
    // is subtracted the other way round because it falls as y grows, which keeps latStep positive.
    grid.lonStep = (h.ref2Lon - h.ref1Lon) / (h.ref2PixelX - h.ref1PixelX);
    grid.latStep = (h.ref1Lat - h.ref2Lat) / (h.ref2PixelY - h.ref1PixelY);
    grid.west = h.ref1Lon - (h.ref1PixelX + 0.5) * grid.lonStep;
    grid.north = h.ref1Lat + (h.ref1PixelY + 0.5) * grid.latStep;
    std::printf("  %s (%s)에 대한 최대 오차: %s\n", rasterPath.c_str(), source->CrsName().c_str(),
                ErrorText(source->MeasureWarpError(grid)).c_str());
    return true;
}

int ShowInfo(const std::string& path, const std::string& raster) {
    // The mapping has to last for the whole function, because its bytes are read for the report
    // and again for the comparison with the raster.
    const MappedFile file(path);
    if (!file.Error().empty()) {
        Error(path + ": " + file.Error());
        return kExitFailed;
    }
    MapReport report = DescribeMapFile(file.Bytes());
    if (!report.bitmap.empty() && report.problems.empty()) {
        // The report has judged the picture by its headers already, so a
        // picture the program would refuse is never decoded here either.
        const std::string problem = TryDecode(report.bitmap);
        if (!problem.empty()) report.problems.push_back(problem);
    }
    std::printf("%s\n", path.c_str());
    for (const std::string& line : report.lines) std::printf("  %s\n", line.c_str());
    // The comparison is made only for a file without problems, including the decoding just tried.
    // If it fails, the exit status is 1 and the line saying the file is in order is not printed.
    if (!raster.empty() && report.problems.empty() && !ShowErrorAgainst(file.Bytes(), raster)) return kExitFailed;
    if (report.problems.empty()) {
        std::printf("이상 없음: Vorneka가 읽을 수 있는 지도 파일입니다.\n");
        return 0;
    }
    std::printf("손상된 지도 파일입니다:\n");
    for (const std::string& p : report.problems) std::printf("  - %s\n", p.c_str());
    return kExitFailed;
}

// equivalent() compares the files themselves, so "./map.bex", a link and an absolute path are
// recognised as one. It reports an error and returns false when the output does not exist yet,
// which is the ordinary case. Empty names belong to options not given.
bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && std::filesystem::equivalent(a, b, ec);
}

// Each branch for the source ends with either `warped` or input.calibration filled. Marks, trails
// and the picture are then joined by BuildMapContent, and the bytes are checked in memory. The
// output is not touched until SaveFileBytes near the end, so an earlier failure leaves an existing
// map as it was.
int MakeMap(Options& o) {
    MapBuildInput input;
    Placed warped;  // filled when the picture is warped
    if (!o.raster.empty()) {
        std::string error;
        const std::unique_ptr<GeoRaster> source = OpenGeoRaster(o.raster, error);
        if (!source) {
            Error(error);
            return kExitFailed;
        }
        if (!WarpToMap(*source, o.scale, warped)) return kExitFailed;
    } else if (!o.ozi.empty()) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(o.ozi, bytes)) return kExitFailed;
        const OziResult ozi = ParseOziMap(bytes);
        if (!ozi.ok) {
            Error(o.ozi + ": " + ozi.error);
            return kExitFailed;
        }
        for (const std::string& w : ozi.calibration.warnings) Warn(o.ozi + ": " + w);
        if (o.image.empty()) {
            o.image = ImageBesideCalibration(o.ozi, ozi.calibration.imageFile);
            if (o.image.empty()) {
                Error(o.ozi + ": 보정 파일에 적힌 그림 \"" + ozi.calibration.imageFile +
                      "\"을(를) 보정 파일 옆에서 찾을 수 없습니다. --image 로 주십시오.");
                return kExitFailed;
            }
        }
        // Pixel positions mean nothing on a copy of another size, so a resized picture is refused.
        // The check is skipped when the calibration gives no width or Qt cannot tell the picture's
        // size.
        if (ozi.calibration.imageWidth > 0) {
            const QSize size = QImageReader(QString::fromStdString(o.image)).size();
            if (size.isValid() && (size.width() != ozi.calibration.imageWidth ||
                                   size.height() != ozi.calibration.imageHeight)) {
                Error(FormatC("%s: 보정 파일은 %d x %d 픽셀 그림의 것인데 %s은(는) %d x %d 픽셀입니다.", o.ozi.c_str(),
                              ozi.calibration.imageWidth, ozi.calibration.imageHeight, o.image.c_str(), size.width(),
                              size.height()));
                return kExitFailed;
            }
        }
        OziPlacement placement;
        std::string error;
        if (!OziPlacementOf(ozi.calibration, placement, error)) {
            Error(o.ozi + ": " + error);
            return kExitFailed;
        }
        // A projected map, or one whose points a linear model in degrees
        // does not hold, is warped; the rest go in as they are, their
        // points in WGS 84.
        std::vector<CalibrationPoint> points;
        // The map file's points are whole pixels, so the cast drops the fraction: 120.7 becomes
        // 120. The warps below take placement.points instead, which keep the fractions and the
        // original coordinates.
        for (const GroundPoint& g : placement.points)
            points.push_back({static_cast<std::int32_t>(g.pixelX), static_cast<std::int32_t>(g.pixelY), g.x, g.y, g.label});
        // Three points are needed for a warp here. A projected map with fewer goes on to the other
        // branch, where its points are turned into degrees and used directly.
        if (placement.projected && placement.points.size() >= 3) {
            if (!WarpByPoints(o.image, placement.points, placement.crs, o.scale, warped)) return kExitFailed;
        } else {
            if (placement.crs != "EPSG:4326" && !ToWgs84(placement.crs, points)) return kExitFailed;
            // The misfit is measured in pixels on the points already in degrees, since that is the
            // model the map file uses. At 0.4 the picture goes in untouched; at 0.6 it is warped
            // from the original points in their own system, not from the converted ones.
            if (points.size() >= 3 && NorthUpMisfit(GroundPoints(points)) > kNorthUpFitPx) {
                if (!WarpByPoints(o.image, placement.points, placement.crs, o.scale, warped)) return kExitFailed;
            } else {
                input.calibration = std::move(points);
            }
        }
    } else if (o.crs.empty() && o.refs.size() == 2) {
        // Two points in degrees go in exactly as typed, without passing through PROJ.
        input.calibration = o.refs;
    } else {
        const std::string crs = o.crs.empty() ? "EPSG:4326" : o.crs;
        std::vector<CalibrationPoint> points = o.refs;
        // With three or more points the converted values are dropped and just the check matters: a
        // point that cannot be converted is named before the picture is opened. With two points
        // these values become the map's own.
        if (!ToWgs84(crs, points)) return kExitFailed;
        // Unlike points from a calibration file, three or more given by hand lead to a warp
        // however well they fit.
        if (o.refs.size() >= 3) {
            if (!WarpByPoints(o.image, GroundPoints(o.refs), crs, o.scale, warped)) return kExitFailed;
        } else {
            input.calibration = std::move(points);
        }
    }
    if (!warped.image.isNull()) input.calibration = warped.calibration;
    // This has to come after the branches above, because o.image may have been filled in there
    // from the calibration file, and that picture must not be overwritten either.
    for (const std::string* in : {&o.image, &o.ozi, &o.marks, &o.raster})
        if (SamePath(*in, o.output)) {
            Error("만들 지도 파일이 입력 파일 " + *in + "과(와) 같습니다.");
            return kExitUsage;
        }

    if (!o.marks.empty()) {
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(o.marks, bytes)) return kExitFailed;
        MarkCsvResult marks = ParseMarkCsv(bytes);
        if (!marks.ok) {
            Error(o.marks + ": " + marks.error);
            return kExitFailed;
        }
        // Reading the list as CP949 is not an error. The user is warned because wrongly read names
        // would otherwise show up first in the finished map.
        if (marks.readAsCp949) Warn(o.marks + ": UTF-8이 아니어서 CP949로 읽었습니다.");
        input.marks = std::move(marks.marks);
    }
    for (const std::string& path : o.gpx) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            Error(path + ": 파일이 없거나 보통 파일이 아닙니다.");
            return kExitFailed;
        }
        TrailSourceFile data;
        // Collects one track or route between pathStart and pathEnd. The callbacks hold references
        // to `open` and `data`, so the sink must not be used beyond this turn of the loop.
        SourcePath open;
        auto sourcePoint = [](const GpxPoint& point) { return SourcePoint{point.lon, point.lat, point.name}; };
        GpxSink sink;
        sink.pathStart = [&](GpxPathKind kind) {
            // Starts from a fresh path, since the previous one was moved away at pathEnd and its
            // remains cannot be relied on.
            open = SourcePath{};
            open.kind = kind == GpxPathKind::Track ? SourcePathKind::Track : SourcePathKind::Route;
        };
        sink.pathPoint = [&](const GpxPoint& point) { open.points.push_back(sourcePoint(point)); };
        sink.pathEnd = [&](std::string_view name) {
            open.name = name;
            data.paths.push_back(std::move(open));
        };
        sink.waypoint = [&](const GpxPoint& point) { data.waypoints.push_back(sourcePoint(point)); };
        const std::string error = ReadGpxFile(path, sink);
        if (!error.empty()) {
            Error(path + ": " + error);
            return kExitFailed;
        }
        // Reached only when the file was read without error, so a half-read file adds nothing.
        // Files keep the order of the --gpx options.
        input.trailFiles.push_back(std::move(data));
    }
    // The sink collected tracks, routes and waypoints alike; the choice between them is handed on
    // here to BuildMapContent.
    input.useTracks = o.useTracks;
    input.useRoutes = o.useRoutes;
    input.waypointMarks = o.waypointMarks;

    QImage image = std::move(warped.image);
    // A null image means that nothing was warped, so the picture is read as it is. The size passed
    // on next is taken from the decoded image, the same one the BMP is made from.
    if (image.isNull() && !LoadImage(o.image, image)) return kExitFailed;
    input.imageWidth = image.width();
    input.imageHeight = image.height();
    MapBuildResult built = BuildMapContent(input);
    if (!built.ok) {
        Error(built.error);
        return kExitFailed;
    }
    for (const std::string& w : built.warnings) Warn(w);
    if (!o.gpx.empty() && built.trailCount == 0) Warn("GPX 파일에 등산로로 쓸 트랙이나 경로가 없습니다.");

    const std::vector<std::uint8_t> bmp = o.palette ? ToPaletteBmp(image) : ToBmp(image);
    // The decoded picture is no longer needed; freeing it before the map file is put together
    // lowers the peak memory.
    image = QImage();
    if (bmp.empty()) {
        Error("그림을 BMP로 만들 수 없습니다. 파일을 쓰지 않았습니다.");
        return kExitFailed;
    }
    built.content.bitmap = bmp;
    const std::vector<std::uint8_t> file = WriteMapFile(built.content);

    // The file must be one the program reads back as it was meant.
    MapFile check;
    if (ParseMapFile(file, true, check) != MapFileResult::Loaded || TryDecode(check.bitmap) != "") {
        Error("만든 지도 파일을 다시 읽을 수 없습니다. 파일을 쓰지 않았습니다.");
        return kExitFailed;
    }
    // A small compressed picture becomes a large bitmap: say so before the user wonders.
    std::error_code sizeError;
    const std::uintmax_t pictureBytes = std::filesystem::file_size(!o.raster.empty() ? o.raster : o.image, sizeError);
    // Warns from 16 MB on, and only above four times the picture: 20 MB from a 4 MB picture is 5
    // times and is mentioned, while from 6 MB it is about 3.3 times and is not. If the picture's
    // size cannot be read the warning is left out, and an empty picture counts as one byte to
    // avoid dividing by zero.
    if (file.size() >= kLargeMapFileBytes && !sizeError && file.size() > 4 * pictureBytes)
        Warn(FormatC("지도 파일이 %s로 그림 파일(%s)의 %.0f배입니다: 그림은 압축하지 않은 %s BMP로 들어갑니다.%s",
                     ByteSize(file.size()).c_str(), ByteSize(pictureBytes).c_str(),
                     static_cast<double>(file.size()) / static_cast<double>(std::max<std::uintmax_t>(pictureBytes, 1)),
                     o.palette ? "8비트" : "24비트",
                     o.palette ? "" : " --colors 256이면 약 1/3 크기입니다."));
    if (!SaveFileBytes(o.output, file)) {
        Error(o.output + ": 쓸 수 없습니다.");
        return kExitFailed;
    }
    std::printf("%s: 그림 %d x %d 픽셀, 지명 %zu개, 등산로 %u개(꼭짓점 %zu개), %zu바이트\n", o.output.c_str(),
                input.imageWidth, input.imageHeight, built.content.marks.size(), built.trailCount,
                built.content.trail.size(), file.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = ParseArguments(argc, argv, options);
    // Any status from 0 up ends the run here, before Qt is set up; only -1 goes on.
    if (parsed >= 0) return parsed;
    // The image format plugins are found through the application object.
    int qtArgc = 1;
    // Qt is told of one argument, the program name, so it does not interpret this tool's options.
    // It keeps references to qtArgc and argv, so both must outlive `app`.
    QCoreApplication app(qtArgc, argv);
    return options.info.empty() ? MakeMap(options) : ShowInfo(options.info, options.raster);
}
