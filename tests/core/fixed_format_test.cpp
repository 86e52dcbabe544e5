#include "core/fixed_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Printf(double value, int decimals, int width) {
    char text[kFixedTextSize + 64];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

std::string Formatted(double value, int decimals, int width) {
    char text[kFixedTextSize + 64];
    return {text, FormatFixed(text, value, decimals, width)};
}

// Values just beside and on a tie of the last decimal written.
void AddNearTies(std::vector<double>& values, double tie) {
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 1e300));
    values.push_back(std::nextafter(tie, -1e300));
}

}  // namespace

// Every track line, backup line and GPX number goes through this: its
// digits must be printf's, with the widths of "%10.6f" and "%9.6f".
TEST(FixedFormat, GivesPrintfsDigitsOverRandomValuesTiesAndExtremes) {
    const double max = std::numeric_limits<double>::max(), tiny = std::numeric_limits<double>::denorm_min();
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.625, 0.05, 0.15, 0.25, 0.35, 12.25,
                                  545.45, 1e-7, -1e-7, 5e-7, -5e-7, 5e-10, -5e-10, 179.9999995, 89.99999949999,
                                  9.9999995, 0.9999999999, 1e8, 123456789.5, 1e20, -3e15,
                                  // the largest coordinates, on and off the 6th decimal
                                  180.0, -180.0, 90.0, -90.0, 179.999999, -179.999999, 180.0000005, -89.9999995,
                                  // the integer part at the edge of 64 bits and beyond
                                  9007199254740993.0, 18446744073709549568.0, 18446744073709551616.0, 1e300, -1e300,
                                  max, -max, tiny, -tiny, std::numeric_limits<double>::min()};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> degrees(-180, 180), metres(-500, 9000), wide(-1e12, 1e12);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        values.push_back(degrees(random));
        values.push_back(static_cast<float>(metres(random)));
        values.push_back(wide(random));
        const double any = std::bit_cast<double>(bits(random));
        if (std::isfinite(any)) values.push_back(any);
        AddNearTies(values, (std::floor(degrees(random) * 1e6) + 0.5) / 1e6);
        AddNearTies(values, std::floor(metres(random)) + 0.05);
        AddNearTies(values, std::floor(wide(random)) + 0.5);
    }
    struct Format {
        int decimals, width;
    };
    for (const double v : values)
        for (const Format f : {Format{6, 10}, Format{6, 9}, Format{6, 0}, Format{1, 0}, Format{0, 3}, Format{9, 0}}) {
            ASSERT_EQ(Formatted(v, f.decimals, f.width), Printf(v, f.decimals, f.width))
                << v << " as %" << f.width << "." << f.decimals << "f";
        }
}

TEST(FixedFormat, SpellsNanAndInfinityAndTakesManyDecimals) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const double v : {inf, -inf, nan, -nan, 1.0 / 3, -2.0 / 3, 1e-30})
        for (const int decimals : {0, 1, 6, 10, 17, 40}) {
            EXPECT_EQ(Formatted(v, decimals, 12), Printf(v, decimals, 12)) << v << " with " << decimals;
        }
}

// printf's point follows LC_NUMERIC; the files' point does not.
TEST(FixedFormat, KeepsItsPointInAnyLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale here";
    const std::string got = Formatted(-126.5, 6, 0);
    std::string appended = "x";
    AppendFixed(appended, 37.25, 1, 6);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(got, "-126.500000");
    EXPECT_EQ(appended, "x  37.2");
}
