// Drawing into a surface: plain fills and one-pixel lines straight into the
// pixels, repeated small shapes and texts from stamps, the rest by QPainter.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/platform/qt/qt_stamps.h"
#include "core/platform/qt/qt_surface.h"
#include "core/platform/thin_line.h"

namespace qtbackend {
namespace {

// One line without its end point, one pixel wide: the classic stepping, so a
// segment ends one pixel before its end point and a zero-length one draws
// nothing. Only the part on the surface is walked. Kept beside the run
// drawing that calls it for most lines of a track, so that it compiles into it.
void ThinLine(const Pixels& image, Point a, Point b, QRgb colour) {
    ForEachThinLinePixel(a, b, image.width, image.height, [&](int x, int y) { image.Row(y)[x] = colour; });
}

constexpr std::int64_t kFar = 1 << 24;  // px, past any surface

// The pixels a call may set: its bounds grown by `margin` on every side.
QRect Reach(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, int margin) {
    auto clamp = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -kFar, kFar)); };
    const int l = clamp(std::min(left, right) - margin), t = clamp(std::min(top, bottom) - margin);
    const int r = clamp(std::max(left, right) + margin), b = clamp(std::max(top, bottom) + margin);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// How far a pen's ink may reach past the points it joins.
int PenReach(const DrawState& s) { return s.pen.style == PenStyle::Null ? 1 : std::max(s.pen.width, 1) + 1; }

class QtCanvas : public Canvas {
public:
    QtCanvas(Surface& surface, std::function<void(const QRect&)> changed, std::function<bool(const QRect&)> waiting)
        : surface_(surface), changed_(std::move(changed)), waiting_(std::move(waiting)) {}

    void Line(Point from, Point to, const DrawState& s) override {
        if (s.pen.style == PenStyle::Null) return;
        {
            std::lock_guard guard(surface_.lock);
            if (surface_.image.isNull()) return;
            if (!LineLocked(Pixels(surface_.image), from, to, s)) return;
        }
        changed_(Reach(from.x, from.y, to.x, to.y, PenReach(s)));
    }
    // The whole run under one lock, with the pixels taken once.
    void LinesAndFills(std::span<const LineOrFill> calls, const DrawState& s, const Brush& brush) override {
        // The corners the fills and the lines reach, apart: a line's pen
        // margin is the same for the whole run, so it is added once at the end.
        Corners fillCorners, lineCorners;
        QRect whole;  // set when the whole surface waits to be shown anyway
        {
            std::lock_guard guard(surface_.lock);
            if (surface_.image.isNull()) return;
            const Pixels image(surface_.image);
            // A full paint sends thousands of calls after the map picture
            // has covered the window: working out their corners then would
            // cost more than drawing them.
            if (const QRect all(0, 0, image.width, image.height); waiting_ && waiting_(all)) whole = all;
            const bool fills = brush && !brush.hollow;
            const bool thin = s.pen.style != PenStyle::Null && s.pen.width <= 1;
            const QRgb fill = PixelOf(brush.color), ink = PixelOf(s.pen.color);
            const QRgb fill4[4] = {fill, fill, fill, fill};
            const auto width = static_cast<std::uint64_t>(image.width), height = static_cast<std::uint64_t>(image.height);
            // Made for the run's kind of pen and for whether it tracks its
            // corners, so that the loop over a track's points tests neither.
            auto draw = [&]<bool kTrack, bool kThin>() {
                for (const LineOrFill& c : calls) {
                    const Rect& r = c.r;
                    if constexpr (kTrack) (c.fill ? fillCorners : lineCorners).Add(r);
                    if (c.fill) {
                        if (!fills || r.right <= r.left || r.bottom <= r.top) continue;
                        if (r.right - r.left == 4 && r.left >= 0 && r.top >= 0 && r.right <= image.width &&
                            r.bottom <= image.height) {
                            // The 4 px squares of a track, wholly on the surface: one store a row.
                            for (int y = r.top; y < r.bottom; ++y) std::copy(fill4, fill4 + 4, image.Row(y) + r.left);
                        } else {
                            FillSolid(image, r.left, r.top, r.right, r.bottom, fill);
                        }
                    } else if constexpr (!kThin) {
                        if (s.pen.style != PenStyle::Null) LineLocked(image, {r.left, r.top}, {r.right, r.bottom}, s);
                    } else if (const std::int64_t dx = std::int64_t{r.right} - r.left, dy = std::int64_t{r.bottom} - r.top;
                               static_cast<std::uint64_t>(dx + 1) <= 2 && static_cast<std::uint64_t>(dy + 1) <= 2) {
                        // One step, as most segments of a track take: its first pixel. A
                        // negative coordinate turns into a huge unsigned one, off the surface.
                        if ((dx | dy) != 0 && static_cast<std::uint64_t>(static_cast<std::int64_t>(r.left)) < width &&
                            static_cast<std::uint64_t>(static_cast<std::int64_t>(r.top)) < height)
                            image.Row(r.top)[r.left] = ink;
                    } else {
                        ThinLine(image, {r.left, r.top}, {r.right, r.bottom}, ink);
                    }
                }
            };
            const bool track = whole.isEmpty();
            if (track && thin) draw.template operator()<true, true>();
            if (track && !thin) draw.template operator()<true, false>();
            if (!track && thin) draw.template operator()<false, true>();
            if (!track && !thin) draw.template operator()<false, false>();
        }
        if (!whole.isEmpty()) {
            changed_(whole);
            return;
        }
        Bounds reach;
        if (fillCorners.any()) reach.AddRect(fillCorners.AsRect(), 0);
        if (lineCorners.any()) reach.AddRect(lineCorners.AsRect(), PenReach(s));
        if (reach.any) changed_(reach.Box());
    }
    void Ellipse(const Rect& r, const DrawState& s) override {
        if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
        {
            std::lock_guard guard(surface_.lock);
            if (surface_.image.isNull()) return;
            const Pixels image(surface_.image);
            if (const ShapeRuns* runs = EllipseStamp(r, s, image.width, image.height)) {
                StampShape(image, {r.left, r.top}, *runs, s);
            } else if (QPainter* p = surface_.Painter()) {
                SetPenAndBrush(*p, s);
                p->drawEllipse(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
            }
        }
        changed_(Reach(r.left, r.top, r.right, r.bottom, PenReach(s)));
    }
    void Rectangle(const Rect& r, const DrawState& s) override {
        if (r.right <= r.left || r.bottom <= r.top) return;
        DrawPixels(Reach(r.left, r.top, r.right, r.bottom, 0), [&](const Pixels& image) {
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
        if (points.empty()) return;
        const ShapeRuns* stamp = nullptr;
        {
            std::lock_guard guard(surface_.lock);
            if (surface_.image.isNull()) return;
            const Pixels image(surface_.image);
            stamp = PolygonStamp(points, s, image.width, image.height);
            if (stamp) StampShape(image, points[0], *stamp, s);
        }
        if (stamp) {
            const std::int64_t x = points[0].x, y = points[0].y;
            if (stamp->right > stamp->left) changed_(Reach(x + stamp->left, y + stamp->top, x + stamp->right, y + stamp->bottom, 0));
            return;
        }
        Bounds reach;
        for (const Point& pt : points) reach.AddRect({pt.x, pt.y, pt.x, pt.y}, PenReach(s));
        Draw(reach.Box(), [&](QPainter& p) {
            QPolygon polygon;
            polygon.reserve(static_cast<qsizetype>(points.size()));
            for (const Point& pt : points) polygon << QPoint(pt.x, pt.y);
            SetPenAndBrush(p, s);
            p.drawPolygon(polygon);
        });
    }
    void FillRect(const Rect& r, const Brush& b) override {
        if (r.right <= r.left || r.bottom <= r.top || b.hollow) return;
        DrawPixels(Reach(r.left, r.top, r.right, r.bottom, 0),
                   [&](const Pixels& image) { FillSolid(image, r.left, r.top, r.right, r.bottom, PixelOf(b.color)); });
    }
    void Text(Point at, std::u16string_view text, const DrawState& s) override {
        if (text.empty()) return;
        const TextEntry entry = Texts().Find(text, s.font, true);
        const int cell = CellHeight(s.font);
        const bool opaque = s.bkMode == BkMode::Opaque;
        if (entry.glyphs && entry.glyphs->stamp) {
            // A stamp knows the pixels it sets: only they and the cell change.
            const Rect& ink = entry.glyphs->ink;
            Bounds reach;
            if (opaque) reach.AddBox(at.x, at.y, std::int64_t{at.x} + entry.advance, std::int64_t{at.y} + cell);
            if (ink.right > ink.left) reach.AddBox(std::int64_t{at.x} + ink.left, std::int64_t{at.y} + ink.top,
                                                   std::int64_t{at.x} + ink.right, std::int64_t{at.y} + ink.bottom);
            if (!reach.any) return;
            DrawPixels(reach.Box(), [&](const Pixels& image) {
                if (opaque) {
                    FillSolid(image, at.x, at.y, std::int64_t{at.x} + entry.advance, std::int64_t{at.y} + cell,
                              PixelOf(s.bkColor));
                }
                const QRgb colour = PixelOf(s.textColor);
                StampRuns(image, at.x, at.y, entry.glyphs->runs, colour);
            });
            return;
        }
        const QString q = ToQString(text);
        const DrawFont& f = DrawFontFor(s.font);
        Bounds reach;
        if (opaque) reach.AddBox(at.x, at.y, std::int64_t{at.x} + entry.advance, std::int64_t{at.y} + cell);
        reach.AddBox(std::int64_t{at.x} + entry.reach.left, std::int64_t{at.y} + entry.reach.top,
                     std::int64_t{at.x} + entry.reach.right, std::int64_t{at.y} + entry.reach.bottom);
        Draw(reach.Box(), [&](QPainter& p) {
            std::lock_guard fonts(FontLock());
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
        Draw(Reach(dst.left, dst.top, dst.right, dst.bottom, 1), [&](QPainter& p) {
            p.drawImage(QRect(dst.left, dst.top, dst.Width(), dst.Height()), qb->image,
                        QRect(src.left, src.top, src.Width(), src.Height()));
        });
    }

private:
    // Draws one line under the surface lock; false when it draws nothing.
    bool LineLocked(const Pixels& image, Point from, Point to, const DrawState& s) {
        if (s.pen.width <= 1) {
            ThinLine(image, from, to, PixelOf(s.pen.color));
        } else if (from == to) {
            return false;
        } else if (const ShapeRuns* runs = WideLineStamp(from, to, s.pen.width, image.width, image.height)) {
            StampRuns(image, from, runs->outline, PixelOf(s.pen.color));
        } else if (QPainter* p = surface_.Painter()) {
            p->setPen(WideLinePen(s.pen.color, s.pen.width));
            p->drawLine(from.x, from.y, to.x, to.y);
        }
        return true;
    }
    // A shape's fill in the brush's colour, its outline over it in the pen's.
    static void StampShape(const Pixels& image, Point at, const ShapeRuns& runs, const DrawState& s) {
        if (!s.brush.hollow) StampRuns(image, at, runs.fill, PixelOf(s.brush.color));
        if (s.pen.style != PenStyle::Null) StampRuns(image, at, runs.outline, PixelOf(s.pen.color));
    }
    static void StampRuns(const Pixels& image, Point at, const std::vector<PixelRun>& runs, QRgb colour) {
        StampRuns(image, at.x, at.y, runs, colour);
    }
    static void StampRuns(const Pixels& image, std::int64_t x, std::int64_t top, const std::vector<PixelRun>& runs,
                          QRgb colour) {
        const std::int64_t w = image.width, h = image.height;
        for (const PixelRun& run : runs) {
            const std::int64_t y = top + run.dy;
            if (y < 0 || y >= h) continue;
            const std::int64_t from = std::max<std::int64_t>(x + run.dx, 0);
            const std::int64_t to = std::min<std::int64_t>(x + run.dx + run.length, w);
            if (from >= to) continue;
            QRgb* row = image.Row(y);
            std::fill(row + from, row + to, colour);
        }
    }
    // The union of the places a run of calls drew at.
    // The smallest and largest coordinates of a run's rectangles.
    struct Corners {
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        void Add(const Rect& r) {
            left = std::min(left, std::min(r.left, r.right));
            top = std::min(top, std::min(r.top, r.bottom));
            right = std::max(right, std::max(r.left, r.right));
            bottom = std::max(bottom, std::max(r.top, r.bottom));
        }
        bool any() const { return left <= right; }
        Rect AsRect() const { return {left, top, right, bottom}; }
    };
    struct Bounds {
        bool any = false;
        std::int64_t left = 0, top = 0, right = 0, bottom = 0;
        void AddRect(const Rect& r, int margin) {
            AddBox(std::int64_t{std::min(r.left, r.right)} - margin, std::int64_t{std::min(r.top, r.bottom)} - margin,
                   std::int64_t{std::max(r.left, r.right)} + margin, std::int64_t{std::max(r.top, r.bottom)} + margin);
        }
        // left .. right-1, top .. bottom-1
        void AddBox(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
            if (!any) {
                left = l, top = t, right = r, bottom = b, any = true;
                return;
            }
            left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
        }
        QRect Box() const { return Reach(left, top, right, bottom, 0); }
    };

    template <typename F>
    void Draw(const QRect& reach, F&& f) {
        {
            std::lock_guard guard(surface_.lock);
            QPainter* p = surface_.Painter();
            if (!p) return;
            f(*p);
        }
        changed_(reach);
    }
    // Draws straight into the pixels. The surface's painter may be open on
    // the same image; it keeps no pixels of its own, so both see one picture.
    template <typename F>
    void DrawPixels(const QRect& reach, F&& f) {
        {
            std::lock_guard guard(surface_.lock);
            if (surface_.image.isNull()) return;
            f(Pixels(surface_.image));
        }
        changed_(reach);
    }

    Surface& surface_;
    std::function<void(const QRect&)> changed_;
    std::function<bool(const QRect&)> waiting_;
};

}  // namespace

std::unique_ptr<Canvas> MakeSurfaceCanvas(Surface& surface, std::function<void(const QRect&)> changed,
                                          std::function<bool(const QRect&)> waiting) {
    return std::make_unique<QtCanvas>(surface, std::move(changed), std::move(waiting));
}

}  // namespace qtbackend
