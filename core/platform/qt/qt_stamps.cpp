#include "core/platform/qt/qt_stamps.h"

#include <QFontMetrics>

#include <algorithm>
#include <map>
#include <tuple>

namespace qtbackend {

void FillSolid(const Pixels& image, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
               QRgb colour) {
    // The edges are 64-bit and clipped before they are used as offsets: -5 .. 10 on an image 8 px
    // wide becomes 0 .. 8. An inverted or wholly outside rectangle ends up with left >= right or
    // top >= bottom and sets nothing.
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

// The reference outlives the lock because map nodes stay where they are and nothing is erased
// here. Adding eviction would break callers that hold the reference.
const DrawFont& DrawFontFor(const Font& font) {
    static std::mutex lock;
    static std::map<std::tuple<int, int, bool>, DrawFont> cache;  // entries never move or go
    std::lock_guard guard(lock);
    const auto key = std::make_tuple(font.pixelHeight, font.weight, font.italic);
    auto it = cache.find(key);
    if (it == cache.end()) {
        DrawFont f;
        // Taken before the insertion, so fonts are numbered 0, 1, 2 and so on. The composer packs
        // this number into its keys, so two fonts must not share one.
        f.id = static_cast<int>(cache.size());
        f.font = MakeUiFont(font.pixelHeight, font.weight, font.italic);
        const QFontMetrics fm(f.font);
        f.ascent = fm.ascent();
        f.height = fm.height();
        it = cache.emplace(key, std::move(f)).first;
    }
    return it->second;
}

int BaselineOffset(const Font& font, const DrawFont& f) {
    const int cell = CellHeight(font);
    // The baseline is kept above the cell's last row, and a font lower than the cell is centred.
    // With a 12 px font the cell is 14 px: ascent 10 and height 12 give 10 + 1 = 11, while ascent
    // 11 and height 17 give 11 + 0.
    return std::min(f.ascent, cell - 1) + (cell - f.height > 0 ? (cell - f.height) / 2 : 0);
}

Rect InkBounds(const std::vector<PixelRun>& runs) {
    if (runs.empty()) return {};
    // Starts from the first run, not from zero, so that the origin is not drawn into the bounds.
    // Runs {2, 3, 4} and {5, 1, 2} (dy, dx, length) give left 1, top 2, right 7, bottom 6.
    Rect ink{runs[0].dx, runs[0].dy, runs[0].dx + runs[0].length, runs[0].dy + 1};
    for (const PixelRun& r : runs) {
        ink.left = std::min(ink.left, r.dx);
        ink.top = std::min(ink.top, r.dy);
        ink.right = std::max(ink.right, r.dx + r.length);
        ink.bottom = std::max(ink.bottom, r.dy + 1);
    }
    return ink;
}

// Draws the text in white on black and reads the runs back row by row. The result is not null even
// on failure; callers must look at `stamp`, which stays false for a text too wide, a scratch
// picture that could not be made or a picture that is not plain two-coloured.
std::shared_ptr<const TextGlyphs> RasteriseText(const QString& text, const Font& font, const DrawFont& f, int advance) {
    auto glyphs = std::make_shared<TextGlyphs>();
    const int pad = std::max(8, font.pixelHeight);  // room for glyphs reaching out of the cell
    if (advance > 4096) return glyphs;
    QImage scratch(advance + 2 * pad, CellHeight(font) + 2 * pad, QImage::Format_RGB32);
    if (scratch.isNull()) return glyphs;
    const QRgb ground = 0xFF000000u, ink = 0xFFFFFFFFu;
    scratch.fill(ground);
    {
        // The painter lives in its own block so that it has finished with the picture before the
        // scan lines are read.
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
            // A run that touches the right edge may be cut off, and one that ends in a third
            // colour is blended, so the whole text is refused and the runs gathered so far are
            // dropped.
            if (x == w || row[x] != ground) return std::make_shared<TextGlyphs>();
            // The padding is taken off again, so ink left of the cell gets a negative offset: with
            // a pad of 12, a run from column 10 has dx -2.
            glyphs->runs.push_back({y - pad, from - pad, x - from});
        }
    }
    // A text of blanks gets here with no runs and is still a valid stamp, one that sets nothing.
    glyphs->stamp = true;
    glyphs->ink = InkBounds(glyphs->runs);
    return glyphs;
}

std::mutex& FontLock() {
    static std::mutex lock;
    return lock;
}

TextEntry TextCache::Find(std::u16string_view text, const Font& font, bool withGlyphs) {
    std::lock_guard guard(FontLock());
    Key key{font.pixelHeight, font.weight, font.italic, std::u16string(text)};
    auto it = index_.find(key);
    if (it != index_.end()) {
        order_.splice(order_.begin(), order_, it->second);
    } else {
        TextEntry entry;
        const DrawFont& f = DrawFontFor(font);
        const QFontMetrics metrics(f.font);
        const QString q = ToQString(text);
        entry.advance = metrics.horizontalAdvance(q);
        // The glyphs' boxes round the baseline, with a margin for hinting:
        // what a repaint must show of a text drawn by QPainter.
        const QRect box = metrics.boundingRect(q);
        const int base = BaselineOffset(font, f), margin = 2;
        entry.reach = {box.left() - margin, base + box.top() - margin, box.right() + 1 + margin,
                       base + box.bottom() + 1 + margin};
        order_.emplace_front(std::move(key), std::move(entry));
        it = index_.emplace(order_.front().first, order_.begin()).first;
        if (order_.size() > kCapacity) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }
    TextEntry& entry = it->second->second;
    if (withGlyphs && !entry.glyphs) {
        if (!entry.drawn) {
            entry.drawn = true;
            return entry;
        }
        entry.glyphs = RasteriseText(ToQString(text), font, DrawFontFor(font), entry.advance);
    }
    return entry;
}

TextCache& Texts() {
    static TextCache cache;
    return cache;
}

void SetPenAndBrush(QPainter& p, const DrawState& s) {
    if (s.pen.style == PenStyle::Null) {
        p.setPen(Qt::NoPen);
    } else {
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transform; widths 0 and 1
        // therefore draw alike, and the shape caches treat them as one.
        p.setPen(QPen(ToQColor(s.pen.color), s.pen.width <= 1 ? 0 : s.pen.width));
    }
    if (s.brush.hollow) {
        p.setBrush(Qt::NoBrush);
    } else {
        p.setBrush(ToQColor(s.brush.color));
    }
}

QPen WideLinePen(ColorRef colour, int width) { return QPen(ToQColor(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin); }

namespace {

constexpr int kMaxStampedEllipse = 64;  // px, either side
constexpr std::size_t kMaxStampedPolygonPoints = 8;
constexpr int kMaxStampedPolygon = 64;  // px, from the first point along either axis
constexpr int kMaxStampedLine = 48;     // px, along either axis

// What a stamp is made from: its kind, then the numbers that fix its
// pixels (sizes or offsets, pen width, fill), the rest zero.
enum class ShapeKind : int { Ellipse = 1, Polygon, WideLine };
using ShapeKey = std::array<int, 4 + 2 * kMaxStampedPolygonPoints>;

// Over the kind, sizes and pens, and a polygon's points: lines and
// ellipses, looked up by the thousand in a paint, use only the first five
// (an ellipse's fill is the fifth).
struct ShapeKeyHash {
    std::size_t operator()(const ShapeKey& k) const {
        const std::size_t used = k[0] == static_cast<int>(ShapeKind::Polygon) ? k.size() : 5;
        std::size_t h = 0;
        for (std::size_t i = 0; i < used; ++i) h = (h ^ static_cast<unsigned>(k[i])) * 0x100000001B3u;
        return h;
    }
};

// The stamps of every kind of shape, the least recently used dropped first.
// A shape that cannot be stamped is remembered too, so that it is not
// rasterised again at every call. Each drawing thread keeps its own: the
// window's paint and the reader's live drawing share few shapes, and a
// lookup per segment of a trail then takes no lock. A stamp found stays
// until the thread's next lookup.
class ShapeStamps {
public:
    template <typename Make>
    const ShapeRuns* Find(const ShapeKey& key, Make&& make) {
        if (auto it = index_.find(key); it != index_.end()) {
            if (it->second != order_.begin()) order_.splice(order_.begin(), order_, it->second);
            return it->second->second.get();
        }
        order_.emplace_front(key, make());
        index_.emplace(key, order_.begin());
        if (order_.size() > kCapacity) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        return order_.front().second.get();
    }

private:
    static constexpr std::size_t kCapacity = 4096;  // a few MB at most
    std::list<std::pair<ShapeKey, std::unique_ptr<const ShapeRuns>>> order_;  // most recent first
    std::unordered_map<ShapeKey, decltype(order_)::iterator, ShapeKeyHash> index_;
};

ShapeStamps& Stamps() {
    thread_local ShapeStamps stamps;
    return stamps;
}

// Draws `draw` on a black scratch picture of `width` x `height` and splits
// what it left into runs of `outline` and `fill` (relative to `origin`).
// Null when any pixel is of another colour or ink reaches the edge, where
// it may have been cut off.
template <typename DrawOn>
std::unique_ptr<const ShapeRuns> ScratchRuns(int width, int height, Point origin, DrawOn&& draw, QRgb outline,
                                             QRgb fill) {
    QImage scratch(width, height, QImage::Format_RGB32);
    if (scratch.isNull()) return nullptr;
    const QRgb ground = 0xFF000000u;
    scratch.fill(ground);
    {
        QPainter p(&scratch);
        p.setRenderHint(QPainter::Antialiasing, false);
        draw(p);
    }
    auto runs = std::make_unique<ShapeRuns>();
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < width;) {
            const QRgb c = row[x];
            if (c == ground) {
                ++x;
                continue;
            }
            if ((c != outline && c != fill) || x == 0 || y == 0 || y == height - 1) return nullptr;
            const int from = x;
            while (x < width && row[x] == c) ++x;
            if (x == width) return nullptr;
            (c == outline ? runs->outline : runs->fill).push_back({y - origin.y, from - origin.x, x - from});
        }
    }
    std::vector<PixelRun> all = runs->fill;
    all.insert(all.end(), runs->outline.begin(), runs->outline.end());
    const Rect ink = InkBounds(all);
    runs->left = ink.left, runs->top = ink.top, runs->right = ink.right, runs->bottom = ink.bottom;
    return runs;
}

// The pen colour and brush colour a shape is rasterised in, told apart
// from each other and from the black scratch ground.
DrawState Marked(const DrawState& s) {
    // Only the colours are replaced; style, width and hollow brush stay, as they decide which
    // pixels are set. This is why the cache keys hold no colour.
    DrawState marked = s;
    marked.pen.color = Rgb(255, 0, 0);
    marked.brush.color = Rgb(0, 0, 255);
    return marked;
}

int StampPenWidth(const DrawState& s) { return s.pen.style == PenStyle::Null ? 0 : std::max(s.pen.width, 1); }

// Whether every pixel `runs` sets lies on the surface when placed at (x, y).
bool WhollyOn(const ShapeRuns* runs, std::int64_t x, std::int64_t y, int surfaceWidth,
              int surfaceHeight) {
    return runs && x + runs->left >= 0 && y + runs->top >= 0 && x + runs->right <= surfaceWidth &&
           y + runs->bottom <= surfaceHeight;
}

}  // namespace

const ShapeRuns* EllipseStamp(const Rect& r, const DrawState& s, int surfaceWidth, int surfaceHeight) {
    const std::int64_t w = std::int64_t{r.right} - r.left, h = std::int64_t{r.bottom} - r.top;
    if (w > kMaxStampedEllipse || h > kMaxStampedEllipse) return nullptr;
    if (r.left < -kMaxStampedEllipse || r.top < -kMaxStampedEllipse || r.left > surfaceWidth || r.top > surfaceHeight) {
        return nullptr;
    }
    const int pw = StampPenWidth(s);
    const ShapeKey key{static_cast<int>(ShapeKind::Ellipse), static_cast<int>(w), static_cast<int>(h), pw,
                       s.brush.hollow ? 1 : 0};
    const ShapeRuns* runs = Stamps().Find(key, [&] {
        const int pad = pw + 2;
        const DrawState marked = Marked(s);
        return ScratchRuns(
            static_cast<int>(w) + 2 * pad, static_cast<int>(h) + 2 * pad, {pad, pad},
            [&](QPainter& p) {
                SetPenAndBrush(p, marked);
                p.drawEllipse(QRect(pad, pad, static_cast<int>(w) - 1, static_cast<int>(h) - 1));
            },
            PixelOf(marked.pen.color), PixelOf(marked.brush.color));
    });
    // Judged by the pixels it sets, not by a margin round its bounds: the
    // direction disc touches the window's right edge at every fix.
    return WhollyOn(runs, r.left, r.top, surfaceWidth, surfaceHeight) ? runs : nullptr;
}

const ShapeRuns* PolygonStamp(std::span<const Point> points, const DrawState& s, int surfaceWidth,
                                              int surfaceHeight) {
    if (points.empty() || points.size() > kMaxStampedPolygonPoints) return nullptr;
    const Point origin = points[0];
    // The points relative to the first, after the kind, pen and brush.
    const int pw = StampPenWidth(s);
    ShapeKey key{static_cast<int>(ShapeKind::Polygon), static_cast<int>(points.size()), pw, s.brush.hollow ? 1 : 0};
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::int64_t dx = std::int64_t{points[i].x} - origin.x, dy = std::int64_t{points[i].y} - origin.y;
        if (dx > kMaxStampedPolygon || dx < -kMaxStampedPolygon || dy > kMaxStampedPolygon || dy < -kMaxStampedPolygon)
            return nullptr;
        key[4 + 2 * i] = static_cast<int>(dx);
        key[5 + 2 * i] = static_cast<int>(dy);
        minX = std::min(minX, key[4 + 2 * i]), maxX = std::max(maxX, key[4 + 2 * i]);
        minY = std::min(minY, key[5 + 2 * i]), maxY = std::max(maxY, key[5 + 2 * i]);
    }
    const ShapeRuns* runs = Stamps().Find(key, [&] {
        const int pad = pw + 2;
        const Point at{pad - minX, pad - minY};  // the first point on the scratch picture
        const DrawState marked = Marked(s);
        return ScratchRuns(
            maxX - minX + 2 * pad + 1, maxY - minY + 2 * pad + 1, at,
            [&](QPainter& p) {
                QPolygon polygon;
                for (std::size_t i = 0; i < points.size(); ++i)
                    polygon << QPoint(at.x + key[4 + 2 * i], at.y + key[5 + 2 * i]);
                SetPenAndBrush(p, marked);
                p.drawPolygon(polygon);
            },
            PixelOf(marked.pen.color), PixelOf(marked.brush.color));
    });
    return WhollyOn(runs, origin.x, origin.y, surfaceWidth, surfaceHeight) ? runs : nullptr;
}

const ShapeRuns* WideLineStamp(Point from, Point to, int width, int surfaceWidth, int surfaceHeight) {
    const std::int64_t dx = std::int64_t{to.x} - from.x, dy = std::int64_t{to.y} - from.y;
    if (dx > kMaxStampedLine || dx < -kMaxStampedLine || dy > kMaxStampedLine || dy < -kMaxStampedLine || width > 16)
        return nullptr;
    const int ddx = static_cast<int>(dx), ddy = static_cast<int>(dy);
    const ShapeKey key{static_cast<int>(ShapeKind::WideLine), ddx, ddy, width};
    const ShapeRuns* runs = Stamps().Find(key, [&] {
        const int pad = width + 2;
        const Point origin{pad + std::max(0, -ddx), pad + std::max(0, -ddy)};
        const QRgb ink = 0xFFFFFFFFu;
        return ScratchRuns(
            std::abs(ddx) + 2 * pad + 1, std::abs(ddy) + 2 * pad + 1, origin,
            [&](QPainter& p) {
                p.setPen(WideLinePen(Rgb(255, 255, 255), width));
                p.drawLine(origin.x, origin.y, origin.x + ddx, origin.y + ddy);
            },
            ink, ink);
    });
    return WhollyOn(runs, from.x, from.y, surfaceWidth, surfaceHeight) ? runs : nullptr;
}

}  // namespace qtbackend
