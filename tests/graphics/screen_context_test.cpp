// Screen contexts of every framebuffer format: the whole-span fills and
// inversions against pixel-by-pixel painting, inversion that undoes itself,
// the 24-bit pixel at the very end of the framebuffer, and blending.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/context.h"
#include "graphics/image.h"
#include "memory_screen.h"

namespace screen_context_test {

namespace {

const int kFormats[] = {8, 15, 16, 24, 32};

// Copies the whole video memory, not just the painted area, so comparing two copies reveals a
// stray write anywhere in it.
std::vector<uint8_t> Memory(MemoryScreen& screen) {
    size_t size = screen.fb->fix().smem_len;
    return std::vector<uint8_t>(screen.fb->memory(), screen.fb->memory() + size);
}

// Random bytes make neighbouring pixels differ, so a wrongly touched pixel is unlikely to go
// unnoticed. The same seed gives the same content.
void Scramble(MemoryScreen& screen, unsigned seed) {
    std::mt19937 random(seed);
    uint8_t* p = screen.fb->memory();
    for (size_t i = 0; i < screen.fb->fix().smem_len; ++i) p[i] = static_cast<uint8_t>(random());
}

struct Paint {
    const char* what;
    int function;
    uint8_t stipple_row;  // every row of the pattern
    bool transparent;
};

// 0xFF sets each pattern bit and 0x00 none, so those rows paint evenly, while 0x5A and 0x33 mix
// set and clear bits within a row.
const Paint kPaints[] = {
    {"solid", kGrFunctionCopy, 0xFF, false},
    {"background", kGrFunctionCopy, 0x00, false},
    {"opaque stipple", kGrFunctionCopy, 0x5A, false},
    {"transparent stipple", kGrFunctionCopy, 0x5A, true},
    {"invert", 7, 0xFF, false},
    {"invert opaque stipple", 7, 0x33, false},
    {"invert transparent stipple", 7, 0x33, true},
};

// Sets both colours, the stipple and the function each time, so nothing carries over from the
// previous paint on the same context.
void Prepare(GrContext* c, const Paint& paint) {
    uint8_t pattern[8];
    std::memset(pattern, paint.stipple_row, 8);
    c->SetForeground(GrRgb(0x12, 0xE4, 0x7B));
    c->SetBackground(GrRgb(0xC8, 0x21, 0x9F));
    c->SetStipple(pattern, 0, 0, paint.transparent);
    c->SetFunction(paint.function);
}

// Spans filled with the widest stores give what painting each pixel gives,
// at every start alignment and length, and touch nothing else.
TEST(ScreenContext, SpanFillsMatchPixelByPixelPainting) {
    for (int bpp : kFormats) {
        // The furthest span starts at 7 and is 21 long, ending at 28, so it fits in a row of 29.
        // Painting only row 1 leaves a row above and below to expose stray writes.
        MemoryScreen screen(29, 3, bpp);
        ASSERT_TRUE(screen.Open());
        auto c = screen.Context();
        for (const Paint& paint : kPaints) {
            Prepare(c.get(), paint);
            for (int x = 0; x < 8; ++x) {
                // Length 0 is included: no point is drawn for it, so the region fill must leave
                // the memory as it was.
                for (int n = 0; n <= 21; ++n) {
                    SCOPED_TRACE(testing::Message() << bpp << " bpp, " << paint.what << ", x " << x << ", n " << n);
                    Scramble(screen, static_cast<unsigned>(x * 100 + n));
                    std::vector<uint8_t> start = Memory(screen);
                    c->FillRegion(GrRegion(GrRect{x, 1, x + n, 2}));
                    std::vector<uint8_t> spans = Memory(screen);
                    // Puts the starting bytes back before the second painting. Inversion depends
                    // on what is already there, so both ways must start from the same content.
                    std::memcpy(screen.fb->memory(), start.data(), start.size());
                    for (int px = x; px < x + n; ++px) c->DrawPoint(px, 1);
                    ASSERT_EQ(spans, Memory(screen));
                }
            }
        }
    }
}

TEST(ScreenContext, InvertingTwiceRestoresEveryFormat) {
    GrRegion area(GrRect{1, 1, 18, 9});
    // The overlapping rectangles with a slot cut through them give several bands, some with two
    // spans: row 3 has [1,5) and [7,18). The area also reaches the screen's right and bottom
    // edges.
    GrRegionAddRect(&area, GrRect{3, 6, 37, 13});
    GrRegionSubtractRect(&area, GrRect{5, 2, 7, 11});
    for (int bpp : kFormats) {
        SCOPED_TRACE(bpp);
        MemoryScreen screen(37, 13, bpp);
        ASSERT_TRUE(screen.Open());
        Scramble(screen, 7);
        std::vector<uint8_t> before = Memory(screen);
        auto c = screen.Context();
        for (const Paint& paint : kPaints) {
            // Copying overwrites the old pixels, so a second fill could not bring them back.
            if (paint.function == kGrFunctionCopy) continue;
            SCOPED_TRACE(paint.what);
            Prepare(c.get(), paint);
            c->FillRegion(area);
            // Without this, a fill that did nothing would pass the check for restoring.
            EXPECT_NE(Memory(screen), before);
            c->FillRegion(area);
            // The memory is back at its starting content here, which lets the next paint compare
            // with the same copy.
            EXPECT_EQ(Memory(screen), before);
        }
        // Inverting black gives white in the format.
        std::memset(screen.fb->memory(), bpp == 8 ? 20 : 0, screen.fb->fix().smem_len);
        // Only the function changes; the colours and stipple are still those of the last paint in
        // the table.
        c->SetFunction(3);
        c->FillRegion(GrRegion(GrRect{0, 0, 1, 1}));
        // Compares just the top three bits of each channel, because formats with narrow channels
        // need not read back as exactly 255.
        EXPECT_EQ(c->ReadPixel(0, 0) & 0xE0E0E0, 0xE0E0E0u);
    }
}

// The memory framebuffer ends right before an inaccessible page: any access
// past the last pixel faults.
TEST(ScreenContext, LastTwentyFourBitPixelWritesExactlyItsThreeBytes) {
    // The last pixel starts at byte width * 9 - 3, which is 6, 15, 24 and 33, so the four widths
    // cover each alignment to 4 bytes.
    for (int width = 1; width <= 4; ++width) {
        SCOPED_TRACE(width);
        MemoryScreen screen(width, 3, 24);
        ASSERT_TRUE(screen.Open());
        size_t size = screen.fb->fix().smem_len;
        // Three rows of width * 3 bytes mean no padding, so the last pixel really ends where the
        // memory does.
        ASSERT_EQ(size, static_cast<size_t>(width) * 9);
        Scramble(screen, 3);
        std::vector<uint8_t> before = Memory(screen);
        auto c = screen.Context();
        int x = width - 1;
        c->SetForeground(GrRgb(1, 2, 3));
        c->FillRegion(GrRegion(GrRect{x, 2, x + 1, 3}));
        std::vector<uint8_t> after = Memory(screen);
        EXPECT_TRUE(std::equal(before.begin(), before.end() - 3, after.begin()));
        // The bytes are stored blue, green, red, so colour (1, 2, 3) appears in memory as 3, 2, 1.
        EXPECT_EQ(after[size - 3], 3);
        EXPECT_EQ(after[size - 2], 2);
        EXPECT_EQ(after[size - 1], 1);
        EXPECT_EQ(c->ReadPixel(x, 2), GrRgb(1, 2, 3));

        // Every other way of touching the last pixel stays inside as well.
        c->FillRegion(GrRegion(GrRect{0, 2, width, 3}));
        c->SetFunction(6);
        c->FillRegion(GrRegion(GrRect{0, 2, width, 3}));
        c->DrawPoint(x, 2);
        c->SetFunction(kGrFunctionCopy);
        c->DrawPoint(x, 2);
        c->BlendRegion(GrRegion(GrRect{x, 2, x + 1, 3}), 100);
        // From here on no pixel values are compared. The calls pass if none of them faults while
        // reading or writing at the edge.
        GrImage image(1, 1, 0);
        c->GetImage(GrRect{x, 2, x + 1, 3}, image, 0, 0);
        c->PutImage(GrRect{x, 2, x + 1, 3}, image, 0, 0);
        c->DrawImage(GrRect{x, 2, x + 1, 3}, image, 0, 0);
        c->ReadImage(GrRect{x, 2, x + 1, 3}, image, 0, 0);
        GrBitmap bit(1, 1);
        bit.bits[0] = 1;
        c->FillBitmap(x, 2, bit);
        c->DrawBitmap(x, 2, bit);
    }
}

TEST(ScreenContext, BlendingWithConstantAlpha) {
    for (int bpp : kFormats) {
        SCOPED_TRACE(bpp);
        MemoryScreen screen(8, 4, bpp);
        ASSERT_TRUE(screen.Open());
        auto c = screen.Context();
        c->SetForeground(GrRgb(204, 204, 204));
        c->FillRegion(GrRegion(GrRect{0, 0, 8, 4}));
        // Read back instead of assuming 204, since not every format can hold that value exactly.
        // Later checks compare with this.
        const uint32_t grey = c->ReadPixel(0, 0);
        std::vector<uint8_t> before = Memory(screen);
        GrAlphaOptions none{1, 1, 1, 0};
        c->SetForeground(GrRgb(255, 0, 0));
        // With a null image the foreground colour is what gets blended. Only the last option
        // differs between the two calls: 0 leaves the memory unchanged and 255 gives the red
        // expected below.
        c->DrawImageAlpha(GrRect{0, 0, 8, 4}, nullptr, 0, 0, none);
        EXPECT_EQ(Memory(screen), before);
        GrAlphaOptions opaque{1, 1, 1, 255};
        c->DrawImageAlpha(GrRect{0, 0, 1, 1}, nullptr, 0, 0, opaque);
        EXPECT_GE(GrRed(c->ReadPixel(0, 0)), 200u);
        EXPECT_EQ(GrGreen(c->ReadPixel(0, 0)), 0u);
        // Black at alpha 40 keeps 215/256 of what is there.
        c->SetForeground(0);
        c->BlendRegion(GrRegion(GrRect{1, 0, 3, 2}), 40);
        uint32_t dark = c->ReadPixel(1, 0);
        if (bpp == 24 || bpp == 32) {
            // 204 * 215 / 256 is 171.3, which becomes 171. The other formats round to what they
            // can store, so they are only held to a range.
            EXPECT_EQ(dark, GrRgb(171, 171, 171));
        }
        EXPECT_LT(GrGreen(dark), GrGreen(grey));
        EXPECT_GT(GrGreen(dark), 150u);
        // x 3 is the exclusive right edge of the blended area, so this neighbour must keep its
        // grey.
        EXPECT_EQ(c->ReadPixel(3, 0), grey);

        // An image with an alpha plane at absolute coordinates, cut to the
        // screen's corner: only its opaque pixel (1, 1) lands, at (0, 0).
        GrImage image(2, 2, kGrImageAlpha);
        std::memset(image.pixels, 0, 16);
        std::memset(image.alpha, 0, 4);
        // In an image 2 wide, (1, 1) is pixel 1 * 2 + 1 = 3. At four bytes a pixel it starts at
        // byte 12, and its alpha is entry 3.
        image.pixels[12] = 255;  // red at (1, 1)
        image.alpha[3] = 255;
        c->SetForeground(GrRgb(204, 204, 204));
        // Pixel (0, 0) is still red from the opaque blend. Repainting it grey ensures that the red
        // found below comes from the image.
        c->FillRegion(GrRegion(GrRect{0, 0, 8, 4}));
        c->PutImageAlpha(GrRect{-1, -1, 1, 1}, image, 0, 0, GrAlphaOptions{1, 0, 0, 0});
        EXPECT_EQ(GrGreen(c->ReadPixel(0, 0)), 0u);
        EXPECT_GE(GrRed(c->ReadPixel(0, 0)), 200u);
        // Both pixels lie right of the rectangle, which ends at x 1, so they must still match.
        EXPECT_EQ(c->ReadPixel(1, 0), c->ReadPixel(2, 0));
        // An image in the screen's format is not blended.
        GrImage plain(2, 2, 0);
        c->PutImageAlpha(GrRect{4, 0, 6, 2}, plain, 0, 0, GrAlphaOptions{1, 0, 1, 255});
        // Pixel (4, 0) is inside the target rectangle, so finding grey there shows that the call
        // left it alone.
        EXPECT_EQ(c->ReadPixel(4, 0), grey);
    }
}

}  // namespace

}  // namespace screen_context_test
