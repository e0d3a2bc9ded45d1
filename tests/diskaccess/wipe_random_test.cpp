#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "diskaccess/wipe_random.h"

namespace wipe_random_test {

namespace {

TEST(WipeRandom, ZeroSeedGivesPublishedValues) {
    std::array<std::uint8_t, WProgramRandom::seed_bytes> seed{};
    WProgramRandom random(seed);
    std::vector<std::uint32_t> values;
    for (int i = 0; i < 600; ++i)
        values.push_back(random.Next());
    // The first generation is handed out from its last word down.
    EXPECT_EQ(values[0], 0x182600f3u);
    EXPECT_EQ(values[1], 0x300b4a8du);
    EXPECT_EQ(values[2], 0x301b6622u);
    EXPECT_EQ(values[3], 0xb08acd21u);
    // Value 512 is the first word of the second generation.
    EXPECT_EQ(values[511], 0xf650e4c8u);
}

TEST(WipeRandom, TwoSeededGeneratorsDiffer) {
    WProgramRandom first, second;
    std::vector<std::uint32_t> a, b;
    for (int i = 0; i < 64; ++i) {
        a.push_back(first.Next());
        b.push_back(second.Next());
    }
    EXPECT_NE(a, b);
}

}  // namespace

}  // namespace wipe_random_test
