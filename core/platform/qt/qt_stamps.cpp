/*
 * Draws texts, ellipses, small polygons and short wide lines once through QPainter on a scratch
 * picture and keeps them as horizontal pixel runs. A picture with unexpected colours, or with ink
 * at the edge, gives null or an entry without a stamp. Texts enter through TextCache::Find, which
 * lets GlyphComposer put them together from single characters and otherwise rasterises the whole
 * text when its glyphs are asked for again. The composer has no lock of its own and works under
 * the text cache's lock; fonts and shapes sit in static caches with their own mutexes. Shape
 * stamps carry no colour and are checked against the surface at each request.
 */
#include "core/platform/qt/qt_stamps.h"

#include <QFontMetrics>
#include <QRawFont>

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

namespace {

// Characters that take no part in shaping: written left to right, joining
// no neighbour, combining with none, and never hidden.
bool SetAlone(char16_t c) {
    // The gaps between the ranges matter: they leave out the soft hyphen, the line separators and
    // direction controls from 0x2028, the combining marks from 0x302A and the surrogate halves. A
    // range may be widened only by characters that meet the conditions above.
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x2FF && c != 0xAD) || (c >= 0x2010 && c <= 0x2027) ||
           (c >= 0x2030 && c <= 0x205E) || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x3000 && c <= 0x3029) ||
           (c >= 0x3030 && c <= 0x303F) || (c >= 0x3131 && c <= 0x318E) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// Runs sorted and joined where they touch, so that two lists setting the
// same pixels compare equal.
std::vector<PixelRun> Normalised(std::vector<PixelRun> runs) {
    // Joining looks only at the last run kept, so it needs the runs in order of row and then
    // column.
    std::sort(runs.begin(), runs.end(),
              [](const PixelRun& a, const PixelRun& b) { return a.dy != b.dy ? a.dy < b.dy : a.dx < b.dx; });
    std::vector<PixelRun> joined;
    for (const PixelRun& r : runs) {
        if (!joined.empty() && joined.back().dy == r.dy && r.dx <= joined.back().dx + joined.back().length) {
            PixelRun& last = joined.back();
            // The larger end wins, so a run lying inside the previous one does not shorten it.
            // Runs {0, 2, 3} and {0, 5, 4} touch at column 5 and become {0, 2, 7}.
            last.length = std::max(last.length, r.dx + r.length - last.dx);
        } else {
            joined.push_back(r);
        }
    }
    return joined;
}

// `runs` moved right by `dx`, after what `to` holds.
void AppendShifted(std::vector<PixelRun>& to, const std::vector<PixelRun>& runs, int dx) {
    for (PixelRun r : runs) {
        r.dx += dx;
        to.push_back(r);
    }
}

// The runs of a put-together text as one list.
std::vector<PixelRun> Flattened(const TextGlyphs& glyphs) {
    // Works for both kinds of text: a composed one from Compose has pieces and no runs, a
    // rasterised one has runs and no pieces.
    std::vector<PixelRun> runs = glyphs.runs;
    for (const TextGlyphs::Piece& piece : glyphs.pieces) AppendShifted(runs, *piece.runs, piece.dx);
    return runs;
}

// Whether Qt draws `text` with exactly the pixels and width of `runs`.
bool QtDrawsAs(const QString& text, const Font& font, const DrawFont& f, const std::vector<PixelRun>& runs, int advance) {
    // The width is compared first, as it needs no drawing. A difference here would shift whatever
    // follows the text even if its pixels agreed.
    if (QFontMetrics(f.font).horizontalAdvance(text) != advance) return false;
    const std::shared_ptr<const TextGlyphs> drawn = RasteriseText(text, font, f, advance);
    // Without the `stamp` test a refused drawing, whose run list is empty, would equal a text that
    // sets no pixels.
    return drawn->stamp && Normalised(drawn->runs) == Normalised(runs);
}

}  // namespace

const GlyphComposer::Glyph& GlyphComposer::GlyphOf(const DrawFont& f, const Font& font, char16_t c) {
    // The font number takes the upper 16 bits and the character the lower: font 2 with 0xAC00
    // gives 0x2AC00. Font numbers must therefore stay below 65536.
    const std::uint32_t key = static_cast<std::uint32_t>(f.id) << 16 | c;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    const QString alone{QChar(c)};
    // Only the font's own glyphs, set on whole pixels: another font taking
    // over depends on the neighbours, and a fractional width would move the
    // glyphs after it.
    const QRawFont raw = QRawFont::fromFont(f.font);
    const qreal exact = QFontMetricsF(f.font).horizontalAdvance(alone);
    g.advance = QFontMetrics(f.font).horizontalAdvance(alone);
    if (SetAlone(c) && raw.isValid() && raw.supportsCharacter(QChar(c)) && exact == g.advance) {
        const std::shared_ptr<const TextGlyphs> drawn = RasteriseText(alone, font, f, g.advance);
        // A blank is usable with no runs; only its advance counts. A character that fails the
        // tests above keeps `usable` false and is stored all the same, so it is not examined
        // again.
        g.usable = drawn->stamp;
        g.runs = drawn->runs;
        g.ink = drawn->ink;
    }
    return glyphs_.emplace(key, std::move(g)).first->second;
}

bool GlyphComposer::PairJoins(const DrawFont& f, const Font& font, char16_t a, char16_t b) {
    // Font number from bit 32 up, then the first and the second character with 16 bits each: font
    // 1 with 0x41 and 0x56 gives 0x100410056. The order of the two counts, as kerning can differ
    // when they are swapped.
    const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(f.id)} << 32 | std::uint32_t{a} << 16 | b;
    auto it = pairs_.find(key);
    if (it != pairs_.end()) return it->second;
    // A full table still answers for known pairs. A new pair is refused without being recorded,
    // which sends its text to Qt.
    if (pairs_.size() >= kMaxPairs) return false;
    // Both references stay valid although the second lookup may insert, since an unordered_map
    // keeps its elements in place when it rehashes. Compose calls this only after finding both
    // glyphs usable.
    const Glyph& first = GlyphOf(f, font, a);
    const Glyph& second = GlyphOf(f, font, b);
    std::vector<PixelRun> runs = first.runs;
    AppendShifted(runs, second.runs, first.advance);
    const QChar both[2] = {QChar(a), QChar(b)};
    const bool joins = QtDrawsAs(QString(both, 2), font, f, runs, first.advance + second.advance);
    pairs_.emplace(key, joins);
    return joins;
}

// Walks the text once, placing each glyph at the running width `x` and asking for each
// neighbouring pair. `advance` is written only on success, so after a null the caller must measure
// the text itself.
std::shared_ptr<const TextGlyphs> GlyphComposer::Compose(std::u16string_view text, const Font& font, int* advance) {
    if (text.empty() || text.size() > kMaxComposed) return nullptr;
    const DrawFont& f = DrawFontFor(font);
    // A new font starts at 0. The reference lets the code below count up the checks, or set -1,
    // which turns composing off for this font for good.
    int& checked = checked_[f.id];
    if (checked < 0) return nullptr;
    auto composed = std::make_shared<TextGlyphs>();
    composed->pieces.reserve(text.size());
    // Where the text repeats the last one, its characters and pairs are
    // known good: the next status line differs in a few digits.
    auto sameAsLast = [&](std::size_t i) { return last_.font == f.id && i < last_.text.size() && last_.text[i] == text[i]; };
    // The vector is a member so that its memory is reused. An early return leaves it half filled,
    // which does no harm because last_ is replaced only at the end.
    glyphsHere_.resize(text.size());
    int x = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Compared position by position: after "12:01", the text "12:02" has four known
        // characters, and only the last one and the pair before it are looked up.
        const bool known = sameAsLast(i);
        const Glyph& g = known ? *last_.glyphs[i] : GlyphOf(f, font, text[i]);
        glyphsHere_[i] = &g;
        if (!g.usable) return nullptr;
        // A pair is skipped only if both its characters match the last text at the same places;
        // one matching character says nothing about its new neighbour.
        if (i > 0 && !(known && sameAsLast(i - 1)) && !PairJoins(f, font, text[i - 1], text[i])) return nullptr;
        if (!g.runs.empty()) {
            // The piece points to the runs inside glyphs_, so a composed text is valid only while
            // the composer keeps its entries. Blanks add no piece but still move `x`.
            composed->pieces.push_back({x, &g.runs});
            Rect& ink = composed->ink;
            const Rect at{g.ink.left + x, g.ink.top, g.ink.right + x, g.ink.bottom};
            // An empty rectangle is replaced, not extended; otherwise the cell's origin would
            // count as ink.
            ink = ink.right <= ink.left ? at
                                         : Rect{std::min(ink.left, at.left), std::min(ink.top, at.top),
                                                std::max(ink.right, at.right), std::max(ink.bottom, at.bottom)};
        }
        x += g.advance;
    }
    // The first 16 composed texts of a font are compared whole, which also catches effects
    // reaching over more than two characters. A single difference ends composing for the font;
    // only matches are counted.
    if (checked < kCheckedWhole) {
        if (!QtDrawsAs(ToQString(text), font, f, Flattened(*composed), x)) {
            checked = -1;
            return nullptr;
        }
        ++checked;
    }
    composed->stamp = true;
    composed->composed = true;
    *advance = x;
    // Reached only when all checks have passed, which is what lets the next call trust last_. The
    // swap hands the old vector back for reuse.
    last_.font = f.id;
    last_.text.assign(text);
    last_.glyphs.swap(glyphsHere_);
    return composed;
}

// Returns a copy, whose shared pointer keeps the glyphs alive if the entry is later dropped from
// the cache. The lock is held throughout, as the composer's tables and the list order change even
// on lookups.
TextEntry TextCache::Find(std::u16string_view text, const Font& font, bool withGlyphs) {
    std::lock_guard guard(lock_);
    Key key{font.pixelHeight, font.weight, font.italic, std::u16string(text)};
    auto it = index_.find(key);
    if (it != index_.end()) {
        // Splicing moves the node without invalidating its iterator, so index_ needs no update.
        order_.splice(order_.begin(), order_, it->second);
    } else {
        TextEntry entry;
        if (std::shared_ptr<const TextGlyphs> composed = composer_.Compose(text, font, &entry.advance)) {
            entry.glyphs = std::move(composed);
            // Kept from its second drawing on: the live status line, new at
            // every fix, would otherwise fill the cache with texts drawn once.
            const std::size_t mark = KeyHash{}(key) + 1;
            // Slots are shared by hash, so two texts may push each other's mark out. That only
            // delays keeping them; they are still composed correctly. Requests for the width alone
            // leave a mark as well.
            std::size_t& seen = seenOnce_[mark % seenOnce_.size()];
            if (seen != mark) {
                seen = mark;
                return entry;
            }
            // Kept as one list of runs, as a text rasterised whole is: a
            // map label drawn at every paint then reads one block of memory.
            auto whole = std::make_shared<TextGlyphs>();
            whole->stamp = true;
            whole->composed = true;
            whole->ink = entry.glyphs->ink;
            // With the runs copied, the kept entry no longer points into the glyph cache and its
            // `pieces` stay empty.
            whole->runs = Flattened(*entry.glyphs);
            entry.glyphs = std::move(whole);
        } else {
            entry.advance = QFontMetrics(DrawFontFor(font).font).horizontalAdvance(ToQString(text));
        }
        order_.emplace_front(std::move(key), std::move(entry));
        // `key` has been moved from, so the index copies the one now in the list.
        it = index_.emplace(order_.front().first, order_.begin()).first;
        if (order_.size() > kCapacity) {
            // The index entry goes first, because its key is read from the list node that pop_back
            // destroys.
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }
    TextEntry& entry = it->second->second;
    // Only texts that could not be composed lack glyphs here. The first request for glyphs just
    // sets `drawn` and returns none; the second rasterises. A failed attempt also leaves a
    // non-null result with `stamp` false, so it is not repeated.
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

namespace {

constexpr int kMaxStampedEllipse = 64;  // px, either side

}  // namespace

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

namespace {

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
            // The tests for colour and edge come before the run is read. On false the lists may
            // hold some runs already, so callers must discard them.
            if ((c != outline && c != fill) || x == 0 || y == 0 || y == height - 1) return false;
            // A run ends where the colour changes, so outline and fill side by side become two
            // runs. When both colours are equal, everything goes to the outline list.
            const int from = x;
            while (x < width && row[x] == c) ++x;
            if (x == width) return false;
            (c == outline ? outlineRuns : fillRuns).push_back({y - origin.y, from - origin.x, x - from});
        }
    }
    return true;
}

void SetBounds(ShapeRuns& runs) {
    // Outline and fill are taken together, since either may be empty and a wide outline reaches
    // beyond the fill.
    std::vector<PixelRun> all = runs.fill;
    all.insert(all.end(), runs.outline.begin(), runs.outline.end());
    const Rect ink = InkBounds(all);
    runs.left = ink.left, runs.top = ink.top, runs.right = ink.right, runs.bottom = ink.bottom;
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

std::shared_ptr<const ShapeRuns> RasteriseEllipse(int w, int h, const DrawState& s, int pad) {
    const DrawState marked = Marked(s);
    auto runs = std::make_shared<ShapeRuns>();
    const bool ok = ScratchRuns(
        w + 2 * pad, h + 2 * pad, {pad, pad},
        [&](QPainter& p) {
            SetPenAndBrush(p, marked);
            // Qt's one-pixel outline comes out one pixel larger than the rectangle given, so a
            // width of 10 is passed as 9 and covers 10 columns.
            p.drawEllipse(QRect(pad, pad, w - 1, h - 1));
        },
        PixelOf(marked.pen.color), runs->outline, PixelOf(marked.brush.color), runs->fill);
    if (!ok) return nullptr;
    SetBounds(*runs);
    return runs;
}

class EllipseCache {
public:
    std::shared_ptr<const ShapeRuns> Find(int w, int h, const DrawState& s, int pad) {
        const bool noPen = s.pen.style == PenStyle::Null;
        // `pad` is left out of the key because EllipseStamp derives it from the pen alone. A new
        // setting that changes the pixels would have to be added here.
        const Key key{w, h, noPen ? 0 : std::max(s.pen.width, 1), noPen, s.brush.hollow};
        std::lock_guard guard(lock_);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        // Nothing is evicted: once full, the cache refuses new sizes, and known ones still get
        // their stamp.
        if (cache_.size() >= kCapacity) return nullptr;
        std::shared_ptr<const ShapeRuns> runs = RasteriseEllipse(w, h, s, pad);
        cache_.emplace(key, runs);  // a size that cannot be stamped is remembered too
        return runs;
    }

private:
    static constexpr std::size_t kCapacity = 2048;
    using Key = std::tuple<int, int, int, bool, bool>;  // width, height, pen width, no pen, hollow
    std::mutex lock_;
    std::map<Key, std::shared_ptr<const ShapeRuns>> cache_;
};

}  // namespace

std::shared_ptr<const ShapeRuns> EllipseStamp(const Rect& r, const DrawState& s, int surfaceWidth, int surfaceHeight) {
    static EllipseCache cache;
    const std::int64_t w = std::int64_t{r.right} - r.left, h = std::int64_t{r.bottom} - r.top;
    if (w > kMaxStampedEllipse || h > kMaxStampedEllipse) return nullptr;
    // The margin holds the pen and leaves blank pixels for the edge test: a 3 px pen gives 5, no
    // pen gives 2.
    const int pad = (s.pen.style == PenStyle::Null ? 0 : std::max(s.pen.width, 1)) + 2;
    // Turns away far-off positions first, which also keeps the int sums in the check below from
    // overflowing.
    if (r.left < -kMaxStampedEllipse || r.top < -kMaxStampedEllipse || r.left > surfaceWidth || r.top > surfaceHeight) {
        return nullptr;
    }
    std::shared_ptr<const ShapeRuns> runs = cache.Find(static_cast<int>(w), static_cast<int>(h), s, pad);
    // Judged by the pixels it sets, not by a margin round its bounds: the
    // direction disc touches the window's right edge at every fix.
    if (!runs || r.left + runs->left < 0 || r.top + runs->top < 0 || r.left + runs->right > surfaceWidth ||
        r.top + runs->bottom > surfaceHeight) {
        return nullptr;
    }
    return runs;
}

namespace {

constexpr std::size_t kMaxStampedPolygonPoints = 8;
constexpr int kMaxStampedPolygon = 64;          // px, from the first point along either axis
constexpr std::size_t kMaxStampedPolygons = 4096;

}  // namespace

std::shared_ptr<const ShapeRuns> PolygonStamp(std::span<const Point> points, const DrawState& s, int surfaceWidth,
                                              int surfaceHeight) {
    if (points.empty() || points.size() > kMaxStampedPolygonPoints) return nullptr;
    const Point origin = points[0];
    // The shape: the points relative to the first, then the pen and brush.
    std::vector<int> key;
    // The bounds may start at 0 because the first point is its own origin, with offset 0, 0.
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const Point& p : points) {
        const std::int64_t dx = std::int64_t{p.x} - origin.x, dy = std::int64_t{p.y} - origin.y;
        if (dx > kMaxStampedPolygon || dx < -kMaxStampedPolygon || dy > kMaxStampedPolygon || dy < -kMaxStampedPolygon)
            return nullptr;
        key.push_back(static_cast<int>(dx));
        key.push_back(static_cast<int>(dy));
        minX = std::min(minX, static_cast<int>(dx)), maxX = std::max(maxX, static_cast<int>(dx));
        minY = std::min(minY, static_cast<int>(dy)), maxY = std::max(maxY, static_cast<int>(dy));
    }
    const bool noPen = s.pen.style == PenStyle::Null;
    // -1 cannot be mistaken for a width, as drawn pens count as at least 1. The triangle (10,10),
    // (14,10), (12,13) with a 1 px pen and a filled brush has the key 0, 0, 4, 0, 2, 3, 1, 0.
    key.push_back(noPen ? -1 : std::max(s.pen.width, 1));
    key.push_back(s.brush.hollow ? 1 : 0);
    static std::mutex lock;
    static std::map<std::vector<int>, std::shared_ptr<const ShapeRuns>> cache;  // entries never go
    std::shared_ptr<const ShapeRuns> runs;
    {
        std::lock_guard guard(lock);
        auto it = cache.find(key);
        if (it != cache.end()) {
            runs = it->second;
        } else if (cache.size() < kMaxStampedPolygons) {
            const int pad = (noPen ? 0 : std::max(s.pen.width, 1)) + 2;
            // Shifts the shape so that its leftmost and topmost points lie `pad` from the edge.
            // That triangle has a pad of 3, stands at 3, 3 and needs a picture 4 + 6 + 1 = 11 px
            // wide.
            const Point at{pad - minX, pad - minY};  // the first point on the scratch picture
            const DrawState marked = Marked(s);
            auto made = std::make_shared<ShapeRuns>();
            const bool ok = ScratchRuns(
                maxX - minX + 2 * pad + 1, maxY - minY + 2 * pad + 1, at,
                [&](QPainter& p) {
                    QPolygon polygon;
                    for (std::size_t i = 0; i < points.size(); ++i)
                        polygon << QPoint(at.x + key[2 * i], at.y + key[2 * i + 1]);
                    SetPenAndBrush(p, marked);
                    p.drawPolygon(polygon);
                },
                PixelOf(marked.pen.color), made->outline, PixelOf(marked.brush.color), made->fill);
            if (ok) {
                SetBounds(*made);
                runs = std::move(made);
            }
            // The key may be moved only now, as the drawing above still reads the offsets from it.
            cache.emplace(std::move(key), runs);  // a shape that cannot be stamped is remembered too
        }
    }
    // `runs` is null for a refused shape and for a new one when the cache is full. The position is
    // checked on each call because the cached stamp knows nothing of the surface.
    if (!runs || std::int64_t{origin.x} + runs->left < 0 || std::int64_t{origin.y} + runs->top < 0 ||
        std::int64_t{origin.x} + runs->right > surfaceWidth || std::int64_t{origin.y} + runs->bottom > surfaceHeight) {
        return nullptr;
    }
    return runs;
}

namespace {

constexpr int kMaxStampedLine = 48;            // px, along either axis
constexpr std::size_t kMaxStampedLines = 8192;  // offsets and widths kept; a few MB at most

}  // namespace

QPen WideLinePen(ColorRef colour, int width) { return QPen(ToQColor(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin); }

const std::vector<PixelRun>* WideLineStamp(Point from, Point to, int width, int surfaceWidth, int surfaceHeight,
                                           WideLineMemo* memo) {
    const std::int64_t dx = std::int64_t{to.x} - from.x, dy = std::int64_t{to.y} - from.y;
    if (dx > kMaxStampedLine || dx < -kMaxStampedLine || dy > kMaxStampedLine || dy < -kMaxStampedLine || width > 16)
        return nullptr;
    const int pad = width + 2;
    // Judged by a margin, before any lookup, unlike the other shapes: a 3 px line has a pad of 5,
    // so on a surface 100 px wide its ends must lie in columns 5 to 94.
    if (std::min(from.x, to.x) - pad < 0 || std::min(from.y, to.y) - pad < 0 ||
        std::max<std::int64_t>(from.x, to.x) + pad >= surfaceWidth || std::max<std::int64_t>(from.y, to.y) + pad >= surfaceHeight) {
        return nullptr;
    }
    WideLineMemo::Entry* remembered = nullptr;
    if (memo) {
        // Offsets share 64 slots: (1, 2) and (0, 10) both land in slot 10, so the entry is
        // compared in full before use. The mask also brings negative offsets into range: (-1, 0)
        // gives 56.
        remembered = &memo->entries[static_cast<std::size_t>((dx * 8 + dy) & 63)];
        if (remembered->used && remembered->dx == dx && remembered->dy == dy && remembered->width == width)
            return remembered->runs;
    }
    auto remember = [&](const std::vector<PixelRun>* runs) {
        // Null is remembered too, so a refused offset does not take the lock again while its entry
        // lasts. The memo itself has no lock and must not be shared between threads drawing at
        // once.
        if (remembered) *remembered = {static_cast<int>(dx), static_cast<int>(dy), width, runs, true};
        return runs;
    };
    using Key = std::tuple<int, int, int>;  // dx, dy, width
    static std::mutex lock;
    static std::map<Key, std::shared_ptr<const std::vector<PixelRun>>> cache;  // entries never go
    const Key key{static_cast<int>(dx), static_cast<int>(dy), width};
    std::lock_guard guard(lock);
    auto it = cache.find(key);
    // A plain pointer can be handed out because the map keeps its shared pointer; removing entries
    // would leave memos and callers with dangling pointers.
    if (it != cache.end()) return remember(it->second.get());
    if (cache.size() >= kMaxStampedLines) return remember(nullptr);
    const int ddx = static_cast<int>(dx), ddy = static_cast<int>(dy);
    // A negative offset moves the start away from the edge to make room: with dx -5 and a pad of 5
    // the line runs from column 10 back to 5.
    const Point origin{pad + std::max(0, -ddx), pad + std::max(0, -ddy)};
    auto runs = std::make_shared<std::vector<PixelRun>>();
    // Stays empty: the same white is passed for outline and fill, and ScratchRuns tests the
    // outline first.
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

}  // namespace qtbackend
