// Every drawing call of the Qt backend, pixel for pixel, against pictures
// kept in tests/data/pixels/. The backend draws some shapes by hand and
// caches text; these scenes pin down what it drew before any of that, so a
// faster path that moves a single pixel fails here.
//
// To draw the pictures afresh (only after a change meant to alter them):
//   VORNEKA_WRITE_PIXELS=1 ./gui_tests --gtest_filter='QtDrawingPixels*'
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/qt/qt_stamps.h"
#include "gui/qt_test_app.h"
#include "support/goldens.h"
#include "map/maker/map_writer.h"

namespace {

constexpr int kW = 160;
constexpr int kH = 120;

QString PixelsDir() { return QStringLiteral(VORNEKA_SOURCE_DIR "/tests/data/pixels"); }

QImage SurfacePicture(WindowHandle surface, int w, int h) {
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ColorRef c = 0;
            ReadSurfacePixel(surface, x, y, c);
            picture.setPixel(x, y, qRgb(RedOf(c), GreenOf(c), BlueOf(c)));
        }
    }
    return picture;
}

int Differing(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

struct DrawingScene {
    const char* name;
    std::function<void(DeviceContext*)> draw;
};

Font MakeFont(int height, int weight) {
    LogFont f;
    f.height = height;
    f.weight = weight;
    return CreateFontIndirect(f);
}

// A few objects shared by the scenes; each scene selects what it needs.
struct Objects {
    Pen red1 = CreatePen(PenStyle::Solid, 1, Rgb(255, 0, 0));
    Pen blue2 = CreatePen(PenStyle::Solid, 2, Rgb(0, 0, 255));
    Pen green3 = CreatePen(PenStyle::Solid, 3, Rgb(0, 160, 0));
    Pen black5 = CreatePen(PenStyle::Solid, 5, Rgb(0, 0, 0));
    Pen none = CreatePen(PenStyle::Null, 1, Rgb(0, 0, 0));
    Brush yellow = CreateSolidBrush(Rgb(255, 255, 0));
    Brush cyan = CreateSolidBrush(Rgb(0, 200, 200));
    Brush grey = CreateSolidBrush(Rgb(90, 90, 90));
    Brush hollow = [] {
        Brush b = CreateSolidBrush(Rgb(1, 2, 3));
        b.hollow = true;
        return b;
    }();
    Font big = MakeFont(18, 0);
    Font bold = MakeFont(12, 700);
    Font small = MakeFont(9, 0);
};
Objects& Obj() {
    static Objects objects;
    return objects;
}

void Line(DeviceContext* dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1);
    LineTo(dc, x2, y2);
}

// Spokes in every octant and on the axes, with lengths that step the error
// term differently, from a centre `c`.
void Spokes(DeviceContext* dc, Point c, int reach) {
    const int d[][2] = {{1, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 1}, {-1, 2}, {-1, 1}, {-2, 1}, {-1, 0}, {-2, -1},
                        {-1, -1}, {-1, -2}, {0, -1}, {1, -2}, {1, -1}, {2, -1}, {3, 1}, {-3, 2}, {5, -3}, {-1, -4}};
    int n = 0;
    for (const auto& v : d) {
        const int len = reach - (n++ % 4) * 3;
        Line(dc, c.x, c.y, c.x + v[0] * len / 2, c.y + v[1] * len / 2);
    }
}

std::vector<DrawingScene> Scenes() {
    return {
        {"lines_thin",
         [](DeviceContext* dc) {
             Spokes(dc, {40, 40}, 36);  // the stock black pen
             SelectObject(dc, Obj().red1);
             Spokes(dc, {120, 60}, 50);
             // Zero-length lines, lines into the edges and lines from far off.
             Line(dc, 5, 100, 5, 100);
             Line(dc, -20, 110, 200, 105);
             Line(dc, 150, -30, 130, 150);
             Line(dc, -100000, -100000, 100000, 100000);
             Line(dc, 0, 119, 159, 119);
             Line(dc, 159, 0, 159, 119);
             Line(dc, -5, -5, -1, 50);   // wholly outside
             Line(dc, 170, 10, 300, 90);
             // A chain: each LineTo goes on from where the last ended.
             MoveToEx(dc, 10, 80);
             for (int i = 0; i < 8; ++i) LineTo(dc, 10 + i * 7, 80 + (i % 2 ? 9 : 0) + i);
         }},
        {"lines_wide",
         [](DeviceContext* dc) {
             SelectObject(dc, Obj().blue2);
             Spokes(dc, {40, 45}, 36);
             Line(dc, 3, 3, 3, 3);
             SelectObject(dc, Obj().green3);
             Spokes(dc, {115, 45}, 40);
             Line(dc, -30, 100, 190, 112);
             SelectObject(dc, Obj().black5);
             Line(dc, 10, 70, 60, 110);
             Line(dc, 150, 118, 170, 130);
             SelectObject(dc, Obj().none);
             Line(dc, 0, 0, 159, 119);  // a null pen draws nothing
         }},
        {"rectangles",
         [](DeviceContext* dc) {
             Objects& o = Obj();
             // The stock pen and brush, then each pen width over a brush.
             Rectangle(dc, 2, 2, 20, 14);
             SelectObject(dc, o.yellow);
             int x = 24;
             for (const Pen& p : {o.red1, o.blue2, o.green3, o.black5}) {
                 SelectObject(dc, p);
                 Rectangle(dc, x, 2, x + 18, 16);
                 x += 22;
             }
             // Degenerate: empty, inverted, one and two pixels, narrower than the pen.
             int y = 24;
             for (const Pen& p : {o.red1, o.green3, o.black5}) {
                 SelectObject(dc, p);
                 Rectangle(dc, 4, y, 4, y + 10);
                 Rectangle(dc, 10, y, 9, y + 10);
                 Rectangle(dc, 14, y, 15, y + 10);
                 Rectangle(dc, 18, y, 20, y + 1);
                 Rectangle(dc, 24, y, 26, y + 2);
                 Rectangle(dc, 30, y, 33, y + 3);
                 Rectangle(dc, 38, y, 42, y + 10);
                 Rectangle(dc, 46, y, 55, y + 6);
                 y += 14;
             }
             // Null pen, hollow brush, both.
             SelectObject(dc, o.none);
             SelectObject(dc, o.cyan);
             Rectangle(dc, 70, 30, 90, 44);
             SelectObject(dc, o.red1);
             SelectObject(dc, o.hollow);
             Rectangle(dc, 94, 30, 114, 44);
             SelectObject(dc, o.green3);
             Rectangle(dc, 118, 30, 140, 50);
             SelectObject(dc, o.none);
             Rectangle(dc, 70, 48, 90, 60);
             // Clipped on every edge and covering everything round a corner.
             SelectObject(dc, o.grey);
             SelectObject(dc, o.blue2);
             Rectangle(dc, -5, 70, 12, 90);
             Rectangle(dc, 150, 70, 175, 95);
             Rectangle(dc, 60, -6, 80, 4);
             Rectangle(dc, 60, 110, 80, 140);
             Rectangle(dc, -100000, 100, 30, 100000);
             SelectObject(dc, o.red1);
             SelectObject(dc, o.yellow);
             Rectangle(dc, 100, 66, 104, 70);  // the 4 px squares the track uses
             Rectangle(dc, 107, 66, 113, 72);
         }},
        {"ellipses",
         [](DeviceContext* dc) {
             Objects& o = Obj();
             // Every small size, as the markers use, with the stock objects.
             for (int s = 0; s <= 12; ++s) Ellipse(dc, 2 + s * (s + 3) / 2, 2, 2 + s * (s + 3) / 2 + s, 2 + s);
             SelectObject(dc, o.cyan);
             int x = 2;
             for (const Pen& p : {o.red1, o.blue2, o.green3, o.black5, o.none}) {
                 SelectObject(dc, p);
                 Ellipse(dc, x, 22, x + 10, 32);
                 Ellipse(dc, x, 36, x + 24, 50);
                 Ellipse(dc, x, 54, x + 7, 75);
                 x += 30;
             }
             SelectObject(dc, o.hollow);
             SelectObject(dc, o.red1);
             Ellipse(dc, 10, 80, 30, 100);
             SelectObject(dc, o.black5);
             Ellipse(dc, 36, 80, 60, 100);
             // Clipped at the edges; inverted bounds.
             SelectObject(dc, o.yellow);
             SelectObject(dc, o.blue2);
             Ellipse(dc, -10, 100, 14, 130);
             Ellipse(dc, 145, 90, 175, 125);
             Ellipse(dc, 80, -12, 110, 8);
             Ellipse(dc, 90, 110, 70, 90);
             Ellipse(dc, 120, 100, 121, 101);
         }},
        {"polygons",
         [](DeviceContext* dc) {
             Objects& o = Obj();
             const Point triangle[] = {{10, 10}, {40, 15}, {20, 45}};
             Polygon(dc, triangle);
             SelectObject(dc, o.yellow);
             SelectObject(dc, o.red1);
             // The direction arrow's shape, and a concave one.
             const Point arrow[] = {{70, 10}, {80, 30}, {72, 26}, {72, 45}, {68, 45}, {68, 26}, {60, 30}};
             Polygon(dc, arrow);
             const Point concave[] = {{100, 10}, {150, 10}, {125, 25}, {150, 45}, {100, 45}, {115, 27}};
             SelectObject(dc, o.green3);
             Polygon(dc, concave);
             SelectObject(dc, o.none);
             SelectObject(dc, o.cyan);
             const Point quad[] = {{10, 60}, {50, 55}, {55, 85}, {5, 90}};
             Polygon(dc, quad);
             SelectObject(dc, o.hollow);
             SelectObject(dc, o.blue2);
             const Point star[] = {{90, 60}, {96, 80}, {75, 68}, {105, 68}, {84, 80}};
             Polygon(dc, star);
             // Clipped, and a two-point one (a line).
             SelectObject(dc, o.grey);
             SelectObject(dc, o.red1);
             const Point off[] = {{140, 70}, {190, 100}, {130, 140}};
             Polygon(dc, off);
             const Point two[] = {{20, 100}, {60, 115}};
             Polygon(dc, two);
         }},
        {"fill_rects",
         [](DeviceContext* dc) {
             Objects& o = Obj();
             FillRect(dc, {5, 5, 40, 30}, o.yellow);
             FillRect(dc, {20, 20, 21, 60}, o.grey);
             FillRect(dc, {45, 5, 45, 30}, o.cyan);  // empty
             FillRect(dc, {60, 30, 50, 10}, o.cyan); // inverted
             FillRect(dc, {-10, 70, 30, 130}, o.cyan);
             FillRect(dc, {140, -10, 200, 40}, o.grey);
             FillRect(dc, {70, 50, 120, 90}, o.hollow);
             FillRect(dc, {-100000, 100, 100000, 105}, o.yellow);
         }},
        {"text",
         [](DeviceContext* dc) {
             Objects& o = Obj();
             // Stock: black on opaque white, over a grey ground to show the cell.
             FillRect(dc, {0, 0, kW, kH}, o.grey);
             ExtTextOut(dc, 2, 1, u"Mark 12 ①②");
             ExtTextOut(dc, 2, 16, u"목표점 직선거리 35m");
             SetBkColor(dc, Rgb(255, 255, 0));
             SetTextColor(dc, Rgb(200, 0, 0));
             ExtTextOut(dc, 2, 31, u"1.25km 정상");
             SetBkMode(dc, BkMode::Transparent);
             SetTextColor(dc, Rgb(0, 255, 0));
             ExtTextOut(dc, 2, 46, u"1.25km 정상");  // the same text, another colour
             ExtTextOut(dc, 80, 46, u"1.26km");
             SelectObject(dc, o.big);
             ExtTextOut(dc, 2, 60, u"큰 글씨 Ag");
             SetBkMode(dc, BkMode::Opaque);
             ExtTextOut(dc, 90, 60, u"Ag");
             SelectObject(dc, o.bold);
             ExtTextOut(dc, 2, 82, u"굵게 Bold");
             SelectObject(dc, o.small);
             SetTextColor(dc, Rgb(255, 255, 255));
             SetBkColor(dc, Rgb(0, 0, 128));
             ExtTextOut(dc, 80, 84, u"작은 small");
             ExtTextOut(dc, 80, 84, u"");
             // Clipped at each edge.
             SelectObject(dc, Font{});  // a null font changes nothing
             ExtTextOut(dc, -12, 100, u"왼쪽 끝");
             ExtTextOut(dc, 130, 100, u"오른쪽 끝");
             ExtTextOut(dc, 60, -6, u"위쪽");
             ExtTextOut(dc, 60, 112, u"아래쪽");
             ExtTextOut(dc, 100, 20, std::string_view("UTF-8 ①"));
         }},
        {"text_extents",
         [](DeviceContext* dc) {
             // The cells GetTextExtent reports, drawn as boxes beside the text.
             Objects& o = Obj();
             SelectObject(dc, o.red1);
             SelectObject(dc, o.hollow);
             int y = 2;
             const Font fonts[] = {Font{}, o.big, o.bold, o.small};
             const char16_t* texts[] = {u"가", u"W", u"1.00km", u"중심거리 120m", u" "};
             for (const Font& f : fonts) {
                 if (f) SelectObject(dc, f);
                 int x = 2;
                 for (const char16_t* t : texts) {
                     const Size s = GetTextExtent(dc, t);
                     ExtTextOut(dc, x, y, t);
                     Rectangle(dc, x, y, x + s.cx, y + s.cy);
                     x += s.cx + 3;
                 }
                 y += 26;
             }
             const Size empty = GetTextExtent(dc, u"");
             Rectangle(dc, 140, 2, 141 + empty.cx, 3 + empty.cy);
         }},
        {"stretch_blt",
         [](DeviceContext* dc) {
             static const Bitmap bitmap = DecodeBitmap(MakeBmp24(37, 29, [](std::int32_t x, std::int32_t y) {
                 return static_cast<std::uint32_t>((x * 7 & 0xFF) << 16 | (y * 9 & 0xFF) << 8 | ((x ^ y) * 5 & 0xFF));
             }));
             ASSERT_TRUE(bitmap);
             const double zooms[] = {0.3, 1.0, 3.0, 1.7, 0.55};
             int x = -4;
             for (double z : zooms) {
                 const int w = static_cast<int>(37 * z + 0.5);
                 const int h = static_cast<int>(29 * z + 0.5);
                 StretchBlt(dc, x, 2, w, h, bitmap, 0, 0, 37, 29);
                 x += w + 2;
             }
             // Part of the source, off the edges, and empty or out-of-range sources.
             StretchBlt(dc, 2, 95, 40, 20, bitmap, 10, 5, 8, 4);
             StretchBlt(dc, 140, 100, 60, 60, bitmap, 0, 0, 37, 29);
             StretchBlt(dc, 50, 95, 30, 30, bitmap, 0, 0, 0, 29);
             StretchBlt(dc, 85, 95, 30, 20, bitmap, 30, 20, 20, 20);
             StretchBlt(dc, 120, 90, 0, 20, bitmap, 0, 0, 37, 29);
         }},
        {"mixed_state",
         [](DeviceContext* dc) {
             // Objects stay selected across calls and kinds of call.
             Objects& o = Obj();
             SelectObject(dc, o.red1);
             SelectObject(dc, o.cyan);
             for (int i = 0; i < 12; ++i) {
                 Rectangle(dc, 5 + i * 12, 5, 9 + i * 12, 9);
                 Line(dc, 7 + i * 12, 7, 19 + i * 12, 7 + i);
                 Ellipse(dc, 3 + i * 12, 30, 13 + i * 12, 40);
             }
             SetBkMode(dc, BkMode::Transparent);
             for (int i = 0; i < 6; ++i) ExtTextOut(dc, 5 + i * 25, 50 + (i % 2) * 20, i % 2 ? u"T30" : u"0.50km");
             SelectObject(dc, o.blue2);
             Ellipse(dc, 60, 90, 70, 100);
             SelectObject(dc, o.hollow);
             Rectangle(dc, 80, 90, 100, 110);
         }},
    };
}

TEST(QtDrawingPixels, EveryCallDrawsTheKeptPicture) {
    TestApp();
    const bool write = RegeneratingGoldens();
    if (write) QDir().mkpath(PixelsDir());
    for (const DrawingScene& scene : Scenes()) {
        SCOPED_TRACE(scene.name);
        WindowHandle surface = CreateMemorySurface(kW, kH);
        ASSERT_NE(surface, nullptr);
        DeviceContext* dc = GetDC(surface);
        ASSERT_NE(dc, nullptr);
        scene.draw(dc);
        ReleaseDC(surface, dc);
        const QImage actual = SurfacePicture(surface, kW, kH);
        DestroyMemorySurface(surface);
        const QString path = PixelsDir() + QStringLiteral("/%1.png").arg(QString::fromLatin1(scene.name));
        if (write) {
            ASSERT_TRUE(actual.save(path, "PNG"));
            continue;
        }
        const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull()) << "missing " << path.toStdString();
        ASSERT_EQ(expected.size(), actual.size());
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (actual.pixel(x, y) == expected.pixel(x, y)) continue;
                if (differing++ == 0) first = QPoint(x, y);
            }
        }
        if (differing > 0) {
            actual.save(QStringLiteral(VORNEKA_BINARY_DIR "/%1.actual.png").arg(QString::fromLatin1(scene.name)), "PNG");
        }
        EXPECT_EQ(differing, 0) << "first at " << first.x() << "," << first.y();
    }
}

// The context keeps a run of lines and fills and sends it at once, drawn
// under one lock, straight into the pixels and from wide-line stamps; with
// every kind of pen and brush it must
// give the pixels, and leave the position, of the same calls sent one by one.
TEST(QtDrawingPixels, RunsOfLinesAndFillsDrawAsTheCallsOneByOne) {
    TestApp();
    std::vector<LineOrFill> run;
    auto line = [&](int x1, int y1, int x2, int y2) { run.push_back({{x1, y1, x2, y2}, false}); };
    auto fill = [&](int l, int t, int r, int b) { run.push_back({{l, t, r, b}, true}); };
    // One-step lines inside and across every edge, and none at all.
    for (const auto& d : {std::array{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {0, 0}}) {
        line(20, 20, 20 + d[0], 20 + d[1]);
        line(0, 30, d[0], 30 + d[1]);
        line(kW - 1, 40, kW - 1 + d[0], 40 + d[1]);
        line(50, 0, 50 + d[0], d[1]);
        line(60, kH - 1, 60 + d[0], kH - 1 + d[1]);
        line(-1, -1, -1 + d[0], -1 + d[1]);
    }
    // Longer lines, also far off, and wide-line offsets that share a slot
    // of the run's memory.
    for (const auto& d : {std::array{5, 2}, {1, -20}, {1, 44}, {-1, 8}, {7, 8}, {2, -16}, {3, 0}, {-7, -7}, {40, 20},
                          {1, -20}}) {
        line(80, 60, 80 + d[0], 60 + d[1]);
        line(kW - 3, 10, kW - 3 + d[0], 10 + d[1]);
    }
    line(-100000, -100000, 100000, 100000);
    line(10, 110, 150, 90);
    // The 4 px squares wholly inside and clipped, other sizes, empty ones,
    // and fills over the lines drawn before them.
    fill(18, 18, 22, 22);
    fill(-2, 28, 2, 32);
    fill(kW - 2, 38, kW + 2, 42);
    fill(48, -2, 52, 2);
    fill(58, kH - 2, 62, kH + 2);
    fill(100, 100, 105, 103);
    fill(110, 100, 110, 110);
    fill(120, 100, 116, 104);
    line(16, 20, 24, 20);  // and a line over a fill
    const Brush noBrush{};
    for (const Pen& pen : {Pen{}, Obj().red1, Obj().blue2, Obj().green3, Obj().black5, Obj().none}) {
        for (const Brush& brush : {Obj().yellow, Obj().hollow, noBrush}) {
            std::vector<QImage> pictures;
            std::vector<Point> positions;
            for (const bool asRun : {true, false}) {
                WindowHandle surface = CreateMemorySurface(kW, kH);
                DeviceContext* dc = GetDC(surface);
                if (pen) SelectObject(dc, pen);
                for (const LineOrFill& c : run) {
                    if (c.fill) {
                        FillRect(dc, c.r, brush);
                    } else {
                        MoveToEx(dc, c.r.left, c.r.top);
                        LineTo(dc, c.r.right, c.r.bottom);
                    }
                    if (!asRun) GdiFlush(dc);  // each call reaches the surface on its own
                }
                Point at;
                MoveToEx(dc, 0, 0, &at);
                positions.push_back(at);
                ReleaseDC(surface, dc);
                pictures.push_back(SurfacePicture(surface, kW, kH));
                DestroyMemorySurface(surface);
            }
            const std::string legend = "pen " + std::to_string(pen.width) + (pen.style == PenStyle::Null ? " null" : "") +
                                       ", brush " + std::to_string(brush.id) + (brush.hollow ? " hollow" : "");
            EXPECT_EQ(Differing(pictures[0], pictures[1]), 0) << legend;
            EXPECT_EQ(positions[0], positions[1]) << legend;
        }
    }
}

// A memory surface drawn through the backend beside a picture QPainter
// draws itself, for tests that hold the backend's shortcuts to QPainter's
// pixels.
struct AgainstQPainter {
    const int w, h;
    WindowHandle surface = CreateMemorySurface(w, h);
    QImage expected = [this] {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(QColor(255, 255, 255));
        return picture;
    }();
    QPainter painter{&expected};
    DeviceContext* dc = GetDC(surface);
    Pen pen;
    Brush brush;

    explicit AgainstQPainter(int width = 320, int height = 200) : w(width), h(height) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
    }
    // Selects a pen of width `pw` (0: a null pen) and a brush into both.
    void Select(int pw, ColorRef penColour, bool hollow, ColorRef brushColour) {
        DeleteObject(pen);
        DeleteObject(brush);
        pen = CreatePen(pw == 0 ? PenStyle::Null : PenStyle::Solid, std::max(pw, 1), penColour);
        brush = CreateSolidBrush(brushColour);
        brush.hollow = hollow;
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        if (pw == 0) painter.setPen(Qt::NoPen);
        else painter.setPen(QPen(QColor(RedOf(penColour), GreenOf(penColour), BlueOf(penColour)), pw <= 1 ? 0 : pw));
        if (hollow) painter.setBrush(Qt::NoBrush);
        else painter.setBrush(QColor(RedOf(brushColour), GreenOf(brushColour), BlueOf(brushColour)));
    }
    // The pixels in which the two pictures differ.
    int Differences() {
        painter.end();
        ReleaseDC(surface, dc);
        const int differing = Differing(SurfacePicture(surface, w, h), expected);
        DestroyMemorySurface(surface);
        DeleteObject(pen);
        DeleteObject(brush);
        return differing;
    }
};

// Small ellipses are drawn from a picture made once per size and pen. The
// same ellipses drawn by QPainter itself, at every kind of place (inside,
// at the edges, partly off), must give the very same pixels.
TEST(QtDrawingPixels, EllipsesMatchQPainterWhereverTheyLie) {
    TestApp();
    AgainstQPainter both;
    ASSERT_NE(both.surface, nullptr);
    const int w = both.w, h = both.h;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(2, 70), x(-40, w + 10), y(-40, h + 10), colour(0, 255);
    const int widths[] = {1, 2, 3, 4, 5, 0};  // 0: a null pen
    // First the sizes the live display and the map use, touching each edge
    // from inside (the direction disc ends at the window's right edge) and
    // one pixel past it, with every pen; then anywhere at random.
    struct Placed {
        int left, top, right, bottom, pw;
        bool hollow;
    };
    std::vector<Placed> placed;
    for (const auto& [ew, eh] : {std::pair{6, 6}, std::pair{24, 24}, std::pair{7, 21}}) {
        for (const int pw : widths) {
            for (const int past : {0, 1}) {
                const int mid = 40 + ew * 3 + pw * 7;
                placed.push_back({w - ew + past, mid, w + past, mid + eh, pw, false});
                placed.push_back({mid, h - eh + past, mid + ew, h + past, pw, pw == 3});
                placed.push_back({-past, mid, ew - past, mid + eh, pw, false});
                placed.push_back({mid + 100, -past, mid + 100 + ew, eh - past, pw, false});
            }
        }
    }
    for (int i = 0; i < 1500; ++i) {
        const int left = x(random), top = y(random);
        placed.push_back({left, top, left + size(random), top + size(random), widths[i % 6], i % 7 == 3});
    }
    for (const Placed& e : placed) {
        const int pw = e.pw;
        const bool hollow = e.hollow;
        const ColorRef penColour = Rgb(colour(random), colour(random), colour(random));
        const ColorRef brushColour = Rgb(colour(random), colour(random), colour(random));
        both.Select(pw, penColour, hollow, brushColour);
        const int left = e.left, top = e.top, right = e.right, bottom = e.bottom;
        Ellipse(both.dc, left, top, right, bottom);
        both.painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    }
    EXPECT_EQ(both.Differences(), 0);
}

// Small polygons (the direction arrow as the course turns) are drawn from a
// picture made once per shape and pen; the same polygons drawn by QPainter,
// anywhere, in every pen and brush, edges and beyond, must match them.
TEST(QtDrawingPixels, PolygonsMatchQPainterWhereverTheyLie) {
    TestApp();
    AgainstQPainter both;
    ASSERT_NE(both.surface, nullptr);
    const int w = both.w, h = both.h;
    std::mt19937 random(13);
    std::uniform_int_distribution<int> x(-30, w + 30), y(-30, h + 30), step(-40, 40), colour(0, 255), count(1, 9);
    const int widths[] = {1, 2, 3, 0};  // 0: a null pen
    for (int i = 0; i < 2000; ++i) {
        std::vector<Point> points;
        // The arrow's shapes again and again at the window's right edge,
        // then anything at random, a few of them too far apart to stamp.
        const int n = i % 3 == 0 ? 3 : count(random);
        const int reach = i % 50 == 7 ? 200 : 1;
        const Point first = i % 3 == 0 ? Point{w - 12 - i % 4, 20} : Point{x(random), y(random)};
        points.push_back(first);
        for (int k = 1; k < n; ++k) points.push_back({first.x + step(random) * reach, first.y + step(random) / (1 + i % 3)});
        const ColorRef penColour = Rgb(colour(random), colour(random), colour(random));
        const ColorRef brushColour = Rgb(colour(random), colour(random), colour(random));
        both.Select(widths[i % 4], penColour, i % 7 == 5, brushColour);
        Polygon(both.dc, points);
        QPolygon polygon;
        for (const Point& p : points) polygon << QPoint(p.x, p.y);
        both.painter.drawPolygon(polygon);
    }
    EXPECT_EQ(both.Differences(), 0);
}

// Wide lines are drawn from a picture made once per offset and width; the
// same lines drawn by QPainter, anywhere, must match them pixel for pixel.
TEST(QtDrawingPixels, WideLinesMatchQPainterWhereverTheyLie) {
    TestApp();
    AgainstQPainter both;
    ASSERT_NE(both.surface, nullptr);
    const int w = both.w, h = both.h;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(-60, 60), x(-30, w + 30), y(-30, h + 30), colour(0, 255);
    for (int i = 0; i < 3000; ++i) {
        const int pw = 2 + i % 5;
        const ColorRef c = Rgb(colour(random), colour(random), colour(random));
        both.Select(pw, c, true, c);
        const int x1 = x(random), y1 = y(random);
        const int x2 = x1 + step(random) / (i % 3 + 1), y2 = y1 + step(random) / (i % 3 + 1);
        MoveToEx(both.dc, x1, y1);
        LineTo(both.dc, x2, y2);
        if (x1 != x2 || y1 != y2) {
            both.painter.setPen(QPen(QColor(RedOf(c), GreenOf(c), BlueOf(c)), pw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            both.painter.drawLine(x1, y1, x2, y2);
        }
    }
    EXPECT_EQ(both.Differences(), 0);
}

// Stamps are kept for a few thousand shapes, the least recently used
// dropped first: lines of more offsets than that, drawn twice over, must
// match QPainter after their stamps have been dropped and made again.
TEST(QtDrawingPixels, StampsDroppedAndMadeAgainMatchQPainter) {
    TestApp();
    AgainstQPainter both(120, 120);
    ASSERT_NE(both.surface, nullptr);
    const ColorRef c = Rgb(30, 60, 200);
    both.Select(2, c, true, c);
    both.painter.setPen(QPen(QColor(30, 60, 200), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    for (int round = 0; round < 2; ++round) {
        for (int dx = -48; dx <= 48; ++dx) {
            for (int dy = -48; dy <= 48; ++dy) {
                if (dx == 0 && dy == 0) continue;
                MoveToEx(both.dc, 60, 60);
                LineTo(both.dc, 60 + dx, 60 + dy);
                both.painter.drawLine(60, 60, 60 + dx, 60 + dy);
            }
        }
    }
    EXPECT_EQ(both.Differences(), 0);
}

// Texts drawn again come from a stamp of their first drawing. The same texts
// drawn by QPainter, in every font the program uses, must match them pixel
// for pixel and in width, the status line and plain names as well as texts
// Qt shapes (kerned pairs, ideographs from another font, combining marks,
// right-to-left script, a tab).
TEST(QtDrawingPixels, TextsMatchQPainterInEveryFont) {
    TestApp();
    constexpr int w = 480, h = 900;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> x(-30, w - 100), y(-10, h), colour(0, 255), number(0, 99999);
    auto formatted = [&](const char* format, auto... values) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, format, values...);
        return QString::fromUtf8(buffer);
    };
    std::vector<QString> texts;
    for (int i = 0; i < 150; ++i) {
        texts.push_back(formatted(" GPS시각 %02d:%02d:%02d, 고도 %0.1f, HDOP %0.1f ", number(random) % 24,
                                  number(random) % 60, number(random) % 60, number(random) / 37.0, number(random) / 9999.0));
        texts.push_back(formatted(" 목표점 직선거리(2D) %dm ", number(random)));
        texts.push_back(formatted("%d.%02dkm", number(random) % 100, number(random) % 100));
    }
    const std::vector<QString> plain = {u"약수터"_qs, u"보람봉 정상"_qs, u"T30"_qs, u"Mark 12"_qs, u"갈림길，샘"_qs,
                                        u"ABC가나다 123!@#$%^&*()_+-=[]{};':\",./<>?~`|"_qs, u"AVATAR To Ty W. LT"_qs,
                                        u"ffi fl ff"_qs, u"㈜ ㉠ ㄱㄴ ·…‰ ←→ ￦"_qs, u" "_qs};
    const std::vector<QString> shaped = {u"漢字 지명"_qs, u"e\u0301 café"_qs, u"مرحبا"_qs, u"a\tb"_qs,
                                         QString::fromUtf8("\xF0\x9F\x98\x80 웃음")};
    texts.insert(texts.end(), plain.begin(), plain.end());
    texts.insert(texts.end(), shaped.begin(), shaped.end());
    const std::pair<int, int> fonts[] = {{12, 0}, {12, 700}, {10, 0}, {16, 0}, {18, 0}};
    for (const auto& [height, weight] : fonts) {
        SCOPED_TRACE(height + weight);
        const Font font = MakeFont(height, weight);
        const qtbackend::DrawFont& f = qtbackend::DrawFontFor(font);
        AgainstQPainter both(w, h);
        ASSERT_NE(both.surface, nullptr);
        QPainter& painter = both.painter;
        DeviceContext* dc = both.dc;
        painter.setFont(f.font);
        SelectObject(dc, font);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const QString& q = texts[i];
            const std::u16string text = qtbackend::ToU16(q);
            const int left = x(random), top = y(random);
            const ColorRef ink = Rgb(colour(random), colour(random), colour(random));
            const ColorRef ground = Rgb(colour(random), colour(random), colour(random));
            const bool opaque = i % 2 == 0;
            // Two or three times at times: a text stamped at its second
            // drawing must draw as the first.
            for (int twice = 0; twice < (i % 5 == 0 ? 3 : 1); ++twice) {
                SetTextColor(dc, ink);
                SetBkColor(dc, ground);
                SetBkMode(dc, opaque ? BkMode::Opaque : BkMode::Transparent);
                ExtTextOut(dc, left, top + twice * 3, text);
                const int advance = QFontMetrics(f.font).horizontalAdvance(q);
                if (opaque) painter.fillRect(QRect(left, top + twice * 3, advance, qtbackend::CellHeight(font)), qtbackend::ToQColor(ground));
                painter.setPen(qtbackend::ToQColor(ink));
                painter.drawText(left, top + twice * 3 + qtbackend::BaselineOffset(font, f), q);
            }
            EXPECT_EQ(GetTextExtent(dc, text).cx, QFontMetrics(f.font).horizontalAdvance(q)) << q.toStdString();
        }
        EXPECT_EQ(both.Differences(), 0);
    }
}

// Texts, ellipses and wide lines keep their pictures while threads draw:
// workers drawing the same scenes at once on their own surfaces all get the
// picture one thread alone draws.
TEST(QtDrawingPixels, ConcurrentDrawingOfTheSameScenesGivesTheSamePictures) {
    TestApp();
    auto draw = [](WindowHandle surface, int round) {
        DeviceContext* dc = GetDC(surface);
        SelectObject(dc, Obj().blue2);
        SelectObject(dc, Obj().yellow);
        SetBkMode(dc, BkMode::Transparent);
        for (int i = 0; i < 60; ++i) {
            const int k = (i * 7 + round) % 60;  // each worker meets the shapes in another order
            Ellipse(dc, 5 + k % 10 * 15, 5 + k / 10 * 18, 11 + k % 10 * 15 + k % 4, 12 + k / 10 * 18);
            Line(dc, 4 + k % 10 * 15, 10 + k / 10 * 18, 14 + k % 10 * 15, 3 + k / 10 * 18 + k % 5);
            ExtTextOut(dc, k % 10 * 15, 104 + k / 10, u"거리 " + std::u16string(1, u'0' + k % 10));
        }
        ReleaseDC(surface, dc);
    };
    WindowHandle alone = CreateMemorySurface(kW, kH);
    draw(alone, 0);
    const QImage expected = SurfacePicture(alone, kW, kH);
    DestroyMemorySurface(alone);

    constexpr int kWorkers = 3;
    WindowHandle surfaces[kWorkers];
    for (WindowHandle& s : surfaces) s = CreateMemorySurface(kW, kH);
    std::vector<std::thread> workers;
    for (int t = 0; t < kWorkers; ++t) workers.emplace_back([&, t] { draw(surfaces[t], t * 13); });
    for (std::thread& w : workers) w.join();
    for (WindowHandle s : surfaces) {
        EXPECT_EQ(Differing(SurfacePicture(s, kW, kH), expected), 0);
        DestroyMemorySurface(s);
    }
}

}  // namespace
