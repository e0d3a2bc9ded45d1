#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "runtime/resources.h"

namespace start_pictures_test {

namespace {

// Width and height from the PNG header, 0 when it is none.
void PngSize(const void* data, size_t size, uint32_t* width, uint32_t* height) {
    *width = *height = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < 24 || std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4))
        return;
    auto be32 = [](const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; };
    *width = be32(bytes + 16);
    *height = be32(bytes + 20);
}

// Both pictures come with the program and are found through the opener.
TEST(StartPictures, IconAndLogoArePngs) {
    size_t size = 0;
    uint32_t width, height;
    const void* icon = main_icon_image(&size);
    PngSize(icon, size, &width, &height);
    EXPECT_EQ(width, 16u);
    EXPECT_EQ(height, 16u);
    const void* logo = logo_image(&size);
    PngSize(logo, size, &width, &height);
    EXPECT_EQ(width, 96u);
    EXPECT_EQ(height, 96u);
}

}  // namespace

}  // namespace start_pictures_test
