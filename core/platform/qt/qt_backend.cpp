// The Qt backend: the main window and dialogs are widgets over surfaces
// (QImage) that the platform layer owns; contexts draw into a surface under
// its lock from any thread, and the GUI thread shows it.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#if VORNEKA_HAVE_MULTIMEDIA
#include <QSoundEffect>
#endif

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <future>
#include <list>
#include <unordered_map>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/platform/backend.h"
#include "core/platform/qt/qt_platform.h"
#include "core/platform/thin_line.h"
#include "resources/dialog_templates.h"

namespace {

constexpr int kSoftKeyBarHeight = 26;   // px below the client area
constexpr int kCommandBarHeight = 23;   // px, over the top of the client area
constexpr int kTitleStripHeight = 26;   // px, full-screen dialogs
constexpr int kCaptionHeight = 18;      // px, small dialogs
const QColor kWindowColour(255, 255, 255);

QColor ToQColor(ColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
QString ToQString(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
std::u16string ToU16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}
bool OnGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

// Work handed from other threads to the GUI thread. Workers never call Qt:
// a worker queues a task under a plain lock and, when the queue was empty,
// wakes the GUI thread through an eventfd that a socket notifier watches
// (notifiers also run inside modal loops). The lock keeps every hand-over
// visible to the thread checker and lets a worker that outlives the GUI see
// that nobody will answer. No timer polls, so an idle program sleeps.
struct HandOver {
    std::mutex lock;
    std::deque<std::function<void()>> tasks;
    bool pumping = false;  // the GUI thread's pump runs
    int wake = -1;         // eventfd, written by a worker, read by the GUI thread
};
HandOver& GuiHandOver() {
    static HandOver handOver;
    return handOver;
}
void RunHandedOver() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard guard(GuiHandOver().lock);
        tasks.swap(GuiHandOver().tasks);
    }
    for (auto& task : tasks) task();
}

// Queues a task for the GUI thread; the caller holds the hand-over lock.
void QueueHandOver(std::function<void()> task) {
    HandOver& h = GuiHandOver();
    const bool wake = h.tasks.empty();
    h.tasks.push_back(std::move(task));
    if (wake && h.wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(h.wake, &one, sizeof one);
    }
}

void StartGuiPump() {
    HandOver& h = GuiHandOver();
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake >= 0) {
        auto* notifier = new QSocketNotifier(wake, QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, [wake] {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wake, &count, sizeof count);
            RunHandedOver();
        });
    } else {
        // No eventfd: fall back to looking at the queue every few ms.
        auto* pump = new QTimer(qApp);
        QObject::connect(pump, &QTimer::timeout, RunHandedOver);
        pump->start(5);
    }
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        {
            std::lock_guard guard(GuiHandOver().lock);
            GuiHandOver().pumping = false;
        }
        RunHandedOver();  // a worker waiting for an answer gets it
    });
    std::lock_guard guard(h.lock);
    h.wake = wake;
    h.pumping = true;
}

// Queues `f` for the GUI thread and returns at once.
void PostToGui(std::function<void()> f) {
    if (OnGuiThread()) {
        QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
        return;
    }
    std::lock_guard guard(GuiHandOver().lock);
    if (GuiHandOver().pumping) QueueHandOver(std::move(f));
}

// Runs `f` on the GUI thread and waits for it; a default result when the GUI
// no longer runs. The GUI thread must never wait for a worker that is in here.
template <typename F>
auto RunOnGui(F&& f) -> decltype(f()) {
    using R = decltype(f());
    if (OnGuiThread()) return f();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::conditional_t<std::is_void_v<R>, int, R> result{};
    {
        std::lock_guard guard(GuiHandOver().lock);
        if (!GuiHandOver().pumping) {
            if constexpr (std::is_void_v<R>) return;
            else return result;
        }
        QueueHandOver([&, done] {
            if constexpr (std::is_void_v<R>) f();
            else result = f();
            done->set_value();
        });
    }
    finished.wait();
    if constexpr (!std::is_void_v<R>) return result;
}

QFont MakeUiFont(int pixelHeight, int weight = 0, bool italic = false) {
    QFont f(QStringLiteral("NanumGothic"));
    f.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    if (weight >= 600) f.setBold(true);
    f.setItalic(italic);
    return f;
}

// ---------------------------------------------------------------- surface

struct Surface {
    std::mutex lock;
    QImage image;
    std::unique_ptr<QPainter> painter;  // kept open between calls; ended on resize

    QPainter* Painter() {
        if (image.isNull()) return nullptr;
        if (!painter) {
            painter = std::make_unique<QPainter>(&image);
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setRenderHint(QPainter::TextAntialiasing, false);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        }
        return painter.get();
    }
    void Resize(int w, int h) {
        painter.reset();
        QImage next(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
        next.fill(kWindowColour);
        if (!image.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, image);
        }
        image = std::move(next);
    }
    void Release() {
        painter.reset();
        image = QImage();
    }
};

struct QtBitmap : BitmapData {
    QImage image;
};

// The common map picture - 24 bits a pixel, uncompressed, as the map maker
// writes it - decoded straight into the window's pixel format. Qt's reader
// takes each pixel on its own and is several times slower on a large scan.
// Null for any other kind (or a picture whose rows do not fit the data),
// which goes to Qt's reader.
QImage DecodePlain24BitBmp(std::span<const std::uint8_t> bmp, std::uint64_t maxPixels) {
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
    const std::uint32_t offset = u32(10), infoSize = u32(14);
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto storedHeight = static_cast<std::int32_t>(u32(22));
    if (infoSize < 40 || u16(26) != 1 || u16(28) != 24 || u32(30) != 0) return {};
    if (width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN) return {};
    const bool topDown = storedHeight < 0;
    const std::int32_t height = topDown ? -storedHeight : storedHeight;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels) return {};
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
    if (offset < 14 + infoSize || offset > bmp.size() || (bmp.size() - offset) / stride < static_cast<std::uint64_t>(height))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    std::uint8_t* const bits = image.bits();
    const qsizetype lineBytes = image.bytesPerLine();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = bmp.data() + offset + stride * static_cast<std::uint64_t>(topDown ? y : height - 1 - y);
        auto* dst = reinterpret_cast<std::uint32_t*>(bits + lineBytes * y);
        for (std::int32_t x = 0; x < width; ++x, src += 3)
            dst[x] = 0xFF000000u | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
    }
    return image;
}

// The pixel value QPainter writes for an opaque colour on an RGB32 image.
QRgb PixelOf(ColorRef c) { return 0xFF000000u | std::uint32_t{RedOf(c)} << 16 | std::uint32_t{GreenOf(c)} << 8 | BlueOf(c); }

// The pixels of a surface for one drawing call, taken once: every access
// through QImage checks for sharing again.
struct Pixels {
    uchar* bits;
    qsizetype lineBytes;
    int width, height;  // px

    explicit Pixels(QImage& image)
        : bits(image.bits()), lineBytes(image.bytesPerLine()), width(image.width()), height(image.height()) {}
    QRgb* Row(std::int64_t y) const { return reinterpret_cast<QRgb*>(bits + lineBytes * y); }
};

// Fills left .. right-1, top .. bottom-1 (clipped to the image) with one
// colour: what QPainter::fillRect writes for an opaque colour without a
// transform or clip, without its per-call setup.
void FillSolid(const Pixels& image, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
               QRgb colour) {
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, image.width);
    bottom = std::min<std::int64_t>(bottom, image.height);
    if (left >= right || top >= bottom) return;
    for (std::int64_t y = top; y < bottom; ++y) {
        QRgb* row = image.Row(y);
        std::fill(row + left, row + right, colour);
    }
}

// One line without its end point, one pixel wide: the classic stepping, so a
// segment ends one pixel before its end point and a zero-length one draws
// nothing. Only the part on the surface is walked.
void ThinLine(const Pixels& image, Point a, Point b, QRgb colour) {
    ForEachThinLinePixel(a, b, image.width, image.height, [&](int x, int y) { image.Row(y)[x] = colour; });
}

// A font as the surfaces draw with it, with the figures that place its
// glyphs in the text cell.
struct DrawFont {
    QFont font;
    int ascent = 0;  // px
    int height = 0;  // px
};
const DrawFont& DrawFontFor(const Font& font) {
    static std::mutex lock;
    static std::map<std::tuple<int, int, bool>, DrawFont> cache;  // entries never move or go
    std::lock_guard guard(lock);
    const auto key = std::make_tuple(font.pixelHeight, font.weight, font.italic);
    auto it = cache.find(key);
    if (it == cache.end()) {
        DrawFont f;
        f.font = MakeUiFont(font.pixelHeight, font.weight, font.italic);
        const QFontMetrics fm(f.font);
        f.ascent = fm.ascent();
        f.height = fm.height();
        it = cache.emplace(key, std::move(f)).first;
    }
    return it->second;
}
int CellHeight(const Font& font) { return font.pixelHeight + 2; }
// Where the baseline lies below the cell's top: the glyphs sit in the cell
// as in a 14 px line of the 12 px font.
int BaselineOffset(const Font& font, const DrawFont& f) {
    const int cell = CellHeight(font);
    return std::min(f.ascent, cell - 1) + (cell - f.height > 0 ? (cell - f.height) / 2 : 0);
}

// The pixels a text sets, as runs relative to its cell's top-left. Glyphs
// without antialiasing land on whole pixels in the text colour, so a text
// is shaped and rasterised once and then stamped wherever it is drawn.
struct PixelRun {
    int dy = 0, dx = 0, length = 0;  // px
};
struct TextGlyphs {
    bool stamp = false;  // false: the picture was not two-coloured; drawn by QPainter each time
    std::vector<PixelRun> runs;
};
struct TextEntry {
    int advance = 0;                            // px, the cell width
    std::shared_ptr<const TextGlyphs> glyphs;   // made when first drawn
};

std::shared_ptr<const TextGlyphs> RasteriseText(const QString& text, const Font& font, const DrawFont& f, int advance) {
    auto glyphs = std::make_shared<TextGlyphs>();
    const int pad = std::max(8, font.pixelHeight);  // room for glyphs reaching out of the cell
    if (advance > 4096) return glyphs;
    QImage scratch(advance + 2 * pad, CellHeight(font) + 2 * pad, QImage::Format_RGB32);
    if (scratch.isNull()) return glyphs;
    const QRgb ground = 0xFF000000u, ink = 0xFFFFFFFFu;
    scratch.fill(ground);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setFont(f.font);
        p.setPen(QColor(255, 255, 255));
        p.drawText(pad, pad + BaselineOffset(font, f), text);
    }
    const int w = scratch.width(), h = scratch.height();
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < w;) {
            if (row[x] == ground) {
                ++x;
                continue;
            }
            // Anything but the ink (a blended or coloured glyph), or ink at
            // the edge (a glyph that may reach further), is drawn as it was.
            if (row[x] != ink || x == 0 || y == 0 || y == h - 1) return std::make_shared<TextGlyphs>();
            const int from = x;
            while (x < w && row[x] == ink) ++x;
            if (x == w || row[x] != ground) return std::make_shared<TextGlyphs>();
            glyphs->runs.push_back({y - pad, from - pad, x - from});
        }
    }
    glyphs->stamp = true;
    return glyphs;
}

// Texts by font and content, the least recently used dropped first: the
// labels of a map are drawn again at every paint.
class TextCache {
public:
    // The cell width, and with `withGlyphs` the glyphs.
    TextEntry Find(std::u16string_view text, const Font& font, bool withGlyphs) {
        std::lock_guard guard(lock_);
        Key key{font.pixelHeight, font.weight, font.italic, std::u16string(text)};
        auto it = index_.find(key);
        if (it != index_.end()) {
            order_.splice(order_.begin(), order_, it->second);
        } else {
            const DrawFont& f = DrawFontFor(font);
            TextEntry entry;
            entry.advance = QFontMetrics(f.font).horizontalAdvance(ToQString(text));
            order_.emplace_front(std::move(key), std::move(entry));
            it = index_.emplace(order_.front().first, order_.begin()).first;
            if (order_.size() > kCapacity) {
                index_.erase(order_.back().first);
                order_.pop_back();
            }
        }
        TextEntry& entry = it->second->second;
        if (withGlyphs && !entry.glyphs)
            entry.glyphs = RasteriseText(ToQString(text), font, DrawFontFor(font), entry.advance);
        return entry;
    }

private:
    static constexpr std::size_t kCapacity = 4096;
    struct Key {
        int pixelHeight, weight;
        bool italic;
        std::u16string text;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::u16string>{}(k.text) ^ (static_cast<std::size_t>(k.pixelHeight) * 0x9E3779B97F4A7C15u) ^
                   (static_cast<std::size_t>(k.weight) << 20) ^ (k.italic ? 0x5555u : 0u);
        }
    };
    std::mutex lock_;
    std::list<std::pair<Key, TextEntry>> order_;  // most recent first
    std::unordered_map<Key, std::list<std::pair<Key, TextEntry>>::iterator, KeyHash> index_;
};
TextCache& Texts() {
    static TextCache cache;
    return cache;
}

// The pixels of an ellipse of one size and pen, as runs relative to its
// top-left: the fill and the outline drawn over it. QPainter places an
// ellipse the same wherever whole-pixel bounds put it, so the small ones the
// map draws over and over (named points, markers) are rasterised once. Only
// ellipses wholly inside the surface are stamped; clipped ones go to QPainter.
struct EllipseRuns {
    std::vector<PixelRun> fill, outline;
};
constexpr int kMaxStampedEllipse = 64;  // px, either side

void SetPenAndBrush(QPainter& p, const DrawState& s) {
    if (s.pen.style == PenStyle::Null) {
        p.setPen(Qt::NoPen);
    } else {
        p.setPen(QPen(ToQColor(s.pen.color), s.pen.width <= 1 ? 0 : s.pen.width));
    }
    if (s.brush.hollow) {
        p.setBrush(Qt::NoBrush);
    } else {
        p.setBrush(ToQColor(s.brush.color));
    }
}

// Draws `draw` on a black scratch picture of `width` x `height` and splits
// what it left into runs of `outline` and `fill` (relative to `origin`).
// False when any pixel is of another colour or ink reaches the edge, where
// it may have been cut off.
template <typename DrawOn>
bool ScratchRuns(int width, int height, Point origin, DrawOn&& draw, QRgb outline, std::vector<PixelRun>& outlineRuns,
                 QRgb fill, std::vector<PixelRun>& fillRuns) {
    QImage scratch(width, height, QImage::Format_RGB32);
    if (scratch.isNull()) return false;
    const QRgb ground = 0xFF000000u;
    scratch.fill(ground);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing, false);
        draw(p);
    }
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < width;) {
            const QRgb c = row[x];
            if (c == ground) {
                ++x;
                continue;
            }
            if ((c != outline && c != fill) || x == 0 || y == 0 || y == height - 1) return false;
            const int from = x;
            while (x < width && row[x] == c) ++x;
            if (x == width) return false;
            (c == outline ? outlineRuns : fillRuns).push_back({y - origin.y, from - origin.x, x - from});
        }
    }
    return true;
}

std::shared_ptr<const EllipseRuns> RasteriseEllipse(int w, int h, const DrawState& s, int pad) {
    DrawState marked = s;
    marked.pen.color = Rgb(255, 0, 0);
    marked.brush.color = Rgb(0, 0, 255);
    auto runs = std::make_shared<EllipseRuns>();
    const bool ok = ScratchRuns(
        w + 2 * pad, h + 2 * pad, {pad, pad},
        [&](QPainter& p) {
            SetPenAndBrush(p, marked);
            p.drawEllipse(QRect(pad, pad, w - 1, h - 1));
        },
        PixelOf(marked.pen.color), runs->outline, PixelOf(marked.brush.color), runs->fill);
    return ok ? runs : nullptr;
}

class EllipseCache {
public:
    std::shared_ptr<const EllipseRuns> Find(int w, int h, const DrawState& s, int pad) {
        const bool noPen = s.pen.style == PenStyle::Null;
        const Key key{w, h, noPen ? 0 : std::max(s.pen.width, 1), noPen, s.brush.hollow};
        std::lock_guard guard(lock_);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        if (cache_.size() >= kCapacity) return nullptr;
        std::shared_ptr<const EllipseRuns> runs = RasteriseEllipse(w, h, s, pad);
        cache_.emplace(key, runs);  // a size that cannot be stamped is remembered too
        return runs;
    }

private:
    static constexpr std::size_t kCapacity = 2048;
    using Key = std::tuple<int, int, int, bool, bool>;  // width, height, pen width, no pen, hollow
    std::mutex lock_;
    std::map<Key, std::shared_ptr<const EllipseRuns>> cache_;
};

// The stamp for an ellipse wholly inside the surface, or null.
std::shared_ptr<const EllipseRuns> EllipseStamp(const Rect& r, const DrawState& s, int surfaceWidth, int surfaceHeight) {
    static EllipseCache cache;
    const std::int64_t w = std::int64_t{r.right} - r.left, h = std::int64_t{r.bottom} - r.top;
    if (w > kMaxStampedEllipse || h > kMaxStampedEllipse) return nullptr;
    const int pad = (s.pen.style == PenStyle::Null ? 0 : std::max(s.pen.width, 1)) + 2;
    if (r.left - pad < 0 || r.top - pad < 0 || std::int64_t{r.right} + pad > surfaceWidth ||
        std::int64_t{r.bottom} + pad > surfaceHeight) {
        return nullptr;
    }
    return cache.Find(static_cast<int>(w), static_cast<int>(h), s, pad);
}

// Lines wider than a pixel go through QPainter's stroker, which places a
// segment the same wherever whole-pixel ends put it; the short ones a trail
// is made of are rasterised once per offset and width. Only lines wholly
// inside the surface are stamped.
constexpr int kMaxStampedLine = 48;            // px, along either axis
constexpr std::size_t kMaxStampedLines = 8192;  // offsets and widths kept; a few MB at most

QPen WideLinePen(ColorRef colour, int width) { return QPen(ToQColor(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin); }

// The stamps one run of lines has looked up, by offset: a trail's segments
// repeat a few offsets over and over.
struct WideLineMemo {
    struct Entry {
        int dx = 0, dy = 0, width = 0;
        const std::vector<PixelRun>* runs = nullptr;
        bool used = false;
    };
    Entry entries[64];
};

// The stamp of a line, or null; a stamp lives as long as the program.
const std::vector<PixelRun>* WideLineStamp(Point from, Point to, int width, int surfaceWidth, int surfaceHeight,
                                           WideLineMemo* memo = nullptr) {
    const std::int64_t dx = std::int64_t{to.x} - from.x, dy = std::int64_t{to.y} - from.y;
    if (dx > kMaxStampedLine || dx < -kMaxStampedLine || dy > kMaxStampedLine || dy < -kMaxStampedLine || width > 16)
        return nullptr;
    const int pad = width + 2;
    if (std::min(from.x, to.x) - pad < 0 || std::min(from.y, to.y) - pad < 0 ||
        std::max<std::int64_t>(from.x, to.x) + pad >= surfaceWidth || std::max<std::int64_t>(from.y, to.y) + pad >= surfaceHeight) {
        return nullptr;
    }
    WideLineMemo::Entry* remembered = nullptr;
    if (memo) {
        remembered = &memo->entries[static_cast<std::size_t>((dx * 8 + dy) & 63)];
        if (remembered->used && remembered->dx == dx && remembered->dy == dy && remembered->width == width)
            return remembered->runs;
    }
    auto remember = [&](const std::vector<PixelRun>* runs) {
        if (remembered) *remembered = {static_cast<int>(dx), static_cast<int>(dy), width, runs, true};
        return runs;
    };
    using Key = std::tuple<int, int, int>;  // dx, dy, width
    static std::mutex lock;
    static std::map<Key, std::shared_ptr<const std::vector<PixelRun>>> cache;  // entries never go
    const Key key{static_cast<int>(dx), static_cast<int>(dy), width};
    std::lock_guard guard(lock);
    auto it = cache.find(key);
    if (it != cache.end()) return remember(it->second.get());
    if (cache.size() >= kMaxStampedLines) return remember(nullptr);
    const int ddx = static_cast<int>(dx), ddy = static_cast<int>(dy);
    const Point origin{pad + std::max(0, -ddx), pad + std::max(0, -ddy)};
    auto runs = std::make_shared<std::vector<PixelRun>>();
    std::vector<PixelRun> unused;
    const bool ok = ScratchRuns(
        std::abs(ddx) + 2 * pad + 1, std::abs(ddy) + 2 * pad + 1, origin,
        [&](QPainter& p) {
            p.setPen(WideLinePen(Rgb(255, 255, 255), width));
            p.drawLine(origin.x, origin.y, origin.x + ddx, origin.y + ddy);
        },
        0xFFFFFFFFu, *runs, 0xFFFFFFFFu, unused);
    std::shared_ptr<const std::vector<PixelRun>> result = ok ? std::move(runs) : nullptr;
    cache.emplace(key, result);
    return remember(result.get());
}

class QtCanvas : public Canvas {
public:
    explicit QtCanvas(Surface& surface, std::function<void()> changed) : surface_(surface), changed_(std::move(changed)) {}

    void Line(Point from, Point to, const DrawState& s) override {
        if (s.pen.style == PenStyle::Null) return;
        {
            std::lock_guard guard(surface_.lock);
            if (surface_.image.isNull()) return;
            if (!LineLocked(Pixels(surface_.image), from, to, s)) return;
        }
        changed_();
    }
    // The whole run under one lock, with the pixels taken once.
    void LinesAndFills(std::span<const LineOrFill> calls, const DrawState& s, const Brush& brush) override {
        {
            std::lock_guard guard(surface_.lock);
            if (surface_.image.isNull()) return;
            const Pixels image(surface_.image);
            const bool fills = brush && !brush.hollow;
            const bool thin = s.pen.style != PenStyle::Null && s.pen.width <= 1;
            const QRgb fill = PixelOf(brush.color), ink = PixelOf(s.pen.color);
            const QRgb fill4[4] = {fill, fill, fill, fill};
            WideLineMemo memo;
            for (const LineOrFill& c : calls) {
                const Rect& r = c.r;
                if (c.fill) {
                    if (!fills || r.right <= r.left || r.bottom <= r.top) continue;
                    if (r.right - r.left == 4 && r.left >= 0 && r.top >= 0 && r.right <= image.width &&
                        r.bottom <= image.height) {
                        // The 4 px squares of a track, wholly on the surface: one store a row.
                        for (int y = r.top; y < r.bottom; ++y) std::copy(fill4, fill4 + 4, image.Row(y) + r.left);
                    } else {
                        FillSolid(image, r.left, r.top, r.right, r.bottom, fill);
                    }
                } else if (!thin) {
                    if (s.pen.style != PenStyle::Null) LineLocked(image, {r.left, r.top}, {r.right, r.bottom}, s, &memo);
                } else if (const std::int64_t dx = std::int64_t{r.right} - r.left, dy = std::int64_t{r.bottom} - r.top;
                           dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
                    // One step, as most segments of a track take: its first pixel.
                    if ((dx != 0 || dy != 0) && r.left >= 0 && r.top >= 0 && r.left < image.width && r.top < image.height)
                        image.Row(r.top)[r.left] = ink;
                } else {
                    ThinLine(image, {r.left, r.top}, {r.right, r.bottom}, ink);
                }
            }
        }
        changed_();
    }
    void Ellipse(const Rect& r, const DrawState& s) override {
        if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
        {
            std::lock_guard guard(surface_.lock);
            if (surface_.image.isNull()) return;
            const Pixels image(surface_.image);
            if (std::shared_ptr<const EllipseRuns> runs = EllipseStamp(r, s, image.width, image.height)) {
                if (!s.brush.hollow) StampRuns(image, {r.left, r.top}, runs->fill, PixelOf(s.brush.color));
                if (s.pen.style != PenStyle::Null) StampRuns(image, {r.left, r.top}, runs->outline, PixelOf(s.pen.color));
            } else if (QPainter* p = surface_.Painter()) {
                SetPenAndBrush(*p, s);
                p->drawEllipse(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
            }
        }
        changed_();
    }
    void Rectangle(const Rect& r, const DrawState& s) override {
        if (r.right <= r.left || r.bottom <= r.top) return;
        DrawPixels([&](const Pixels& image) {
            const std::int64_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
            if (s.pen.style == PenStyle::Null) {
                if (!s.brush.hollow) FillSolid(image, left, top, right, bottom, PixelOf(s.brush.color));
                return;
            }
            // The outline lies inside the bounds, as wide as the pen but no
            // wider than the rectangle.
            const std::int64_t pw = std::min<std::int64_t>({s.pen.width, right - left, bottom - top});
            if (!s.brush.hollow && left + pw < right - pw && top + pw < bottom - pw)
                FillSolid(image, left + pw, top + pw, right - pw, bottom - pw, PixelOf(s.brush.color));
            const QRgb pc = PixelOf(s.pen.color);
            FillSolid(image, left, top, right, top + pw, pc);
            FillSolid(image, left, bottom - pw, right, bottom, pc);
            FillSolid(image, left, top, left + pw, bottom, pc);
            FillSolid(image, right - pw, top, right, bottom, pc);
        });
    }
    void Polygon(std::span<const Point> points, const DrawState& s) override {
        Draw([&](QPainter& p) {
            QPolygon polygon;
            polygon.reserve(static_cast<qsizetype>(points.size()));
            for (const Point& pt : points) polygon << QPoint(pt.x, pt.y);
            SetPenAndBrush(p, s);
            p.drawPolygon(polygon);
        });
    }
    void FillRect(const Rect& r, const Brush& b) override {
        if (r.right <= r.left || r.bottom <= r.top || b.hollow) return;
        DrawPixels([&](const Pixels& image) { FillSolid(image, r.left, r.top, r.right, r.bottom, PixelOf(b.color)); });
    }
    void Text(Point at, std::u16string_view text, const DrawState& s) override {
        if (text.empty()) return;
        const TextEntry entry = Texts().Find(text, s.font, true);
        const int cell = CellHeight(s.font);
        if (entry.glyphs && entry.glyphs->stamp) {
            DrawPixels([&](const Pixels& image) {
                if (s.bkMode == BkMode::Opaque) {
                    FillSolid(image, at.x, at.y, std::int64_t{at.x} + entry.advance, std::int64_t{at.y} + cell,
                              PixelOf(s.bkColor));
                }
                StampRuns(image, at, entry.glyphs->runs, PixelOf(s.textColor));
            });
            return;
        }
        const QString q = ToQString(text);
        const DrawFont& f = DrawFontFor(s.font);
        Draw([&](QPainter& p) {
            p.setFont(f.font);
            if (s.bkMode == BkMode::Opaque) {
                p.fillRect(QRect(at.x, at.y, entry.advance, cell), ToQColor(s.bkColor));
            }
            p.setPen(ToQColor(s.textColor));
            p.drawText(at.x, at.y + BaselineOffset(s.font, f), q);
        });
    }
    Size TextExtent(std::u16string_view text, const Font& font) override {
        if (text.empty()) return {0, CellHeight(font)};
        return {Texts().Find(text, font, false).advance, CellHeight(font)};
    }
    void StretchBlt(const Rect& dst, const Bitmap& bitmap, const Rect& src) override {
        const auto* qb = dynamic_cast<const QtBitmap*>(bitmap.get());
        if (!qb || dst.Width() <= 0 || dst.Height() <= 0 || src.Width() <= 0 || src.Height() <= 0) return;
        Draw([&](QPainter& p) {
            p.drawImage(QRect(dst.left, dst.top, dst.Width(), dst.Height()), qb->image,
                        QRect(src.left, src.top, src.Width(), src.Height()));
        });
    }

private:
    // Draws one line under the surface lock; false when it draws nothing.
    bool LineLocked(const Pixels& image, Point from, Point to, const DrawState& s, WideLineMemo* memo = nullptr) {
        if (s.pen.width <= 1) {
            ThinLine(image, from, to, PixelOf(s.pen.color));
        } else if (from == to) {
            return false;
        } else if (const std::vector<PixelRun>* runs = WideLineStamp(from, to, s.pen.width, image.width, image.height, memo)) {
            StampRuns(image, from, *runs, PixelOf(s.pen.color));
        } else if (QPainter* p = surface_.Painter()) {
            p->setPen(WideLinePen(s.pen.color, s.pen.width));
            p->drawLine(from.x, from.y, to.x, to.y);
        }
        return true;
    }
    static void StampRuns(const Pixels& image, Point at, const std::vector<PixelRun>& runs, QRgb colour) {
        const std::int64_t w = image.width, h = image.height;
        for (const PixelRun& run : runs) {
            const std::int64_t y = std::int64_t{at.y} + run.dy;
            if (y < 0 || y >= h) continue;
            const std::int64_t from = std::max<std::int64_t>(std::int64_t{at.x} + run.dx, 0);
            const std::int64_t to = std::min<std::int64_t>(std::int64_t{at.x} + run.dx + run.length, w);
            if (from >= to) continue;
            QRgb* row = image.Row(y);
            std::fill(row + from, row + to, colour);
        }
    }
    template <typename F>
    void Draw(F&& f) {
        {
            std::lock_guard guard(surface_.lock);
            QPainter* p = surface_.Painter();
            if (!p) return;
            f(*p);
        }
        changed_();
    }
    // Draws straight into the pixels. The surface's painter may be open on
    // the same image; it keeps no pixels of its own, so both see one picture.
    template <typename F>
    void DrawPixels(F&& f) {
        {
            std::lock_guard guard(surface_.lock);
            if (surface_.image.isNull()) return;
            f(Pixels(surface_.image));
        }
        changed_();
    }

    Surface& surface_;
    std::function<void()> changed_;
};

// ----------------------------------------------------------------- windows

struct QtWindow;

class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(QtWindow* window, QWidget* parent) : QWidget(parent), window_(window) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override { Stylus(MessageKind::StylusDown, e); }
    void mouseMoveEvent(QMouseEvent* e) override { Stylus(MessageKind::StylusMove, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Stylus(MessageKind::StylusUp, e); }
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Stylus(MessageKind kind, QMouseEvent* e);
    QtWindow* window_;
};

struct ControlEntry {
    ControlKind kind;
    QPointer<QWidget> widget;
};

struct QtWindow : Window {
    WindowProc proc;
    DialogProc dialogProc;
    Surface surface;
    std::unique_ptr<QtCanvas> canvas;
    DeviceContext paintDc;
    std::mutex dcLock;
    std::vector<std::unique_ptr<DeviceContext>> dcs;
    std::atomic<bool> paintPending{false};
    std::atomic<bool> erasePending{false};
    std::atomic<bool> showPending{false};
    std::atomic<bool> destroyed{false};
    bool onScreen = false;  // a window or dialog; memory surfaces are never shown
    QPointer<SurfaceWidget> surfaceWidget;
    std::map<int, QTimer*> timers;
    // dialogs
    QPointer<QWidget> panel;
    QPointer<QWidget> blocker;
    QPointer<QWidget> titleStrip;
    QEventLoop* loop = nullptr;
    bool ended = false;
    int result = -1;
    bool fullScreen = false;
    std::map<int, ControlEntry> controls;
    const DialogTemplate* dialogTemplate = nullptr;

    QtWindow() {
        canvas = std::make_unique<QtCanvas>(surface, [this] { RequestShow(); });
        paintDc.canvas = canvas.get();
        paintDc.window = this;
    }
    void RequestShow() {
        // Every drawing call lands here: a plain read keeps the usual case,
        // a show already asked for, free of a locked exchange.
        if (!onScreen || showPending.load() || showPending.exchange(true)) return;
        PostToGui([this] {
            showPending = false;
            if (surfaceWidget) surfaceWidget->update();
        });
    }
    std::intptr_t Deliver(const Message& m) {
        if (destroyed) return 0;
        if (isDialog) return dialogProc ? (dialogProc(this, m) ? 1 : 0) : 0;
        return proc ? proc(this, m) : DefWindowProc(this, m);
    }
};

class MainFrame : public QWidget {
public:
    explicit MainFrame(QtWindow* window) : window_(window) {
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    void LayOut() {
        const int w = width();
        const int clientH = std::max(1, height() - kSoftKeyBarHeight);
        if (window_->surfaceWidget) window_->surfaceWidget->setGeometry(0, 0, w, clientH);
        if (softKeys) softKeys->setGeometry(0, clientH, w, kSoftKeyBarHeight);
        if (commandBar) commandBar->setGeometry(0, 0, w, kCommandBarHeight);
        for (QWidget* overlay : overlays) {
            if (overlay) overlay->setGeometry(0, 0, w, height());
        }
    }
    QPointer<QWidget> softKeys;
    QPointer<QWidget> commandBar;
    std::vector<QPointer<QWidget>> overlays;  // full-screen dialogs and blockers

protected:
    void resizeEvent(QResizeEvent*) override { LayOut(); }
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QtWindow* window_;
};

// ----------------------------------------------------------------- backend

class QtBackend : public Backend {
public:
    WindowHandle CreateMainWindow(const WindowSpec& shape) override {
        return RunOnGui([&]() -> WindowHandle {
            auto owned = std::make_unique<QtWindow>();
            QtWindow* w = owned.get();
            w->proc = shape.proc;
            w->onScreen = true;
            windows_.push_back(std::move(owned));
            frame_ = new MainFrame(w);
            frame_->setWindowTitle(ToQString(shape.title));
            frame_->setWindowIcon(ProgramIcon());
            w->surfaceWidget = new SurfaceWidget(w, frame_);
            {
                std::lock_guard guard(w->surface.lock);
                w->surface.Resize(shape.clientWidth, shape.clientHeight);
            }
            frame_->resize(shape.clientWidth, shape.clientHeight + kSoftKeyBarHeight);
            frame_->LayOut();
            main_ = w;
            w->Deliver(SimpleMessage(MessageKind::Create));
            if (w->destroyed) return nullptr;
            frame_->show();
            w->surfaceWidget->setFocus();
            InvalidateRect(w, true);
            return w;
        });
    }
    int RunMessageLoop() override { return qApp->exec(); }
    void PostQuitMessage(int exitCode) override {
        PostToGui([exitCode] { qApp->exit(exitCode); });
    }
    void DestroyWindow(WindowHandle window) override {
        RunOnGui([&] {
            auto* w = static_cast<QtWindow*>(window);
            if (w->destroyed) return;
            if (w->isDialog) {
                EndDialog(w, 0);
                return;
            }
            w->Deliver(SimpleMessage(MessageKind::Destroy));
            w->destroyed = true;
            for (auto& [id, timer] : w->timers) timer->deleteLater();
            w->timers.clear();
            if (w == main_) {
                main_ = nullptr;
                if (tray_) tray_->hide();
                if (frame_) {
                    frame_->hide();
                    frame_->deleteLater();
                }
            }
        });
    }
    std::intptr_t SendMessage(WindowHandle window, const Message& message) override {
        return RunOnGui([&] { return static_cast<QtWindow*>(window)->Deliver(message); });
    }
    void PostMessage(WindowHandle window, const Message& message) override {
        auto* w = static_cast<QtWindow*>(window);
        PostToGui([w, message] { w->Deliver(message); });
    }
    Rect GetClientRect(WindowHandle window) override {
        auto* w = static_cast<QtWindow*>(window);
        std::lock_guard guard(w->surface.lock);
        return {0, 0, w->surface.image.width(), w->surface.image.height()};
    }
    void SetClientSize(WindowHandle window, int width, int height) override {
        RunOnGui([&] {
            auto* w = static_cast<QtWindow*>(window);
            if (w == main_ && frame_) {
                frame_->resize(width, height + kSoftKeyBarHeight);
                frame_->LayOut();
            }
            std::lock_guard guard(w->surface.lock);
            if (w->surface.image.width() != width || w->surface.image.height() != height) w->surface.Resize(width, height);
        });
    }
    void InvalidateRect(WindowHandle window, bool erase) override {
        auto* w = static_cast<QtWindow*>(window);
        if (erase) w->erasePending = true;
        if (w->paintPending.exchange(true)) return;
        PostToGui([w] {
            w->paintPending = false;
            if (!w->destroyed) w->Deliver(SimpleMessage(MessageKind::Paint));
        });
    }
    void SetForegroundWindow(WindowHandle) override {
        RunOnGui([&] {
            if (!frame_) return;
            frame_->showNormal();
            frame_->raise();
            frame_->activateWindow();
        });
    }
    WindowHandle MainWindow() override { return main_.load(); }

    DeviceContext* BeginPaint(WindowHandle window, PaintStruct& paint) override {
        auto* w = static_cast<QtWindow*>(window);
        paint.erased = w->erasePending.exchange(false);
        if (paint.erased) {
            std::lock_guard guard(w->surface.lock);
            if (QPainter* p = w->surface.Painter()) p->fillRect(w->surface.image.rect(), kWindowColour);
        }
        w->paintDc.state = DefaultDrawState();
        return &w->paintDc;
    }
    void EndPaint(WindowHandle window, DeviceContext*) override { static_cast<QtWindow*>(window)->RequestShow(); }
    DeviceContext* GetDC(WindowHandle window) override {
        auto* w = static_cast<QtWindow*>(window);
        auto dc = std::make_unique<DeviceContext>();
        dc->state = DefaultDrawState();
        dc->canvas = w->canvas.get();
        dc->window = w;
        std::lock_guard guard(w->dcLock);
        w->dcs.push_back(std::move(dc));
        return w->dcs.back().get();
    }
    void ReleaseDC(WindowHandle window, DeviceContext* dc) override {
        auto* w = static_cast<QtWindow*>(window ? window : dc->window);
        w->RequestShow();
        std::lock_guard guard(w->dcLock);
        std::erase_if(w->dcs, [dc](const auto& p) { return p.get() == dc; });
    }
    Bitmap DecodeBitmap(std::span<const std::uint8_t> bmp, std::uint64_t maxPixels) override {
        if (QImage plain = DecodePlain24BitBmp(bmp, maxPixels); !plain.isNull()) {
            auto result = std::make_shared<QtBitmap>();
            result->image = std::move(plain);
            result->width = result->image.width();
            result->height = result->image.height();
            return result;
        }
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        // The BMP reader reports the stored height, which is negative for a
        // picture kept top-down.
        const QSize stored = reader.size();
        const QSize size(std::abs(stored.width()), std::abs(stored.height()));
        if (size.isEmpty()) return nullptr;
        if (static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > maxPixels) return nullptr;
        // Qt's own limit would refuse a large map; the pixel bound above is ours.
        const std::uint64_t megabytes = static_cast<std::uint64_t>(size.width()) * size.height() * 4 / (1024 * 1024) + 16;
        // The limit is the whole process's: two decodes must not undo each other's.
        static std::mutex limitLock;
        QImage image;
        {
            std::lock_guard guard(limitLock);
            const int oldLimit = QImageReader::allocationLimit();
            QImageReader::setAllocationLimit(
                static_cast<int>(std::max<std::uint64_t>(megabytes, static_cast<std::uint64_t>(oldLimit))));
            image = reader.read();
            QImageReader::setAllocationLimit(oldLimit);
        }
        if (image.isNull()) return nullptr;
        auto result = std::make_shared<QtBitmap>();
        result->image = image.convertToFormat(QImage::Format_RGB32);
        result->width = result->image.width();
        result->height = result->image.height();
        return result;
    }

    WindowHandle CreateMemorySurface(int width, int height) override {
        auto owned = std::make_unique<QtWindow>();
        QtWindow* w = owned.get();
        {
            std::lock_guard guard(w->surface.lock);
            w->surface.Resize(width, height);
        }
        std::lock_guard guard(surfacesLock_);
        memorySurfaces_.push_back(std::move(owned));
        return w;
    }
    void DestroyMemorySurface(WindowHandle surface) override {
        std::lock_guard guard(surfacesLock_);
        std::erase_if(memorySurfaces_, [surface](const auto& p) { return p.get() == surface; });
    }
    bool ReadSurfacePixel(WindowHandle surface, int x, int y, ColorRef& color) override {
        auto* w = static_cast<QtWindow*>(surface);
        std::lock_guard guard(w->surface.lock);
        if (x < 0 || y < 0 || x >= w->surface.image.width() || y >= w->surface.image.height()) return false;
        const QRgb rgb = w->surface.image.pixel(x, y);
        color = Rgb(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                    static_cast<std::uint8_t>(qBlue(rgb)));
        return true;
    }

    void SetTimer(WindowHandle window, int timerId, int milliseconds) override {
        RunOnGui([&] {
            auto* w = static_cast<QtWindow*>(window);
            QTimer*& timer = w->timers[timerId];
            if (!timer) {
                timer = new QTimer(qApp);
                QObject::connect(timer, &QTimer::timeout, [w, timerId] {
                    Message m = SimpleMessage(MessageKind::Timer);
                    m.timerId = timerId;
                    w->Deliver(m);
                });
            }
            timer->start(std::max(milliseconds, 1));
        });
    }
    void KillTimer(WindowHandle window, int timerId) override {
        RunOnGui([&] {
            auto* w = static_cast<QtWindow*>(window);
            auto it = w->timers.find(timerId);
            if (it == w->timers.end()) return;
            it->second->stop();
            it->second->deleteLater();
            w->timers.erase(it);
        });
    }

    bool CreateCommandBar(WindowHandle, const CommandBarSpec& shape) override;
    void DestroyCommandBar(WindowHandle) override {
        RunOnGui([&] {
            if (frame_ && frame_->commandBar) frame_->commandBar->deleteLater();
            buttons_.clear();
        });
    }
    void CommandButtonStateChanged(int command, std::uint8_t state) override {
        PostToGui([this, command, state] { ShowButtonState(command, state); });
    }
    bool CreateMenuBar(WindowHandle, const MenuBarSpec& shape) override;
    void NotifyIconAdd(WindowHandle window) override {
        RunOnGui([&] {
            if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
            if (!tray_) {
                tray_ = new QSystemTrayIcon(ProgramIcon(), qApp);
                auto* w = static_cast<QtWindow*>(window);
                QObject::connect(tray_, &QSystemTrayIcon::activated, [w](QSystemTrayIcon::ActivationReason) {
                    w->Deliver(SimpleMessage(MessageKind::NotifyIcon));
                });
            }
            tray_->show();
        });
    }
    void NotifyIconDelete(WindowHandle) override {
        RunOnGui([&] {
            if (tray_) tray_->hide();
        });
    }

    MessageBoxResult MessageBox(WindowHandle, std::u16string_view text, std::u16string_view caption,
                                MessageBoxButtons buttons) override {
        const QString qText = ToQString(text);
        const QString qCaption = ToQString(caption);
        return RunOnGui([&] {
            QMessageBox box(frame_);
            box.setWindowTitle(qCaption);
            box.setText(qText);
            box.setFont(MakeUiFont(12));
            if (buttons == MessageBoxButtons::YesNo) {
                QPushButton* yes = box.addButton(QStringLiteral("예"), QMessageBox::YesRole);
                box.addButton(QStringLiteral("아니요"), QMessageBox::NoRole);
                box.setDefaultButton(yes);
                box.exec();
                return box.clickedButton() == yes ? MessageBoxResult::Yes : MessageBoxResult::No;
            }
            QPushButton* ok = box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
            box.setDefaultButton(ok);
            box.exec();
            return MessageBoxResult::Ok;
        });
    }
    bool GetOpenFileName(WindowHandle, const OpenFileRequest& request, std::string& path) override {
        return RunOnGui([&] {
            QFileDialog dialog(frame_, QString(), QString::fromStdString(StorageRoot()), ToQString(request.filterName));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setDefaultSuffix(ToQString(request.defaultExtension));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
            path = dialog.selectedFiles().front().toStdString();
            return true;
        });
    }
    int DialogBox(int templateId, WindowHandle owner, DialogProc proc) override {
        return RunOnGui([&] { return RunDialog(templateId, owner, std::move(proc)); });
    }
    void EndDialog(WindowHandle dialog, int result) override {
        RunOnGui([&] {
            auto* w = static_cast<QtWindow*>(dialog);
            if (w->ended) return;
            w->ended = true;
            w->result = result;
            if (w->loop) w->loop->quit();
        });
    }
    void SHInitDialog(WindowHandle dialog) override {
        RunOnGui([&] {
            auto* w = static_cast<QtWindow*>(dialog);
            w->fullScreen = true;
            LayOutDialog(w);
        });
    }
    ControlResult Control(WindowHandle dialog, const ControlCall& call) override {
        return RunOnGui([&] { return ControlOnGui(static_cast<QtWindow*>(dialog), call); });
    }

    void PlaySound(const std::string& hostPath) override {
        const QString path = QString::fromStdString(hostPath);
        PostToGui([this, path] { PlayWav(path); });
    }
    void MessageBeep() override {
        PostToGui([this] {
            const QString tone = ToneFile();
            if (tone.isEmpty()) {
                QApplication::beep();
                return;
            }
            PlayWav(tone);
        });
    }
    bool LaunchProgram(const std::string& hostPath) override {
        return RunOnGui([&] {
            if (access(hostPath.c_str(), X_OK) != 0) return false;
            return QProcess::startDetached(QString::fromStdString(hostPath), {});
        });
    }

    // ---- for the scripted mode
    QWidget* Frame() const { return frame_; }
    WindowHandle TopDialog() const { return dialogStack_.empty() ? nullptr : dialogStack_.back(); }
    QWidget* ControlWidget(WindowHandle dialog, int id, ControlKind* kind) {
        auto* w = static_cast<QtWindow*>(dialog);
        if (!w) return nullptr;
        if (id == kIdOk && w->fullScreen && w->titleStrip) {
            // The Done button of the title strip.
            if (kind) *kind = ControlKind::Button;
            return w->titleStrip->findChild<QPushButton*>(QStringLiteral("done"));
        }
        auto it = w->controls.find(id);
        if (it == w->controls.end() || !it->second.widget) return nullptr;
        if (kind) *kind = it->second.kind;
        return it->second.widget;
    }
    void Notify(QtWindow* w, int id, int code) { w->Deliver(CommandMessage(id, code)); }

    static QIcon ProgramIcon();

private:
    int RunDialog(int templateId, WindowHandle owner, DialogProc proc);
    void LayOutDialog(QtWindow* w);
    ControlResult ControlOnGui(QtWindow* w, const ControlCall& call);
    void ShowButtonState(int command, std::uint8_t state);
    void PlayWav(const QString& path) {
#if VORNEKA_HAVE_MULTIMEDIA
        QSoundEffect*& effect = sounds_[path];
        if (!effect) {
            effect = new QSoundEffect(qApp);
            effect->setSource(QUrl::fromLocalFile(path));
        }
        effect->play();
#else
        (void)path;
        QApplication::beep();
#endif
    }
    QString ToneFile();

    std::vector<std::unique_ptr<QtWindow>> windows_;
    std::mutex surfacesLock_;
    std::vector<std::unique_ptr<QtWindow>> memorySurfaces_;
    std::atomic<QtWindow*> main_{nullptr};
    QPointer<MainFrame> frame_;
    QPointer<QSystemTrayIcon> tray_;
    std::map<int, QPointer<QToolButton>> buttons_;
    std::vector<QtWindow*> dialogStack_;
#if VORNEKA_HAVE_MULTIMEDIA
    std::map<QString, QSoundEffect*> sounds_;
#endif
    QString toneFile_;
    bool toneTried_ = false;

    friend class MainFrame;
};

QtBackend* gQt = nullptr;

// ------------------------------------------------------------- surface widget

void SurfaceWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    std::lock_guard guard(window_->surface.lock);
    if (window_->surface.image.isNull()) {
        p.fillRect(rect(), kWindowColour);
        return;
    }
    p.drawImage(0, 0, window_->surface.image);
    if (window_->surface.image.width() < width() || window_->surface.image.height() < height()) {
        p.fillRect(window_->surface.image.width(), 0, width(), height(), kWindowColour);
        p.fillRect(0, window_->surface.image.height(), width(), height(), kWindowColour);
    }
}

void SurfaceWidget::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    bool changed = false;
    {
        std::lock_guard guard(window_->surface.lock);
        if (window_->surface.image.width() != w || window_->surface.image.height() != h) {
            window_->surface.Resize(w, h);
            changed = true;
        }
    }
    if (!changed || window_->destroyed) return;
    Message m = SimpleMessage(MessageKind::Size);
    m.width = w;
    m.height = h;
    window_->Deliver(m);
    gQt->InvalidateRect(window_, true);
}

void SurfaceWidget::Stylus(MessageKind kind, QMouseEvent* e) {
    if (kind != MessageKind::StylusMove && e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    // Positions travel as unsigned 16-bit words, as the stylus messages carry them.
    window_->Deliver(StylusMessage(kind, pos.x() & 0xFFFF, pos.y() & 0xFFFF));
}

void SurfaceWidget::keyPressEvent(QKeyEvent* e) {
    int key = kKeyOther;
    switch (e->key()) {
        case Qt::Key_Left: key = kKeyLeft; break;
        case Qt::Key_Right: key = kKeyRight; break;
        case Qt::Key_Up: key = kKeyUp; break;
        case Qt::Key_Down: key = kKeyDown; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: key = kKeyReturn; break;
        case Qt::Key_Escape: key = kKeyEscape; break;
        default:
            if (e->key() >= Qt::Key_Space && e->key() <= Qt::Key_AsciiTilde) key = e->key();
    }
    Message m = SimpleMessage(MessageKind::KeyDown);
    m.key = key;
    window_->Deliver(m);
}

void MainFrame::closeEvent(QCloseEvent* e) {
    // The title bar's close asks the program to end as its menu does, so a
    // recorded hike gets its exit dialog; the window goes when the program
    // destroys it.
    e->ignore();
    if (window_->destroyed) return;
    if (gQt->TopDialog()) return;
    constexpr int kExitCommand = 40007;
    window_->Deliver(CommandMessage(kExitCommand));
}

void MainFrame::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || window_->destroyed) return;
    Message m = SimpleMessage(MessageKind::Size);
    m.sizeKind = isMinimized() ? SizeKind::Minimized : SizeKind::Restored;
    const Rect client = gQt->GetClientRect(window_);
    m.width = client.right;
    m.height = client.bottom;
    window_->Deliver(m);
}

// ------------------------------------------------------------- command bar

QIcon ButtonIcon(const CommandBarImage& image, std::span<const ColorRef> palette, bool grey) {
    QImage img(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t index = image.pixels[y][x];
            QColor c = index < palette.size() ? ToQColor(palette[index]) : QColor(0, 0, 0);
            if (grey) {
                const int v = 128 + qGray(c.rgb()) / 2;
                c = QColor(v, v, v);
            }
            img.setPixelColor(x, y, c);
        }
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(img), QIcon::Normal);
    return icon;
}

bool QtBackend::CreateCommandBar(WindowHandle, const CommandBarSpec& shape) {
    return RunOnGui([&] {
        if (!frame_) return false;
        auto* bar = new QWidget(frame_);
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, QColor(212, 208, 200));
        bar->setPalette(pal);
        int x = 2;
        for (const CommandButton& b : shape.buttons) {
            if (b.style == CommandButtonStyle::Separator) {
                x += b.separatorWidth;
                continue;
            }
            auto* button = new QToolButton(bar);
            button->setObjectName(QStringLiteral("button%1").arg(b.command));
            button->setGeometry(x, 1, 21, 21);
            button->setAutoRaise(true);
            button->setIconSize(QSize(16, 16));
            button->setCheckable(b.style == CommandButtonStyle::Check);
            button->setFocusPolicy(Qt::NoFocus);
            if (b.image >= 0 && static_cast<std::size_t>(b.image) < shape.images.size()) {
                const CommandBarImage& image = shape.images[static_cast<std::size_t>(b.image)];
                QIcon icon = ButtonIcon(image, shape.palette, false);
                icon.addPixmap(ButtonIcon(image, shape.palette, true).pixmap(16, 16), QIcon::Disabled);
                button->setIcon(icon);
            }
            const int command = b.command;
            QObject::connect(button, &QToolButton::clicked, [this, command] {
                // The bar's own state decides the look; undo Qt's toggle first.
                ShowButtonState(command, GetCommandButtonState(command));
                PressCommandButton(command);
            });
            buttons_[command] = button;
            x += 21;
        }
        frame_->commandBar = bar;
        frame_->LayOut();
        bar->show();
        return true;
    });
}

void QtBackend::ShowButtonState(int command, std::uint8_t state) {
    auto it = buttons_.find(command);
    if (it == buttons_.end() || !it->second) return;
    QToolButton* b = it->second;
    b->setEnabled((state & kButtonEnabled) != 0 && (state & kButtonIndeterminate) == 0);
    if (b->isCheckable()) {
        const QSignalBlocker block(b);
        b->setChecked((state & kButtonChecked) != 0);
    }
}

void AddMenuItems(QMenu* menu, std::span<const MenuItem> items, QtWindow* w) {
    for (const MenuItem& item : items) {
        if (!item.submenu.empty()) {
            QMenu* sub = menu->addMenu(ToQString(item.text));
            sub->setFont(MakeUiFont(12));
            AddMenuItems(sub, item.submenu, w);
        } else if (item.text.empty()) {
            menu->addSeparator();
        } else {
            const int command = item.command;
            menu->addAction(ToQString(item.text), [w, command] { w->Deliver(CommandMessage(command)); });
        }
    }
}

bool QtBackend::CreateMenuBar(WindowHandle window, const MenuBarSpec& shape) {
    return RunOnGui([&] {
        if (!frame_) return false;
        auto* w = static_cast<QtWindow*>(window);
        auto* bar = new QWidget(frame_);
        bar->setObjectName(QStringLiteral("softkeys"));
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, QColor(40, 80, 150));
        bar->setPalette(pal);
        auto* left = new QPushButton(ToQString(shape.leftText), bar);
        left->setObjectName(QStringLiteral("softkey-left"));
        auto* right = new QPushButton(ToQString(shape.rightText), bar);
        right->setObjectName(QStringLiteral("softkey-right"));
        for (QPushButton* b : {left, right}) {
            b->setFont(MakeUiFont(12));
            b->setFlat(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setStyleSheet(QStringLiteral("QPushButton{color:white;border:none;padding:0 6px;}"
                                            "QPushButton:pressed{background:#1c3a6e;}"));
        }
        auto* menu = new QMenu(left);
        menu->setFont(MakeUiFont(12));
        AddMenuItems(menu, shape.leftMenu, w);
        QObject::connect(left, &QPushButton::clicked, [left, menu] {
            menu->popup(left->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
        });
        const int command = shape.rightCommand;
        QObject::connect(right, &QPushButton::clicked, [w, command] { w->Deliver(CommandMessage(command)); });
        auto* layout = new QHBoxLayout(bar);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(left);
        layout->addStretch(1);
        layout->addWidget(right);
        frame_->softKeys = bar;
        frame_->LayOut();
        bar->show();
        return true;
    });
}

QIcon QtBackend::ProgramIcon() {
    // A peak with a red flag on a green disc: the program's icon.
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(46, 139, 87));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    p.setBrush(QColor(245, 245, 245));
    const QPoint peak[] = {{5, 25}, {14, 9}, {19, 17}, {22, 13}, {28, 25}};
    p.drawPolygon(peak, 5);
    p.setPen(QPen(QColor(60, 40, 20), 1.5));
    p.drawLine(14, 9, 14, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 30, 30));
    const QPoint flag[] = {{14, 3}, {20, 5}, {14, 7}};
    p.drawPolygon(flag, 3);
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

QString QtBackend::ToneFile() {
#if VORNEKA_HAVE_MULTIMEDIA
    if (toneTried_) return toneFile_;
    toneTried_ = true;
    // 150 ms of 880 Hz, 16-bit mono at 22050 Hz, as a WAV file.
    constexpr int kRate = 22050;
    constexpr int kSamples = kRate * 150 / 1000;
    QByteArray pcm;
    pcm.reserve(kSamples * 2);
    for (int i = 0; i < kSamples; ++i) {
        const double envelope = std::min(1.0, std::min(i, kSamples - i) / 200.0);
        const auto v = static_cast<qint16>(9000.0 * envelope * std::sin(2.0 * M_PI * 880.0 * i / kRate));
        pcm.append(static_cast<char>(v & 0xFF));
        pcm.append(static_cast<char>((v >> 8) & 0xFF));
    }
    auto le = [](QByteArray& out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    QByteArray wav("RIFF");
    le(wav, 36 + static_cast<quint32>(pcm.size()), 4);
    wav.append("WAVEfmt ");
    le(wav, 16, 4);
    le(wav, 1, 2);
    le(wav, 1, 2);
    le(wav, kRate, 4);
    le(wav, kRate * 2, 4);
    le(wav, 2, 2);
    le(wav, 16, 2);
    wav.append("data");
    le(wav, static_cast<quint32>(pcm.size()), 4);
    wav.append(pcm);
    auto* file = new QTemporaryFile(QDir::tempPath() + QStringLiteral("/vorneka-beep-XXXXXX.wav"), qApp);
    if (file->open() && file->write(wav) == wav.size() && file->flush()) toneFile_ = file->fileName();
    return toneFile_;
#else
    return {};
#endif
}

// ----------------------------------------------------------------- dialogs

// Eats input to the window under a small modal dialog.
class InputBlocker : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

QWidget* MakeControl(const ControlTemplate& c, QWidget* parent, QtWindow* w) {
    const QString text = ToQString(c.text);
    const int id = c.id;
    switch (c.kind) {
        case ControlKind::Static: {
            auto* label = new QLabel(text, parent);
            label->setAlignment((c.style & kStyleCentered) ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(parent);
            // Return in the edit box presses the default button, as in any dialog.
            QObject::connect(edit, &QLineEdit::returnPressed, [w] {
                for (const auto& [control, entry] : w->controls) {
                    if (entry.kind == ControlKind::DefaultButton) {
                        gQt->Notify(w, control, kNotifyClicked);
                        return;
                    }
                }
            });
            return edit;
        }
        case ControlKind::ListBox: {
            auto* list = new QListWidget(parent);
            list->setSelectionMode((c.style & kStyleNoSelection) ? QAbstractItemView::NoSelection
                                                                 : QAbstractItemView::SingleSelection);
            list->setFrameShape((c.style & kStyleBorder) ? QFrame::Box : QFrame::NoFrame);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setVerticalScrollBarPolicy((c.style & kStyleVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            list->setUniformItemSizes(true);
            list->setStyleSheet(QStringLiteral("QListWidget::item{padding:0px;margin:0px;}"));
            if ((c.style & kStyleNotify) != 0 && (c.style & kStyleNoSelection) == 0) {
                QObject::connect(list, &QListWidget::currentRowChanged, [w, id](int) { gQt->Notify(w, id, kNotifySelChange); });
            }
            return list;
        }
        case ControlKind::DropDownList: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(false);
            QObject::connect(combo, &QComboBox::activated, [w, id](int) { gQt->Notify(w, id, kNotifySelChange); });
            return combo;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, parent);
            QObject::connect(box, &QCheckBox::clicked, [w, id] { gQt->Notify(w, id, kNotifyClicked); });
            return box;
        }
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(text, parent);
            button->setDefault(c.kind == ControlKind::DefaultButton);
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, [w, id] { gQt->Notify(w, id, kNotifyClicked); });
            return button;
        }
    }
    return nullptr;
}

int QtBackend::RunDialog(int templateId, WindowHandle, DialogProc proc) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t || !frame_) return -1;
    auto owned = std::make_unique<QtWindow>();
    QtWindow* w = owned.get();
    windows_.push_back(std::move(owned));
    w->isDialog = true;
    w->onScreen = true;
    w->templateId = templateId;
    w->dialogProc = std::move(proc);
    w->dialogTemplate = t;

    auto* panel = new QWidget(frame_);
    panel->setObjectName(QStringLiteral("dialog%1").arg(templateId));
    panel->setAutoFillBackground(true);
    w->panel = panel;
    if (t->modalFrame) {
        auto* blocker = new InputBlocker(frame_);
        w->blocker = blocker;
        frame_->overlays.push_back(blocker);
    }
    auto* body = new SurfaceWidget(w, panel);
    body->setObjectName(QStringLiteral("body"));
    w->surfaceWidget = body;
    const QFont font = MakeUiFont(12);
    panel->setFont(font);
    for (const ControlTemplate& c : t->controls) {
        QWidget* widget = MakeControl(c, body, w);
        if (!widget) continue;
        widget->setFont(font);
        Rect r = DialogUnitsToPixels(c.box, DialogBaseUnits{});
        if (c.kind == ControlKind::DropDownList) r.bottom = r.top + 21;  // closed height; the list drops down
        widget->setGeometry(r.left, r.top, r.Width(), r.Height());
        if (c.id != kStaticId) w->controls[c.id] = {c.kind, widget};
    }
    LayOutDialog(w);
    dialogStack_.push_back(w);

    w->Deliver(SimpleMessage(MessageKind::InitDialog));
    int result = w->result;
    if (!w->ended) {
        LayOutDialog(w);
        if (w->blocker) {
            w->blocker->show();
            w->blocker->raise();
        }
        panel->show();
        panel->raise();
        for (auto& [id, entry] : w->controls) {
            if (entry.kind == ControlKind::DefaultButton && entry.widget && !QApplication::focusWidget()) entry.widget->setFocus();
        }
        InvalidateRect(w, true);
        QEventLoop loop;
        w->loop = &loop;
        if (!w->ended) loop.exec();
        w->loop = nullptr;
        result = w->result;
    }
    w->Deliver(SimpleMessage(MessageKind::Destroy));
    w->destroyed = true;
    std::erase(dialogStack_, w);
    for (auto& [id, timer] : w->timers) timer->deleteLater();
    w->timers.clear();
    std::erase_if(frame_->overlays, [&](const QPointer<QWidget>& p) { return !p || p == w->panel || p == w->blocker; });
    if (w->blocker) w->blocker->deleteLater();
    panel->hide();
    panel->deleteLater();
    {
        std::lock_guard guard(w->surface.lock);
        w->surface.Release();
    }
    if (main_) static_cast<QtWindow*>(main_)->surfaceWidget->setFocus();
    return result;
}

void QtBackend::LayOutDialog(QtWindow* w) {
    if (!frame_ || !w->panel) return;
    const DialogTemplate* t = w->dialogTemplate;
    QWidget* body = w->surfaceWidget;
    QRect bodyRect;
    if (w->fullScreen) {
        // Over the whole main window: a title strip with Done, then a page
        // the size of the main window's client area.
        if (!w->titleStrip) {
            auto* strip = new QWidget(w->panel);
            strip->setAutoFillBackground(true);
            QPalette pal = strip->palette();
            pal.setColor(QPalette::Window, QColor(40, 80, 150));
            strip->setPalette(pal);
            auto* title = new QLabel(t->caption.empty() ? QStringLiteral("VornekaA") : ToQString(t->caption), strip);
            title->setStyleSheet(QStringLiteral("color:white;"));
            title->setFont(MakeUiFont(12, 700));
            auto* done = new QPushButton(QStringLiteral("OK"), strip);
            done->setObjectName(QStringLiteral("done"));
            done->setFocusPolicy(Qt::NoFocus);
            done->setFont(MakeUiFont(12, 700));
            done->setStyleSheet(QStringLiteral("QPushButton{color:white;border:1px solid white;border-radius:9px;padding:0 6px;}"));
            auto* layout = new QHBoxLayout(strip);
            layout->setContentsMargins(6, 2, 4, 2);
            layout->addWidget(title);
            layout->addStretch(1);
            layout->addWidget(done);
            QObject::connect(done, &QPushButton::clicked, [this, w] { Notify(w, kIdOk, kNotifyClicked); });
            w->titleStrip = strip;
            strip->show();
            std::erase_if(frame_->overlays, [&](const QPointer<QWidget>& p) { return p == w->panel; });
            frame_->overlays.push_back(w->panel);
        }
        const QRect all(0, 0, frame_->width(), frame_->height());
        w->panel->setGeometry(all);
        w->titleStrip->setGeometry(0, 0, all.width(), kTitleStripHeight);
        bodyRect = QRect(0, kTitleStripHeight, all.width(), all.height() - kTitleStripHeight);
        QPalette pal = w->panel->palette();
        pal.setColor(QPalette::Window, kWindowColour);
        w->panel->setPalette(pal);
    } else {
        const Rect frameRect = DialogUnitsToPixels(t->box, DialogBaseUnits{});
        const int top = t->caption.empty() ? 0 : kCaptionHeight;
        w->panel->setGeometry(frameRect.left, frameRect.top, frameRect.Width() + 2, frameRect.Height() + top + 2);
        w->panel->setStyleSheet(QStringLiteral("QWidget#dialog%1{border:1px solid black;}").arg(t->id));
        if (!t->caption.empty() && !w->panel->findChild<QLabel*>(QStringLiteral("caption"))) {
            auto* caption = new QLabel(ToQString(t->caption), w->panel);
            caption->setObjectName(QStringLiteral("caption"));
            caption->setFont(MakeUiFont(12, 700));
            caption->setAutoFillBackground(true);
            caption->setStyleSheet(QStringLiteral("background:#285096;color:white;padding-left:4px;"));
            caption->setGeometry(1, 1, frameRect.Width(), kCaptionHeight);
            caption->show();
        }
        bodyRect = QRect(1, top + 1, frameRect.Width(), frameRect.Height());
        if (w->blocker) w->blocker->setGeometry(0, 0, frame_->width(), frame_->height());
    }
    {
        std::lock_guard guard(w->surface.lock);
        w->surface.Resize(bodyRect.width(), bodyRect.height());
    }
    body->setGeometry(bodyRect);
}

Backend::ControlResult QtBackend::ControlOnGui(QtWindow* w, const ControlCall& call) {
    ControlResult r;
    if (call.op == ControlOp::Caret) {
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            const QFontMetrics fm(edit->font());
            const QString text = edit->text();
            int position = 0;
            while (position < text.size() && fm.horizontalAdvance(text.left(position + 1)) <= call.index) ++position;
            edit->setCursorPosition(position);
        }
        return r;
    }
    auto it = w->controls.find(call.id);
    if (it == w->controls.end() || !it->second.widget) return r;
    QWidget* widget = it->second.widget;
    const QString text = ToQString(call.text);
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        const QSignalBlocker block(list);
        const int n = list->count();
        switch (call.op) {
            case ControlOp::ListAdd: list->addItem(text); r.value = n; break;
            case ControlOp::ListInsert: {
                const int at = (call.index < 0 || call.index > n) ? n : call.index;
                list->insertItem(at, text);
                r.value = at;
                break;
            }
            case ControlOp::ListReset: list->clear(); r.value = 0; break;
            case ControlOp::ListCount: r.value = n; break;
            case ControlOp::ListText:
                if (call.index >= 0 && call.index < n) r.text = ToU16(list->item(call.index)->text());
                break;
            case ControlOp::ListGetSel: {
                const auto selected = list->selectedItems();
                r.value = selected.isEmpty() ? -1 : list->row(selected.front());
                break;
            }
            case ControlOp::ListSetSel:
                if (call.index >= 0 && call.index < n) {
                    list->setCurrentRow(call.index);
                } else {
                    list->setCurrentRow(-1);
                    list->clearSelection();
                }
                break;
            case ControlOp::Focus: list->setFocus(); break;
            default: break;
        }
        return r;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const QSignalBlocker block(combo);
        const int n = combo->count();
        switch (call.op) {
            case ControlOp::ComboAdd: combo->addItem(text); r.value = n; break;
            case ControlOp::ComboCount: r.value = n; break;
            case ControlOp::ComboText:
                if (call.index >= 0 && call.index < n) r.text = ToU16(combo->itemText(call.index));
                break;
            case ControlOp::ComboGetSel: r.value = combo->currentIndex(); break;
            case ControlOp::ComboSetSel: combo->setCurrentIndex(call.index >= 0 && call.index < n ? call.index : -1); break;
            case ControlOp::GetText: r.text = ToU16(combo->currentText()); break;
            case ControlOp::Focus: combo->setFocus(); break;
            default: break;
        }
        return r;
    }
    switch (call.op) {
        case ControlOp::SetCheck:
            if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(call.index != 0);
            break;
        case ControlOp::GetCheck:
            if (auto* box = qobject_cast<QCheckBox*>(widget)) r.value = box->isChecked() ? 1 : 0;
            break;
        case ControlOp::SetText:
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(text);
            else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
            break;
        case ControlOp::GetText:
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) r.text = ToU16(edit->text());
            else if (auto* label = qobject_cast<QLabel*>(widget)) r.text = ToU16(label->text());
            else if (auto* button = qobject_cast<QAbstractButton*>(widget)) r.text = ToU16(button->text());
            break;
        case ControlOp::Focus: widget->setFocus(); break;
        default: break;
    }
    return r;
}

}  // namespace

// ------------------------------------------------------------ public glue

void InstallQtBackend() {
    if (!gQt) {
        gQt = new QtBackend();  // never deleted: workers may draw until the process ends
        StartGuiPump();
    }
    SetPlatformBackend(gQt);
}

QFont UiFont(int pixelHeight) { return MakeUiFont(pixelHeight); }

QWidget* QtMainFrame() { return gQt ? gQt->Frame() : nullptr; }
WindowHandle QtTopDialog() { return gQt ? gQt->TopDialog() : nullptr; }

bool QtScreenshot(const QString& path) {
    QWidget* frame = QtMainFrame();
    if (!frame) return false;
    QApplication::processEvents();
    return frame->grab().save(path, "PNG");
}

void QtSimulateStylus(MessageKind kind, int x, int y) {
    QWidget* frame = QtMainFrame();
    if (!frame) return;
    static QPointer<QWidget> grabbed;  // the widget that took the press gets the rest of the stroke
    const QPoint framePos(x, y);
    QWidget* target = grabbed;
    if (kind == MessageKind::StylusDown || !target) {
        target = frame->childAt(framePos);
        if (!target) target = frame;
    }
    const QPoint local = target->mapFrom(frame, framePos);
    const QPoint global = frame->mapToGlobal(framePos);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = Qt::LeftButton;
    if (kind == MessageKind::StylusDown) {
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        grabbed = target;
    } else if (kind == MessageKind::StylusUp) {
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        buttons = Qt::NoButton;
        grabbed = nullptr;
    }
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void QtSimulateKey(int qtKey) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QtMainFrame();
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

namespace {
QWidget* FindControl(WindowHandle dialog, int id, ControlKind& kind, std::string& error) {
    if (!dialog || !gQt) {
        error = "no dialog is open";
        return nullptr;
    }
    QWidget* widget = gQt->ControlWidget(dialog, id, &kind);
    if (!widget) error = "dialog " + std::to_string(dialog->templateId) + " has no control " + std::to_string(id);
    return widget;
}
}  // namespace

bool QtSelectItem(WindowHandle dialog, int id, int index, std::string& error) {
    ControlKind kind{};
    QWidget* widget = FindControl(dialog, id, kind, error);
    if (!widget) return false;
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        if (index < 0 || index >= list->count()) {
            error = "list " + std::to_string(id) + " has no entry " + std::to_string(index);
            return false;
        }
        if (list->selectionMode() == QAbstractItemView::NoSelection) return true;  // a tap changes nothing
        list->setCurrentRow(index);  // notifies as a tap would
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (index < 0 || index >= combo->count()) {
            error = "list " + std::to_string(id) + " has no entry " + std::to_string(index);
            return false;
        }
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        return true;
    }
    error = "control " + std::to_string(id) + " is not a list";
    return false;
}

bool QtSetCheck(WindowHandle dialog, int id, bool checked, std::string& error) {
    ControlKind kind{};
    QWidget* widget = FindControl(dialog, id, kind, error);
    if (!widget) return false;
    auto* box = qobject_cast<QCheckBox*>(widget);
    if (!box) {
        error = "control " + std::to_string(id) + " is not a check box";
        return false;
    }
    if (box->isChecked() != checked) box->click();
    return true;
}

bool QtTypeText(WindowHandle dialog, int id, const QString& text, std::string& error) {
    ControlKind kind{};
    QWidget* widget = FindControl(dialog, id, kind, error);
    if (!widget) return false;
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit) {
        error = "control " + std::to_string(id) + " is not an edit box";
        return false;
    }
    edit->setFocus();
    edit->setText(text);
    return true;
}

bool QtPressButton(WindowHandle dialog, int id, std::string& error) {
    ControlKind kind{};
    QWidget* widget = FindControl(dialog, id, kind, error);
    if (!widget) return false;
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button) {
        error = "control " + std::to_string(id) + " is not a button";
        return false;
    }
    if (!button->isEnabled()) {
        error = "button " + std::to_string(id) + " is greyed";
        return false;
    }
    button->click();
    return true;
}

// ---------------------------------------------------------- single instance

namespace {
QString InstanceName(const std::string& programFolder) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(programFolder), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("vorneka-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}
}  // namespace

bool ClaimSingleInstance(const std::string& programFolder) {
    const QString name = InstanceName(programFolder);
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.write("raise\n");
            probe.flush();
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answered: a socket left by a crashed run is removed first.
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(qApp);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) return true;  // run anyway; only the raising is lost
    QObject::connect(server, &QLocalServer::newConnection, [server] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::readyRead, [peer] {
                if (peer->readAll().startsWith("raise")) {
                    if (WindowHandle main = MainWindow()) SetForegroundWindow(main);
                }
            });
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return true;
}

#if defined(__SANITIZE_THREAD__)
// Qt's libraries are not built for the thread checker: their own locking is
// invisible to it, so the allocations and copies they make on their pooled
// threads are taken as they are. The program's code stays fully checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libQt6Network.so.6\n"
           "called_from_lib:libQt6Multimedia.so.6\n";
}
#endif
