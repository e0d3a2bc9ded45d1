// Skins stretched over rectangles and gradient bands, read back from an
// image they were drawn on.
#include <gtest/gtest.h>

#include <memory>

#include "app_fixture.h"
#include "toolkit/dc_window.h"
#include "toolkit/image.h"
#include "toolkit/skin.h"
#include "toolkit/visual.h"

namespace skin_test {

namespace {

class SkinTest : public toolkittest::AppFixture {
protected:
    void Open(int bpp) {
        OpenScreen(320, 200, bpp);
        visual = std::make_unique<FXVisual>(app.get(), 0);
        app->setDefaultVisual(visual.get());
    }
    std::unique_ptr<FXImage> Target(int32_t width, int32_t height) {
        auto image = std::make_unique<FXImage>(app.get(), nullptr, 0, width, height);
        image->create();
        return image;
    }
    std::unique_ptr<FXVisual> visual;
};

// A 3 x 3 picture: one colour for each of the nine parts.
constexpr FXColor kParts[3][3] = {
    {0x000010, 0x000020, 0x000030},
    {0x000040, 0x000050, 0x000060},
    {0x000070, 0x000080, 0x000090},
};

TEST_F(SkinTest, NinePartsOverFortyByTwenty) {
    Open(32);
    FXImage picture(app.get(), nullptr, IMAGE_OWNED | IMAGE_KEEP, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) picture.setPixel(x, y, kParts[y][x]);
    picture.create();
    auto target = Target(44, 24);
    FXDCWindow dc(target.get());
    dc.setForeground(0xFFFFFFFF);
    dc.fillRectangle(0, 0, 44, 24);
    dc.setForeground(0xFF123456);
    fxdrawskin(dc, FXRect(2, 2, 40, 20), &picture, FXRect(0, 0, 3, 3), SKIN_ALL);
    EXPECT_EQ(dc.getForeground(), 0xFF123456u);  // restored
    auto part = [&](int x, int y) { return dc.readPixel(x, y) & 0xFFFFFF; };
    // Corners kept.
    EXPECT_EQ(part(2, 2), kParts[0][0]);
    EXPECT_EQ(part(41, 2), kParts[0][2]);
    EXPECT_EQ(part(2, 21), kParts[2][0]);
    EXPECT_EQ(part(41, 21), kParts[2][2]);
    // Edges and centre repeated.
    for (int x : {3, 20, 40}) {
        EXPECT_EQ(part(x, 2), kParts[0][1]) << x;
        EXPECT_EQ(part(x, 21), kParts[2][1]) << x;
    }
    for (int y : {3, 12, 20}) {
        EXPECT_EQ(part(2, y), kParts[1][0]) << y;
        EXPECT_EQ(part(41, y), kParts[1][2]) << y;
        EXPECT_EQ(part(20, y), kParts[1][1]) << y;
    }
    // Nothing outside the rectangle.
    EXPECT_EQ(part(1, 1), 0xFFFFFFu);
    EXPECT_EQ(part(42, 22), 0xFFFFFFu);

    // Only the centre.
    auto centre = Target(10, 10);
    FXDCWindow only(centre.get());
    only.setForeground(0xFFFFFFFF);
    only.fillRectangle(0, 0, 10, 10);
    fxdrawskin(only, FXRect(0, 0, 10, 10), &picture, FXRect(0, 0, 3, 3), SKIN_CENTER);
    EXPECT_EQ(only.readPixel(5, 5) & 0xFFFFFF, kParts[1][1]);
    EXPECT_EQ(only.readPixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(SkinTest, StripsAreWidenedAcrossTheWidth) {
    Open(32);
    auto target = Target(20, 4);
    FXDCWindow dc(target.get());
    dc.setForeground(0xFFFFFFFF);
    dc.fillRectangle(0, 0, 20, 4);
    // A strip of 3 x 3 at (1, 0): each pixel its own colour.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            dc.setForeground(0xFF000000 | static_cast<FXColor>(0x10 * (y * 3 + x + 1)));
            dc.drawPoint(1 + x, y);
        }
    dc.setForeground(0xFF123456);
    auto at = [&](int x, int y) { return dc.readPixel(x, y) & 0xFFFFFF; };

    // Wide: copies side by side from x 4 over 8 columns, the last cut to 2.
    fxrepeatstrip(dc, FXRect(1, 0, 3, 3), 4, 8);
    EXPECT_EQ(dc.getForeground(), 0xFF123456u);
    for (int y = 0; y < 3; ++y)
        for (int x = 4; x < 12; ++x) EXPECT_EQ(at(x, y), at(1 + (x - 4) % 3, y)) << x << "," << y;
    EXPECT_EQ(at(12, 0), 0xFFFFFFu);
    EXPECT_EQ(at(4, 3), 0xFFFFFFu);  // below the strip's rows

    // Narrow: one column becomes lines across the width.
    fxrepeatstrip(dc, FXRect(2, 0, 1, 3), 13, 6);
    for (int y = 0; y < 3; ++y)
        for (int x = 13; x < 19; ++x) EXPECT_EQ(at(x, y), at(2, y)) << x << "," << y;
    EXPECT_EQ(at(19, 1), 0xFFFFFFu);

    // Nothing to widen.
    fxrepeatstrip(dc, FXRect(1, 0, 0, 3), 0, 20);
    fxrepeatstrip(dc, FXRect(1, 0, 3, 3), 0, 0);
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
}

TEST_F(SkinTest, GradientBands) {
    for (int bpp : {32, 16}) {
        SCOPED_TRACE(bpp);
        if (bpp == 16) {
            app.reset();
            app = std::make_unique<FXApp>();
        }
        Open(bpp);
        // Four rows from black to (0, 0, 200): steps k / 4 of the way; the
        // last band repeats step 3.
        auto target = Target(3, 4);
        FXDCWindow dc(target.get());
        dc.setForeground(0xFF000000);
        dc.setBackground(0xFFC80000);
        fxfillgradient(dc, FXRect(0, 0, 3, 4), 1);
        const FXColor expected[4] = {0x320000, 0x640000, 0x960000, 0x960000};
        for (int y = 0; y < 4; ++y) {
            const FXColor got = dc.readPixel(1, y) & 0xFFFFFF;
            if (bpp == 32)
                EXPECT_EQ(got, expected[y]) << y;
            else  // 5 bits of blue
                EXPECT_NEAR(static_cast<int>(got >> 16), static_cast<int>(expected[y] >> 16), 8) << y;
        }
        // Vertical bands left to right.
        auto wide = Target(4, 2);
        FXDCWindow across(wide.get());
        across.setForeground(0xFF000000);
        across.setBackground(0xFF0000C8);
        fxfillgradient(across, FXRect(0, 0, 4, 2), 0);
        if (bpp == 32) {
            EXPECT_EQ(across.readPixel(0, 1) & 0xFF, 0x32u);
        }
        visual.reset();
    }
}

}  // namespace

}  // namespace skin_test
