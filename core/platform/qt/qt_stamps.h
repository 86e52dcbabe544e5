// Pixels straight into a surface's image, and stamps: texts, ellipses and
// wide lines rasterised once and then set wherever they are drawn.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/platform/backend.h"
#include "core/platform/qt/qt_common.h"

namespace qtbackend {

// The pixel value QPainter writes for an opaque colour on an RGB32 image.
inline QRgb PixelOf(ColorRef c) { return 0xFF000000u | std::uint32_t{RedOf(c)} << 16 | std::uint32_t{GreenOf(c)} << 8 | BlueOf(c); }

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
               QRgb colour);

// A font as the surfaces draw with it, with the figures that place its
// glyphs in the text cell.
struct DrawFont {
    int id = 0;  // one per font, in the order they were first asked for
    QFont font;
    int ascent = 0;  // px
    int height = 0;  // px
};
const DrawFont& DrawFontFor(const Font& font);
inline int CellHeight(const Font& font) { return font.pixelHeight + 2; }
// Where the baseline lies below the cell's top: the glyphs sit in the cell
// as in a 14 px line of the 12 px font.
int BaselineOffset(const Font& font, const DrawFont& f);

// The pixels a text sets, as runs relative to its cell's top-left. Glyphs
// without antialiasing land on whole pixels in the text colour, so a text
// is shaped and rasterised once and then stamped wherever it is drawn.
struct PixelRun {
    int dy = 0, dx = 0, length = 0;  // px
    bool operator==(const PixelRun&) const = default;
};
// The pixels runs set, relative to their origin; right and bottom excluded,
// empty when there are none.
Rect InkBounds(const std::vector<PixelRun>& runs);

struct TextGlyphs {
    bool stamp = false;  // false: the picture was not two-coloured; drawn by QPainter each time
    std::vector<PixelRun> runs;
    Rect ink;  // px, the pixels the text sets, relative to its cell's top-left
};
struct TextEntry {
    int advance = 0;                            // px, the cell width
    Rect reach;                                 // px, what drawing it may set, relative to the cell's top-left
    std::shared_ptr<const TextGlyphs> glyphs;   // made when drawn a second time
    bool drawn = false;                         // drawn once, by QPainter
};

std::shared_ptr<const TextGlyphs> RasteriseText(const QString& text, const Font& font, const DrawFont& f, int advance);

// Texts by font and content, the least recently used dropped first: the
// labels of a map are drawn again at every paint. A text is rasterised only
// when it is drawn again: making a stamp of a text drawn once (the live
// status line, new at every fix) would cost more than drawing it.
class TextCache {
public:
    // The cell width, and with `withGlyphs` the glyphs of a text drawn
    // before (none otherwise: the caller draws it with QPainter).
    TextEntry Find(std::u16string_view text, const Font& font, bool withGlyphs);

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
    std::list<std::pair<Key, TextEntry>> order_;  // most recent first
    std::unordered_map<Key, std::list<std::pair<Key, TextEntry>>::iterator, KeyHash> index_;
};
TextCache& Texts();
// Held while Qt measures or draws text: a font's glyph data is filled in as
// it is used, and the reader thread draws texts beside the window's thread.
// Taken after a surface's lock, never before it.
std::mutex& FontLock();

// The pixels of a shape of one size and pen, as runs relative to where it
// is placed: the fill and the outline drawn over it. QPainter places a shape
// the same wherever whole-pixel coordinates put it, so the small ones drawn
// over and over (named points, markers, the direction arrow as the course
// turns, the short segments of a trail) are rasterised once. Only shapes
// whose every pixel lands on the surface are stamped; clipped ones go to
// QPainter. A stamp found is the drawing thread's own and stays until its
// next lookup.
struct ShapeRuns {
    std::vector<PixelRun> fill, outline;
    int left = 0, top = 0, right = 0, bottom = 0;  // px, the pixels set, relative to the placing; right and bottom excluded
};

void SetPenAndBrush(QPainter& p, const DrawState& s);

// The stamp for an ellipse wholly inside the surface, or null.
const ShapeRuns* EllipseStamp(const Rect& r, const DrawState& s, int surfaceWidth, int surfaceHeight);
// The stamp for a small polygon of a few points wholly inside the surface,
// placed at its first point, or null.
const ShapeRuns* PolygonStamp(std::span<const Point> points, const DrawState& s, int surfaceWidth, int surfaceHeight);

// Lines wider than a pixel go through QPainter's stroker with this pen.
QPen WideLinePen(ColorRef colour, int width);
// The stamp of a short wide line wholly inside the surface, placed at its
// start (its pixels are the outline), or null.
const ShapeRuns* WideLineStamp(Point from, Point to, int width, int surfaceWidth, int surfaceHeight);

}  // namespace qtbackend
