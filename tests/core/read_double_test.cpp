#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "core/text.h"

// Every decimal form a receiver or a track file holds reads exactly as the C
// library's own conversion reads it (in the C locale of the tests), whether
// it takes the short path for short mantissas or the full parse.
TEST(ReadDouble, AgreesWithStrtodBitForBit) {
    std::mt19937_64 random(20090312);
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + random() % 10);
        return s;
    };
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (random() % 4 == 0) text += '-';
        text += digits(1 + static_cast<int>(random() % 12));
        if (random() % 3 != 0) {
            text += '.';
            text += digits(static_cast<int>(random() % 14));
        }
        if (random() % 10 == 0) {
            text += 'e';
            text += std::to_string(static_cast<int>(random() % 40) - 20);
        }
        const double expected = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(ReadDouble(text), expected) << text;
    }
    static const char* const edges[] = {"9007199254740992.5", "9007199254740993", "0.1", "-0",
                                        "1234567890123456789.5", "0.0000000000000000000000001",
                                        "00000000000000000000000000012.5", "4808.9985"};
    for (const char* text : edges) EXPECT_EQ(ReadDouble(text), std::strtod(text, nullptr)) << text;
}
