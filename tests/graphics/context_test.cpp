// The drawing-context contract on screen and image contexts.
#include "graphics/context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "graphics/image.h"
#include "memory_screen.h"

namespace context_test {

namespace {

const uint32_t kWhite = GrRgb(255, 255, 255);
const uint32_t kRed = GrRgb(255, 0, 0);

// Each test gets its own open 32 by 32 screen with four bytes per pixel. The helpers read
// framebuffer memory directly, so a context's clip or origin cannot distort what is checked.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(screen.Open()); }
    // What the framebuffer holds at (x, y), as a colour.
    uint32_t At(int x, int y) {
        // The word is copied out rather than read through a cast pointer, which avoids alignment
        // and aliasing trouble. Red sits in bits 16 to 23, and the top byte is ignored.
        uint32_t word;
        std::memcpy(&word, screen.Pixel(x, y), 4);
        return GrRgb((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
    }
    // Counts exact matches over the whole screen, so a stray pixel outside the expected area shows
    // up as well.
    int Painted(uint32_t colour) {
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) n += At(x, y) == colour;
        return n;
    }
    MemoryScreen screen{32, 32, 32};
};

TEST_F(ContextTest, OriginAndBasePosition) {
    std::unique_ptr<GrContext> c(GrScreen.screen_factory(GrRegion(GrRect{10, 10, 20, 20}), 10, 10));
    c->SetForeground(kWhite);
    c->DrawPoint(0, 0);
    EXPECT_EQ(At(10, 10), kWhite);
    c->DrawPoint(10, 10);  // absolute (20, 20): outside the region
    EXPECT_EQ(Painted(kWhite), 1);

    auto whole = screen.Context();
    whole->SetOrigin(10, 20);
    int32_t x = 0, y = 0;
    whole->GetOrigin(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    whole->SetForeground(kRed);
    whole->DrawPoint(0, 0);
    EXPECT_EQ(At(10, 20), kRed);
    // Setting an origin replaces the earlier one instead of adding to it: after (10, 20), setting
    // (0, 0) reads back as zero.
    whole->SetOrigin(0, 0);
    whole->GetOrigin(&x, &y);
    EXPECT_EQ(x + y, 0);
}

TEST_F(ContextTest, ClipRules) {
    // The region is given in absolute coordinates. With the base at (4, 4), its 8 by 8 pixels run
    // from 0 to 8 for the calls below.
    std::unique_ptr<GrContext> c(GrScreen.screen_factory(GrRegion(GrRect{4, 4, 12, 12}), 4, 4));
    c->SetClipRegion(GrRegion(GrRect{-100, -100, 100, 100}));
    GrRegion clip;
    c->GetClipRegion(&clip);
    GrRect bounds;
    GrRegionBounds(&clip, &bounds);
    EXPECT_EQ(bounds, (GrRect{0, 0, 8, 8}));  // the visible area, in context coordinates
    c->GetClipBounds(&bounds);
    EXPECT_EQ(bounds, (GrRect{0, 0, 8, 8}));

    c->SetForeground(kWhite);
    c->ExcludeClipRect(GrRect{0, 0, 8, 8});
    c->FillRegion(GrRegion(GrRect{0, 0, 8, 8}));
    EXPECT_EQ(Painted(kWhite), 0);
    // Resetting goes back to the base region, not to the whole screen: the oversized fill that
    // follows paints 8 * 8 = 64 pixels.
    c->ResetClip();
    c->FillRegion(GrRegion(GrRect{-5, -5, 50, 50}));
    EXPECT_EQ(Painted(kWhite), 64);

    // A clip outside the base region is empty: nothing is drawn or read.
    c->SetClipRegion(GrRegion(GrRect{20, 20, 30, 30}));
    c->SetForeground(kRed);
    // The clip set above lies at absolute 24 to 34, while the region ends at 12, so even a fill
    // over the full area has nothing to paint.
    c->FillRegion(GrRegion(GrRect{0, 0, 32, 32}));
    EXPECT_EQ(Painted(kRed), 0);
    // The pixel at absolute (5, 5) is white from the earlier fill; 0 comes back because reads obey
    // the clip too.
    EXPECT_EQ(c->ReadPixel(1, 1), 0u);
}

TEST_F(ContextTest, StippleAndRasterFunction) {
    auto c = screen.Context();
    // The lowest bit is the leftmost column: 0x55 sets columns 0, 2, 4 and 6, and 0xAA the others.
    // A 4 by 4 area therefore has 8 set and 8 clear pixels.
    const uint8_t checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    c->SetForeground(kWhite);
    c->SetBackground(kRed);
    // With true as the last argument, clear bits leave the pixel alone; with false they are
    // painted in the background colour.
    c->SetStipple(checker, 0, 0, true);
    c->FillRegion(GrRegion(GrRect{0, 0, 4, 4}));
    EXPECT_EQ(Painted(kWhite), 8);
    EXPECT_EQ(At(0, 0), kWhite);
    EXPECT_EQ(At(1, 0), 0u);
    c->SetStipple(checker, 0, 0, false);
    c->FillRegion(GrRegion(GrRect{0, 0, 4, 4}));
    EXPECT_EQ(At(1, 0), kRed);
    EXPECT_EQ(Painted(kRed), 8);

    // A stipple set at (1, 0) moves the pattern one column right.
    c->SetStipple(checker, 1, 0, false);
    // Column 1 now takes pattern bit 0, which is set, so the pixel that was red turns white.
    c->DrawPoint(1, 0);
    EXPECT_EQ(At(1, 0), kWhite);

    // Any function but copy inverts; twice restores.
    const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    c->SetStipple(solid, 0, 0, false);
    c->SetFunction(7);
    EXPECT_EQ(c->GetFunction(), 7);
    // All bytes are compared, not just the colours, so the second fill must undo the first in
    // every byte of each pixel.
    std::vector<uint8_t> before(screen.fb->memory(), screen.fb->memory() + 32 * 32 * 4);
    c->FillRegion(GrRegion(GrRect{0, 0, 6, 6}));
    // This pixel lies outside the 4 by 4 area painted earlier, so it was black and inverts to
    // white.
    EXPECT_EQ(At(5, 5), kWhite);
    c->FillRegion(GrRegion(GrRect{0, 0, 6, 6}));
    EXPECT_EQ(std::vector<uint8_t>(screen.fb->memory(), screen.fb->memory() + 32 * 32 * 4), before);
}

TEST_F(ContextTest, ImageStippleIgnoresTheOrigin) {
    GrImage image(8, 8, kGrImageRgb);
    std::unique_ptr<GrContextI> c(GrImageContextFor(&image));
    const uint8_t dot[8] = {0x01, 0, 0, 0, 0, 0, 0, 0};
    c->SetForeground(kWhite);
    c->SetOrigin(3, 5);
    c->SetStipple(dot, 0, 0, true);
    // With the origin at (3, 5) this rectangle covers absolute (0, 0) to (8, 8), one full period
    // of the pattern, so the single dot must show up exactly once.
    c->FillRegion(GrRegion(GrRect{-3, -5, 5, 3}));
    uint32_t word;
    std::memcpy(&word, image.pixels, 4);
    EXPECT_EQ(word, kWhite);  // pattern bit (0, 0) stays at absolute (0, 0)

    // On a screen context the same calls shift the pattern by the origin.
    auto s = screen.Context();
    s->SetForeground(kWhite);
    s->SetOrigin(3, 5);
    s->SetStipple(dot, 0, 0, true);
    s->FillRegion(GrRegion(GrRect{-3, -5, 5, 3}));
    EXPECT_EQ(At(0, 0), 0u);
    EXPECT_EQ(At(3, 5), kWhite);
}

TEST_F(ContextTest, BaseOriginAndRegionOfImageContexts) {
    GrImage image(16, 16, kGrImageRgb);
    std::unique_ptr<GrContextI> c(GrImageContextFor(&image));
    c->SetBaseOrigin(10, 20);
    c->SetOrigin(1, 2);
    int32_t x, y;
    // The origin reads back without the base: (1, 2), not (11, 22).
    c->GetOrigin(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);

    c->SetBaseOrigin(8, 8);
    // The base region counts from the base origin, so 0 to 4 lands on absolute 8 to 12. The origin
    // (1, 2) set earlier does not move it.
    c->SetBaseRegion(GrRegion(GrRect{0, 0, 4, 4}));
    c->SetForeground(kWhite);
    c->SetClipRegion(GrRegion(GrRect{-50, -50, 50, 50}));
    c->FillRegion(GrRegion(GrRect{-50, -50, 50, 50}));
    // Both an oversized clip and a reset one must stay within the base region. The pixels are
    // checked after both fills, so a leak from either one is caught.
    c->ResetClip();
    c->FillRegion(GrRegion(GrRect{-50, -50, 50, 50}));
    int painted = 0;
    for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 16; ++px) {
            uint32_t word;
            std::memcpy(&word, image.pixels + (py * 16 + px) * 4, 4);
            bool inside = px >= 8 && px < 12 && py >= 8 && py < 12;
            EXPECT_EQ(word == kWhite, inside) << px << "," << py;
            painted += word == kWhite;
        }
    EXPECT_EQ(painted, 16);
}

TEST_F(ContextTest, ImageTransfers) {
    auto c = screen.Context();
    GrImage source(4, 2, 0);
    std::unique_ptr<GrContextI> ic(GrImageContextFor(&source));
    ic->SetForeground(kRed);
    ic->FillRegion(GrRegion(GrRect{0, 0, 4, 2}));
    ic->SetForeground(kWhite);
    ic->DrawPoint(3, 1);

    // Source column 1 goes to x = 10, so the white pixel at (3, 1) lands on (12, 11). The right
    // edge 13 is exclusive.
    c->DrawImage(GrRect{10, 10, 13, 12}, source, 1, 0);  // columns 1..3
    EXPECT_EQ(At(10, 10), kRed);
    EXPECT_EQ(At(12, 11), kWhite);
    EXPECT_EQ(At(13, 11), 0u);

    // A mask of another size draws nothing.
    GrBitmap narrow(3, 2);
    // Every mask bit is set, so only the differing width can be the reason that nothing is drawn.
    std::memset(narrow.bits, 0xFF, 2);
    c->DrawImageMasked(GrRect{0, 0, 4, 2}, source, narrow, 0, 0);
    EXPECT_EQ(At(0, 0), 0u);
    GrBitmap mask(4, 2);
    const uint8_t bits[2] = {0x08, 0x08};  // column 3 only
    GrBitmapSetBits(&mask, bits);
    c->DrawImageMasked(GrRect{0, 0, 4, 2}, source, mask, 0, 0);
    EXPECT_EQ(At(2, 1), 0u);
    EXPECT_EQ(At(3, 1), kWhite);

    // Absolute transfers are cut to the surface and to the image.
    GrImage wide(8, 4, 0);
    std::unique_ptr<GrContextI> wc(GrImageContextFor(&wide));
    for (int col = 0; col < 8; ++col) {
        // Each column gets its own red value, ten times its number, so a pixel read back tells
        // which source column it came from.
        wc->SetForeground(GrRgb(col * 10, 0, 0));
        wc->FillRegion(GrRegion(GrRect{col, 0, col + 1, 4}));
    }
    // Cutting the left edge also skips source columns: x = 0 shows column 2 (20) and x = 5 shows
    // column 7 (70).
    c->PutImage(GrRect{-2, 0, 6, 4}, wide, 0, 0);
    EXPECT_EQ(At(0, 0), GrRgb(20, 0, 0));
    EXPECT_EQ(At(5, 3), GrRgb(70, 0, 0));
    EXPECT_EQ(At(6, 0), 0u);
    // The surface ends at 32, so only columns 0 to 3 fit, and x = 31 shows column 3 (30).
    c->PutImage(GrRect{28, 20, 40, 24}, wide, 0, 0);
    EXPECT_EQ(At(31, 20), GrRgb(30, 0, 0));

    GrImage back(3, 1, 0);
    c->GetImage(GrRect{0, 0, 3, 1}, back, 0, 0);
    uint32_t word;
    // Byte 8 is the third pixel, taken from x = 2, where the first transfer put column 4 (40).
    std::memcpy(&word, back.pixels + 8, 4);
    EXPECT_EQ(word, 40u << 16);
    GrImage read(2, 1, 0);
    c->SetOrigin(1, 0);
    // ReadImage follows the origin: its pixel 0 comes from x = 1, which holds column 3 (30).
    c->ReadImage(GrRect{0, 0, 2, 1}, read, 0, 0);
    std::memcpy(&word, read.pixels, 4);
    EXPECT_EQ(word, 30u << 16);
}

TEST_F(ContextTest, BitmapsPaintSetBitsOrBoth) {
    auto c = screen.Context();
    GrBitmap bitmap(3, 1);
    // Bits 0 and 2 are set. FillBitmap leaves the middle pixel as it was, while DrawBitmap paints
    // it in the background colour.
    const uint8_t bits[1] = {0x05};
    GrBitmapSetBits(&bitmap, bits);
    c->SetForeground(kWhite);
    c->SetBackground(kRed);
    c->FillBitmap(0, 0, bitmap);
    EXPECT_EQ(At(0, 0), kWhite);
    EXPECT_EQ(At(1, 0), 0u);
    c->DrawBitmap(0, 1, bitmap);
    EXPECT_EQ(At(1, 1), kRed);
    EXPECT_EQ(At(2, 1), kWhite);
}

TEST(ContextFormats, TwentyFourBitPixelWritesExactlyThreeBytes) {
    auto device = GrMemoryFramebuffer::Preset(5, 3, 24);
    fb_fix_screeninfo fix = device->fix();
    // Four spare bytes follow the 5 * 3 * 3 = 45 bytes of pixels. They act as a guard, since a
    // four-byte write to the last pixel would spill into the first of them.
    fix.smem_len += 4;
    MemoryScreen screen(std::make_unique<GrMemoryFramebuffer>(fix, device->var()));
    ASSERT_TRUE(screen.Open());
    uint8_t* end = screen.fb->memory() + 5 * 3 * 3;
    std::memset(end, 0xA5, 4);
    auto c = screen.Context();
    c->SetForeground(kWhite);
    c->FillRegion(GrRegion(GrRect{4, 2, 5, 3}));
    // Any function but copy inverts, so this covers the read-and-write path as well; two points on
    // the same pixel bring it back to white.
    c->SetFunction(6);
    c->DrawPoint(4, 2);
    c->DrawPoint(4, 2);
    EXPECT_EQ(end[-1], 0xFF);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(end[i], 0xA5);
}

TEST(ContextFormats, InvertingBlackGivesWhiteInEveryFormat) {
    for (int bpp : {8, 15, 16, 24, 32}) {
        MemoryScreen screen(4, 4, bpp);
        ASSERT_TRUE(screen.Open());
        auto c = screen.Context();
        c->SetFunction(3);
        c->FillRegion(GrRegion(GrRect{0, 0, 1, 1}));
        uint32_t white = c->ReadPixel(0, 0);
        // Only the top three bits of each channel are compared, because formats with fewer bits
        // need not read back as a full 255.
        EXPECT_EQ(white & 0xE0E0E0, 0xE0E0E0u) << bpp;
    }
}

}  // namespace

}  // namespace context_test
