// The map painting leaves out calls that cannot change a pixel, walks a
// kept copy of the current track by chunks and keeps the trail lengths
// between paints. These tests paint the same scenes with a plain painter
// that sends every call in the order the drawing rules give it, on the real
// Qt surfaces, and compare every pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/cp949.h"
#include "core/text.h"
#include "geo/distance.h"
#include "gui/qt_test_app.h"
#include "map/maker/map_writer.h"
#include "map/map_view.h"

namespace {

constexpr int kW = 480;
constexpr int kH = 536;
constexpr int kMapPixels = 1200;
constexpr double kDeg = 0.00005;  // degrees per bitmap px
// The north-west corner of the bitmap. Bitmap pixel (100, 100) lies at longitude 127.005 and
// latitude 37.595, since y grows downwards while latitude grows upwards.
constexpr double kWest = 127.0;
constexpr double kNorth = 37.6;

// Fractional screen positions and the whole-kilometre test both use this conversion, so rounding
// differently here would move shapes and labels.
int T(double v) { return TruncToInt32(v); }

// Every call, in order, nothing left out.
void PlainPaint(DeviceContext* dc, const MapScreen& screen, const Hike& hike) {
    const MapGeoref& g = screen.georef;
    const MapView& v = screen.view;
    // Later calls cover earlier ones, so the order of layers is part of the expected picture: map,
    // cross, trails, past track, current track, reference points, marks.
    StretchBlt(dc, v.originX, v.originY, T(g.bitmapWidth * v.zoom + 0.5), T(g.bitmapHeight * v.zoom + 0.5),
               screen.bitmap, 0, 0, g.bitmapWidth, g.bitmapHeight);
    // The cross is drawn before a pen is selected, so it takes the context's own pen. Moving the
    // SelectObject calls above it would recolour it.
    MoveToEx(dc, 0, kH / 2);
    LineTo(dc, kW, kH / 2);
    MoveToEx(dc, kW / 2, 0);
    LineTo(dc, kW / 2, kH);
    const Pen green = CreatePen(PenStyle::Solid, 2, Rgb(0, 255, 0));
    const Pen black = CreatePen(PenStyle::Solid, 2, Rgb(0, 0, 0));
    SetBkMode(dc, BkMode::Transparent);
    auto at = [&](double lon, double lat) { return GeoToScreen(g, v, lon, lat); };
    // The radius is applied before truncation. A centre at 1.5 with radius 3 has its left edge at
    // -1; truncating the centre first would put it at -2.
    auto ring = [&](ScreenPos s, double r) { Ellipse(dc, T(s.x - r), T(s.y - r), T(s.x + r), T(s.y + r)); };
    auto label = [&](ScreenPos s, const std::u16string& text) { ExtTextOut(dc, T(s.x + 3), T(s.y - 6), text); };
    // The scaling is done in single precision and only then widened for printing. Copying char by
    // char into UTF-16 works because the text is plain ASCII.
    auto km = [](float m, const char* f) {
        const std::string t = FormatC(f, static_cast<double>(m * 0.001f));
        return std::u16string(t.begin(), t.end());
    };
    // The bounds are strict, so a point exactly on 0 or on the far edge counts as outside.
    auto inside = [](ScreenPos s) { return 0 < s.x && s.x < kW && 0 < s.y && s.y < kH; };

    // These hold the previous record's trail number, screen position and coordinates, plus the
    // metres walked so far on its trail. Number 0 stands for no trail yet.
    std::uint32_t qn = 0;
    ScreenPos qs;
    double qlon = 0, qlat = 0;
    float length = 0;
    bool first = true;
    const std::uint32_t selected = hike.selectedTrail.load();
    ForEachRecord(hike.stores.trailPoints, [&](std::uint32_t, const TrailPoint& p) {
        const ScreenPos s = at(p.lon, p.lat);
        const std::u16string name = Utf16FromCp949(FieldText(p.name));
        // The first record becomes its own predecessor, so no line or distance is measured from
        // the default position.
        if (first) {
            qs = s;
            qlon = p.lon;
            qlat = p.lat;
            first = false;
        }
        if (p.trailNumber != qn) {
            if (p.trailNumber == selected) {
                SelectObject(dc, black);
                ring(s, 5);
            } else {
                SelectObject(dc, green);
            }
            if (!name.empty()) {
                ring(s, 3);
                label(s, name);
            }
            // The trail just ended gets its total at its last point, with the pen already switched
            // for the new trail. With trail 2 selected, the closing ring of trail 1 is therefore
            // black.
            if (qn != 0) {
                ring(qs, 3);
                label(qs, km(length, "%0.2fkm"));
            }
            length = 0;
        } else {
            // Only the newer end decides: a segment leaving the window is not drawn, one entering
            // it is. The length below still grows for points outside.
            if (inside(s)) {
                MoveToEx(dc, T(qs.x), T(qs.y));
                LineTo(dc, T(s.x), T(s.y));
                if (!name.empty()) {
                    ring(s, 3);
                    label(s, name);
                }
            }
            const double d = std::fabs(GeoDistance(p.lon, qlon, p.lat, qlat, 0, 0));
            const float old = length;
            // The sum is made in double and stored as float at each step. Keeping a double total
            // could move a kilometre label to another point.
            length = static_cast<float>(static_cast<double>(length) + d);
            // Going from 990 m to 1005 m changes the whole kilometres from 0 to 1, so this point
            // gets a ring and the label 1km.
            if (T(old * 0.001f) != T(length * 0.001f)) {
                ring(s, 3);
                label(s, km(length, "%0.0fkm"));
            }
        }
        qn = p.trailNumber;
        qs = s;
        qlon = p.lon;
        qlat = p.lat;
    });
    // No later record closes the last trail, so its total is written here; an empty store writes
    // nothing.
    if (!first && qn != 0) {
        ring(qs, 3);
        label(qs, km(length, "%0.2fkm"));
    }

    // The position of the last square drawn, shared by the past and current tracks, so where the
    // first ends affects the first squares of the second.
    double squareX = 0, squareY = 0;
    auto visit = [&](ScreenPos s, ScreenPos previous, bool joined) {
        if (!inside(s)) return;
        // Squares are thinned to more than 5 pixels apart in x or y. With points 0.24 pixels apart
        // along x, the 21st after a square is the first to get one, at 5.04 pixels.
        if (std::fabs(s.x - squareX) > 5 || std::fabs(s.y - squareY) > 5) {
            Rectangle(dc, T(s.x - 2), T(s.y - 2), T(s.x + 2), T(s.y + 2));
            squareX = s.x;
            squareY = s.y;
        }
        if (joined) {
            MoveToEx(dc, T(previous.x), T(previous.y));
            LineTo(dc, T(s.x), T(s.y));
        }
    };
    const Pen blue = CreatePen(PenStyle::Solid, 1, Rgb(0, 0, 255));
    const Brush blueBrush = CreateSolidBrush(Rgb(0, 0, 255));
    SelectObject(dc, blue);
    SelectObject(dc, blueBrush);
    // Records are numbered from 1, so skipping numbers from the count upwards leaves out exactly
    // the last record.
    const std::uint32_t pastEnd = StoreCount(hike.stores.pastTrackPoints);
    ScreenPos previous;
    bool previousIsPoint = false;
    ForEachRecord(hike.stores.pastTrackPoints, [&](std::uint32_t i, const PastTrackPoint& p) {
        if (i >= pastEnd) return;
        // A zero longitude marks a gap: the next point is drawn without a line to the one before
        // it.
        if (p.lon == 0) {
            previousIsPoint = false;
            return;
        }
        const ScreenPos s = at(p.lon, p.lat);
        visit(s, previous, i != 1 && previousIsPoint);
        previous = s;
        previousIsPoint = true;
    });
    const Pen red = CreatePen(PenStyle::Solid, 1, Rgb(255, 0, 0));
    const Brush redBrush = CreateSolidBrush(Rgb(255, 0, 0));
    SelectObject(dc, red);
    SelectObject(dc, redBrush);
    ScreenPos last;
    ForEachRecord(hike.stores.trackPoints, [&](std::uint32_t i, const TrackPoint& p) {
        const ScreenPos s = at(p.lon, p.lat);
        // The previous position still belongs to the past track when this loop starts, so record 1
        // must not be joined to it.
        visit(s, previous, i != 1);
        previous = s;
        last = s;
    });
    // Only the brush changes, so the ring at the newest point is filled blue with a red outline.
    // The red pen also outlines the reference points and marks that follow.
    SelectObject(dc, blueBrush);
    if (StoreCount(hike.stores.trackPoints) > 0) ring(last, 4);
    const Brush yellow = CreateSolidBrush(Rgb(255, 255, 0));
    SetTextColor(dc, Rgb(0, 0, 0));
    SelectObject(dc, yellow);
    for (int n = 1; n <= 2; ++n) {
        const WindowPixel p = n == 1 ? BitmapToScreen(v, g.ref1PixelX, g.ref1PixelY)
                                     : BitmapToScreen(v, g.ref2PixelX, g.ref2PixelY);
        Ellipse(dc, p.x - 3, p.y - 3, p.x + 3, p.y + 3);
        ExtTextOut(dc, p.x + 4, p.y - 7, n == 1 ? u"①" : u"②");
    }
    const Brush greenBrush = CreateSolidBrush(Rgb(0, 255, 0));
    SelectObject(dc, greenBrush);
    ForEachRecord(hike.stores.mapMarks, [&](std::uint32_t, const MapMark& m) {
        const WindowPixel p = GeoToScreenPlain(g, v, m.lon, m.lat);
        Rectangle(dc, p.x - 3, p.y - 3, p.x + 3, p.y + 3);
        ExtTextOut(dc, p.x + 4, p.y - 7, Utf16FromCp949(FieldText(m.name)));
    });
    for (const Pen& p : {green, black, blue, red}) DeleteObject(p);
    for (const Brush& b : {blueBrush, redBrush, yellow, greenBrush}) DeleteObject(b);
}

// Holds everything one paint reads, so both painters work from the same records. The stores are
// created in the constructor and released in the destructor.
struct Scene {
    Hike hike;
    MapScreen screen;
    Settings settings;

    explicit Scene(unsigned seed, double stepPixels) {
        // The colours change with each step in x and in y, so a map drawn slightly out of place
        // shows up as differing pixels.
        screen.bitmap = DecodeBitmap(MakeBmp24(kMapPixels, kMapPixels, [](std::int32_t x, std::int32_t y) {
            return static_cast<std::uint32_t>(((x ^ y) & 0xF0) << 16 | ((y * 5) & 0xFF) << 8 | ((x * 3) & 0xFF));
        }));
        // Both reference points lie on the scale set by kDeg, so the bitmap positions used by the
        // walks below map back to the same pixels. They must be set before ComputeGeoref runs.
        MapGeoref& g = screen.georef;
        g.ref1PixelX = 100;
        g.ref1PixelY = 100;
        g.ref1Lon = kWest + 100 * kDeg;
        g.ref1Lat = kNorth - 100 * kDeg;
        g.ref2PixelX = 1100;
        g.ref2PixelY = 1100;
        g.ref2Lon = kWest + 1100 * kDeg;
        g.ref2Lat = kNorth - 1100 * kDeg;
        g.bitmapWidth = g.bitmapHeight = kMapPixels;
        g.mapLoaded = 1;
        ComputeGeoref(g);
        settings.autoMove = 0;
        CreateStores(hike.stores, true);
        // The three walks draw from this one generator in turn, so changing the length of one
        // changes the shape of those after it. The distribution may give other numbers with
        // another standard library, which is harmless as both painters share the result.
        std::mt19937 random(seed);
        std::normal_distribution<double> turn(0.0, 0.2);
        // Starts at the bitmap centre and turns a little at each step. The clamp lets it run up to
        // 50 pixels beyond the 1200-pixel map, so points off the map are possible too.
        auto walk = [&](int n, double step, auto add) {
            double x = 600, y = 600, heading = 0.5;
            for (int i = 0; i < n; ++i) {
                heading += turn(random);
                x = std::clamp(x + step * std::cos(heading), -50.0, 1250.0);
                y = std::clamp(y + step * std::sin(heading), -50.0, 1250.0);
                add(i, kWest + x * kDeg, kNorth - y * kDeg);
            }
        };
        walk(8000, stepPixels, [&](int, double lon, double lat) {
            AppendRecord(hike.stores.trackPoints, [&](TrackPoint& p) {
                p.lon = lon;
                p.lat = lat;
            });
        });
        walk(3000, stepPixels, [&](int i, double lon, double lat) {
            AppendRecord(hike.stores.pastTrackPoints, [&](PastTrackPoint& p) {
                p.lon = lon;
                p.lat = lat;
            });
            // Unfilled records split the past track into runs of 1000 points. The third follows
            // the final point, making 3003 records, and is the last one, which PlainPaint leaves
            // out.
            if (i % 1000 == 999) AppendRecord(hike.stores.pastTrackPoints, [](PastTrackPoint&) {});
        });
        walk(600, 6.0, [&](int i, double lon, double lat) {
            AppendRecord(hike.stores.trailPoints, [&](TrailPoint& p) {
                p.lon = lon;
                p.lat = lat;
                // Records 0 to 149 form trail 1, 150 to 299 trail 2, and so on up to trail 4.
                p.trailNumber = static_cast<std::uint32_t>(1 + i / 150);
                if (i % 25 == 0) CopyField(p.name, Cp949FromUtf8("쉼터" + std::to_string(i)));
            });
        });
        // Trail 2 has unselected trails before and after it, so the pen has to change in both
        // directions.
        hike.selectedTrail.store(2);
        for (int i = 0; i < 12; ++i) {
            AppendRecord(hike.stores.mapMarks, [&](MapMark& m) {
                CopyField(m.name, Cp949FromUtf8("봉우리 " + std::to_string(i)));
                m.lon = kWest + (100 * i) * kDeg;
                m.lat = kNorth - (90 * i + 40) * kDeg;
            });
        }
    }
    ~Scene() { ReleaseStores(hike.stores); }
};

// Pixel (x, y) ends up at index y * kW + x, so two results can be compared element by element.
std::vector<ColorRef> Pixels(WindowHandle surface) {
    std::vector<ColorRef> pixels;
    pixels.reserve(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            ColorRef c = 0;
            ReadSurfacePixel(surface, x, y, c);
            pixels.push_back(c);
        }
    }
    return pixels;
}

}  // namespace

TEST(MapViewPixels, SameAsEveryCallSentInOrder) {
    TestApp();
    struct Case {
        const char* legend;
        double step;   // bitmap px per point
        double zoom;
        int centreX, centreY;  // bitmap px under the window centre
    };
    // The step is multiplied by the zoom on screen: 0.24 at zoom 0.3 is 0.072 pixels, many points
    // to a pixel, while 3 at zoom 3 is 9 pixels, more than the spacing of the squares.
    static const Case cases[] = {
        {"walking, zoom 1", 0.24, 1.0, 600, 600},
        {"walking, zoom 0.3", 0.24, 0.3, 600, 600},
        {"walking, zoom 3", 0.24, 3.0, 600, 600},
        {"dense, zoom 1", 3.0, 1.0, 600, 600},
        {"dense, zoom 3, off centre", 3.0, 3.0, 300, 900},
        {"dense, zoom 0.3, map edge", 3.0, 0.3, 0, 0},
    };
    // Both surfaces live through all the cases and PlainPaint does not clear its own. At zoom 0.3
    // the map is only 360 pixels wide, so older pixels can remain around it, and the two surfaces
    // must go through the same sequence of scenes.
    WindowHandle mine = CreateMemorySurface(kW, kH);
    WindowHandle plain = CreateMemorySurface(kW, kH);
    for (const Case& c : cases) {
        Scene scene(7, c.step);
        MapView& v = scene.screen.view;
        v.zoom = v.previousZoom = c.zoom;
        // Puts the chosen bitmap pixel under the window centre: for centre (300, 900) at zoom 3
        // the origin is 240 - 900 = -660 and 268 - 2700 = -2432.
        v.originX = TruncToInt32(kW / 2 - c.centreX * c.zoom);
        v.originY = TruncToInt32(kH / 2 - c.centreY * c.zoom);
        // Twice: the second paint works from what the first kept.
        for (int round = 0; round < 2; ++round) {
            DeviceContext* dc = GetDC(mine);
            PaintMapView(dc, kW, kH, scene.screen, scene.hike, scene.settings, MapOverlayState{});
            ReleaseDC(mine, dc);
            dc = GetDC(plain);
            PlainPaint(dc, scene.screen, scene.hike);
            ReleaseDC(plain, dc);
            const std::vector<ColorRef> a = Pixels(mine), b = Pixels(plain);
            // Counting first gives one message per paint instead of up to 257280, one for each
            // pixel.
            std::size_t differing = 0;
            for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
            EXPECT_EQ(differing, 0u) << c.legend << ", paint " << round + 1;
            // The newest record moves with the fix between paints.
            StoreAt(scene.hike.stores.trackPoints, StoreCount(scene.hike.stores.trackPoints)).lon += 40 * kDeg;
        }
    }
    DestroyMemorySurface(mine);
    DestroyMemorySurface(plain);
}
