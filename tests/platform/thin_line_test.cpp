#include "core/platform/thin_line.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Pixel {
    int x, y;
    bool operator==(const Pixel&) const = default;
};

// The stepping walked from its start, every step, kept where it falls on
// the surface: what the jump must reproduce.
std::vector<Pixel> Walked(Point a, Point b, int w, int h) {
    std::vector<Pixel> out;
    std::int64_t x = a.x, y = a.y;
    const std::int64_t dx = std::llabs(std::int64_t{b.x} - a.x), dy = std::llabs(std::int64_t{b.y} - a.y);
    const std::int64_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    std::int64_t err = (dx > dy ? dx : -dy) / 2;
    for (std::int64_t i = 0; i < std::max(dx, dy); ++i) {
        if (x >= 0 && y >= 0 && x < w && y < h) out.push_back({static_cast<int>(x), static_cast<int>(y)});
        const std::int64_t e = err;
        if (e > -dx) err -= dy, x += sx;
        if (e < dy) err += dx, y += sy;
    }
    return out;
}

std::vector<Pixel> Jumped(Point a, Point b, int w, int h) {
    std::vector<Pixel> out;
    ForEachThinLinePixel(a, b, w, h, [&](int x, int y) { out.push_back({x, y}); });
    return out;
}

}  // namespace

TEST(ThinLine, JumpingToTheSurfaceGivesThePixelsOfTheFullWalk) {
    std::mt19937 random(7);
    for (const int range : {12, 40, 400, 5000, 60000}) {
        std::uniform_int_distribution<int> coordinate(-range, range);
        for (int i = 0; i < 4000; ++i) {
            const Point a{coordinate(random), coordinate(random)}, b{coordinate(random), coordinate(random)};
            ASSERT_EQ(Jumped(a, b, 24, 17), Walked(a, b, 24, 17))
                << a.x << "," << a.y << " -> " << b.x << "," << b.y;
        }
    }
    for (const auto& [a, b] : {std::pair{Point{0, 0}, Point{10, 0}}, {Point{5, 5}, Point{5, 5}}, {Point{0, 0}, Point{7, 7}},
                               {Point{23, 16}, Point{-9, -3}}, {Point{-1, 3}, Point{30, 3}}}) {
        EXPECT_EQ(Jumped(a, b, 24, 17), Walked(a, b, 24, 17));
    }
    // Wholly on a large surface, longer than the lines a map draws, and
    // touching its last row and column.
    for (const auto& [a, b] : {std::pair{Point{0, 0}, Point{5999, 4999}}, {Point{5999, 0}, Point{0, 4321}},
                               {Point{17, 4999}, Point{5998, 4998}}, {Point{3000, 0}, Point{3001, 4999}}}) {
        EXPECT_EQ(Jumped(a, b, 6000, 5000), Walked(a, b, 6000, 5000));
    }
    EXPECT_TRUE(Jumped({0, 0}, {3, 3}, 0, 0).empty());
}

// Ends that saturated far off (a damaged map's coordinates): the line is
// drawn where it crosses the surface, with no overflow and no walk of
// billions of steps.
TEST(ThinLine, EndsFarOffCrossTheSurfaceWhereTheStraightLineDoes) {
    const Point farWest{INT32_MIN, 100}, farEast{INT32_MAX, 100};
    const std::vector<Pixel> across = Jumped(farWest, farEast, 240, 268);
    ASSERT_EQ(across.size(), 240u);
    EXPECT_EQ(across.front(), (Pixel{0, 100}));
    EXPECT_EQ(across.back(), (Pixel{239, 100}));
    const std::vector<Pixel> diagonal = Jumped({INT32_MIN, INT32_MIN}, {120, 134}, 240, 268);
    ASSERT_FALSE(diagonal.empty());
    EXPECT_EQ(diagonal.front(), (Pixel{0, 14}));  // slightly steeper than 45°: 134 - 120 at x = 0
    EXPECT_LT(diagonal.back().x, 120);
    EXPECT_TRUE(Jumped({INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, 240, 268).empty());
}
