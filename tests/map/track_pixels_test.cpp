#include "map/track_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "map/map_view.h"

namespace {

constexpr int kW = 240, kH = 268;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One coordinate each, with the pixel and window test worked by hand:
// truncation toward zero, saturation at the int32 limits with NaN at the
// lower one, and "strictly inside" excluding 0 and W or H themselves.
struct PixelCase {
    const char* legend;
    double x, y;          // window px, unrounded
    std::int32_t ix, iy;  // window px
    bool inside;
};
const PixelCase kPixelCases[] = {
    {"plain point", 10.9, 20.1, 10, 20, true},
    {"just inside the top-left", 1e-9, 1e-9, 0, 0, true},
    {"on the left edge", 0.0, 50.0, 0, 50, false},
    {"negative zero", -0.0, 50.0, 0, 50, false},
    {"just left of the window", -0.5, 50.0, 0, 50, false},
    {"on the right edge", kW, 50.0, kW, 50, false},
    {"just inside the right edge", kW - 1e-9, 50.0, kW - 1, 50, true},
    {"on the bottom edge", 50.0, kH, 50, kH, false},
    {"just inside the bottom", 50.0, kH - 1e-9, 50, kH - 1, true},
    {"NaN x", kNaN, 50.0, INT32_MIN, 50, false},
    {"NaN y", 50.0, kNaN, 50, INT32_MIN, false},
    {"both infinite", kInf, -kInf, INT32_MAX, INT32_MIN, false},
    {"huge", 1e300, -1e300, INT32_MAX, INT32_MIN, false},
    {"at the int32 limits", 2147483647.9, -2147483648.9, INT32_MAX, INT32_MIN, false},
    {"inside the int32 limits", 2147483646.5, -2147483647.5, 2147483646, -2147483647, false},
    {"negative truncates toward zero", -3.9, 7.9, -3, 7, false},
};

// What both paths must give for the positions of the table, taken in a
// run that starts at `offset` so that each case falls in either lane of
// a pair and in the odd tail.
struct Pixels {
    std::vector<std::int32_t> ix, iy;
    std::vector<std::uint8_t> inside;
};
Pixels PixelsOfRun(const std::vector<double>& sx, const std::vector<double>& sy, TrackPath path) {
    Pixels p{std::vector<std::int32_t>(sx.size()), std::vector<std::int32_t>(sx.size()),
             std::vector<std::uint8_t>(sx.size())};
    TrackPixels(sx.data(), sy.data(), sx.size(), kW, kH, p.ix.data(), p.iy.data(), p.inside.data(), path);
    return p;
}

}  // namespace

TEST(TrackPixels, BothPathsGiveTheHandWorkedPixels) {
    for (std::size_t offset = 0; offset < 3; ++offset) {
        std::vector<double> sx(offset, 100.0), sy(offset, 100.0);
        for (const PixelCase& c : kPixelCases) {
            sx.push_back(c.x);
            sy.push_back(c.y);
        }
        for (const TrackPath path : {TrackPath::Fastest, TrackPath::Plain}) {
            const Pixels p = PixelsOfRun(sx, sy, path);
            for (std::size_t i = 0; i < std::size(kPixelCases); ++i) {
                const PixelCase& c = kPixelCases[i];
                SCOPED_TRACE(std::string(c.legend) + ", offset " + std::to_string(offset) +
                             (path == TrackPath::Plain ? ", plain" : ", fastest"));
                EXPECT_EQ(p.ix[offset + i], c.ix);
                EXPECT_EQ(p.iy[offset + i], c.iy);
                EXPECT_EQ(p.inside[offset + i] != 0, c.inside);
            }
        }
    }
}

// The squares of a walk: each point inside more than kSquareThinning px
// from the last square in either direction becomes the next. Pairs are
// passed over together by the fast path, so the cases put squares in
// either lane, both, and next to NaN and points outside.
TEST(TrackPixels, BothPathsThinTheSameSquares) {
    struct Walk {
        const char* legend;
        std::vector<double> x, y;  // window px
        double lastX, lastY;       // the last square before the walk
        std::vector<std::uint8_t> squares;  // worked by hand
    };
    const Walk walks[] = {
        {"a square every third point", {10, 12, 14, 16, 18, 20, 22}, {50, 50, 50, 50, 50, 50, 50}, 0, 50, {0, 3, 6}},
        {"exactly 5 px is not far enough", {5, 5.5, 10}, {50, 50, 50}, 0, 50, {1}},
        {"both lanes of a pair", {100, 200, 100, 200}, {50, 50, 60, 60}, 0, 0, {0, 1, 2, 3}},
        {"y alone moves", {30, 30, 30}, {50, 56, 57}, 30, 50, {1}},
        {"NaN is never inside and never far", {kNaN, 40, kNaN}, {50, 50, kNaN}, 0, 50, {1}},
        {"outside points are passed over", {-10, 300, 50, 50}, {50, 50, 50, 300}, 0, 50, {2}},
        {"a NaN last square makes nothing far", {10, 200}, {10, 200}, kNaN, kNaN, {}},
        {"odd tail", {10, 20, 30, 40, 50}, {10, 10, 10, 10, 10}, 0, 10, {0, 1, 2, 3, 4}},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.legend);
        const Pixels p = PixelsOfRun(w.x, w.y, TrackPath::Plain);
        std::vector<std::uint8_t> found[2];
        double last[2][2];
        for (int k = 0; k < 2; ++k) {
            std::vector<std::uint8_t> at(w.x.size());
            double lastX = w.lastX, lastY = w.lastY;
            const std::size_t n = ThinnedSquares(w.x.data(), w.y.data(), p.inside.data(), w.x.size(), lastX, lastY,
                                                 at.data(), k == 0 ? TrackPath::Fastest : TrackPath::Plain);
            found[k].assign(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(n));
            last[k][0] = lastX;
            last[k][1] = lastY;
        }
        EXPECT_EQ(found[1], w.squares);
        EXPECT_EQ(found[0], found[1]);
        for (int c = 0; c < 2; ++c) {
            if (std::isnan(last[1][c])) EXPECT_TRUE(std::isnan(last[0][c]));
            else EXPECT_EQ(last[0][c], last[1][c]);
        }
    }
}
