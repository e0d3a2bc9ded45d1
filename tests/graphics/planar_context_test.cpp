// The 4-bit screen context drawing through a model of the VGA graphics
// controller: what lands in the four planes and which bit masks it used.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/colors.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/planar_screen.h"
#include "memory_screen.h"
#include "vga_emulator.h"

namespace planar_context_test {

namespace {

constexpr int32_t kWidth = 64, kHeight = 8;

class PlanarContext : public testing::Test {
protected:
    void SetUp() override {
        auto device = GrMemoryFramebuffer::Preset(kWidth, kHeight, 8);
        device->var().bits_per_pixel = 4;
        screen_ = std::make_unique<MemoryScreen>(std::move(device));
        ASSERT_TRUE(screen_->Open());
        ASSERT_EQ(GrScreen.line_length, kWidth / 8);
        Paint(vga_, 0);
        GrSetPlanarAccess(&vga_);
        context_ = screen_->Context();
    }
    void TearDown() override {
        context_.reset();
        GrSetPlanarAccess(nullptr);
        screen_.reset();
    }
    static int Background(int32_t x, int32_t y, int seed) { return (x * 7 + y * 3 + seed) % 16; }
    static void Paint(VgaEmulator& vga, int seed) {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) vga.SetPixel(x, y, kLine, Background(x, y, seed));
    }
    int Pixel(int32_t x, int32_t y) const { return vga_.Pixel(x, y, kLine); }
    std::vector<uint8_t> Masks() const {
        std::vector<uint8_t> masks;
        for (const auto& w : vga_.writes) masks.push_back(w.mask);
        return masks;
    }
    // Every write that may leave pixels of its byte alone follows a read.
    void ExpectLatched() const {
        for (const auto& w : vga_.writes) EXPECT_TRUE(w.mask == 0xFF || w.latched) << w.offset;
    }
    static uint32_t Colour(int index) { return GrColors4::PixelToColor(index); }

    static constexpr int32_t kLine = kWidth / 8;
    VgaEmulator vga_{kLine * kHeight};
    std::unique_ptr<MemoryScreen> screen_;
    std::unique_ptr<GrContext> context_;
};

TEST_F(PlanarContext, FillWritesWholeBytesAndMasksTheEnds) {
    int colour = GrColors4::ColorToPixel(Colour(9));
    context_->SetForeground(Colour(9));
    vga_.register_writes.clear();
    context_->FillRegion(GrRegion(GrRect{3, 1, 23, 3}));
    ASSERT_FALSE(vga_.register_writes.empty());
    EXPECT_EQ(vga_.register_writes.front(), (std::pair<uint8_t, uint8_t>{kGrVgaMode, 0x02}));
    EXPECT_EQ(Masks(), (std::vector<uint8_t>{0x1F, 0xFF, 0xFE, 0x1F, 0xFF, 0xFE}));
    EXPECT_FALSE(vga_.writes[1].latched);  // the whole byte is written without a read
    ExpectLatched();
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            EXPECT_EQ(Pixel(x, y), y >= 1 && y < 3 && x >= 3 && x < 23 ? colour : Background(x, y, 0)) << x << "," << y;

    // The origin and the clip move and cut the fill.
    vga_.writes.clear();
    context_->SetOrigin(8, 4);
    context_->SetClipRegion(GrRegion(GrRect{0, 0, 4, 1}));
    context_->FillRegion(GrRegion(GrRect{-2, 0, 30, 9}));
    EXPECT_EQ(Masks(), (std::vector<uint8_t>{0xF0}));
    for (int32_t x = 0; x < kWidth; ++x)
        EXPECT_EQ(Pixel(x, 4), x >= 8 && x < 12 ? colour : Background(x, 4, 0)) << x;
}

TEST_F(PlanarContext, InvertingTwiceRestores) {
    context_->SetFunction(kGrFunctionCopy + 1);
    GrRegion area(GrRect{5, 0, 32, 2});
    GrRegion column(GrRect{40, 6, 41, 8});
    GrRegionUnion(&area, &column);
    context_->FillRegion(area);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            bool inside = (y < 2 && x >= 5 && x < 32) || (y >= 6 && x == 40);
            EXPECT_EQ(Pixel(x, y), inside ? Background(x, y, 0) ^ 15 : Background(x, y, 0)) << x << "," << y;
        }
    for (const auto& w : vga_.writes) EXPECT_TRUE(w.latched);  // whole bytes are read as well
    EXPECT_EQ(vga_.registers[kGrVgaFunction], 0x00);
    context_->FillRegion(area);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) EXPECT_EQ(Pixel(x, y), Background(x, y, 0)) << x << "," << y;
    EXPECT_EQ(vga_.registers[kGrVgaFunction], 0x00);
}

// The bit mask counts from the byte's top bit, the stipple from its bottom.
TEST_F(PlanarContext, PointUsesThePixelMaskAndTheStippleBit) {
    int fg = GrColors4::ColorToPixel(Colour(12)), bg = GrColors4::ColorToPixel(Colour(1));
    context_->SetForeground(Colour(12));
    context_->SetBackground(Colour(1));
    const uint8_t only_bit1[8] = {0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02};
    context_->SetStipple(only_bit1, 0, 0, false);
    context_->DrawPoint(9, 2);
    context_->DrawPoint(8, 2);
    EXPECT_EQ(Masks(), (std::vector<uint8_t>{0x40, 0x80}));
    ExpectLatched();
    EXPECT_EQ(Pixel(9, 2), fg);
    EXPECT_EQ(Pixel(8, 2), bg);
    EXPECT_EQ(Pixel(10, 2), Background(10, 2, 0));

    // Transparent: a clear bit leaves the pixel; inversion where it is set.
    context_->SetStipple(only_bit1, 0, 0, true);
    context_->SetFunction(kGrFunctionCopy + 2);
    vga_.writes.clear();
    context_->DrawPoint(8, 3);
    EXPECT_TRUE(vga_.writes.empty());
    context_->DrawPoint(17, 3);
    EXPECT_EQ(Pixel(17, 3), Background(17, 3, 0) ^ 15);
    EXPECT_EQ(vga_.registers[kGrVgaFunction], 0x00);
    // Reading answers black.
    EXPECT_EQ(context_->ReadPixel(17, 3), 0u);
}

// The planes cannot be read: a blend over the destination is the blend
// over the background colour, whatever lies there.
TEST_F(PlanarContext, BlendGoesOverTheBackgroundColour) {
    context_->SetForeground(GrRgb(255, 0, 0));
    context_->SetBackground(GrRgb(0, 0, 255));
    GrRect rect{2, 1, 30, 5};
    context_->DrawImageAlpha(rect, nullptr, 0, 0, GrAlphaOptions{1, 1, 1, 128});
    std::vector<int> over;
    for (int32_t y = rect.y1; y < rect.y2; ++y)
        for (int32_t x = rect.x1; x < rect.x2; ++x) over.push_back(Pixel(x, y));
    ExpectLatched();

    Paint(vga_, 5);
    context_->DrawImageAlpha(rect, nullptr, 0, 0, GrAlphaOptions{0, 1, 1, 128});
    std::vector<int> background;
    for (int32_t y = rect.y1; y < rect.y2; ++y)
        for (int32_t x = rect.x1; x < rect.x2; ++x) background.push_back(Pixel(x, y));
    EXPECT_EQ(over, background);
    EXPECT_EQ(Pixel(1, 1), Background(1, 1, 5));
    EXPECT_EQ(Pixel(30, 1), Background(30, 1, 5));
}

// What the masked cursor draws: image pixels only where the mask is set.
TEST_F(PlanarContext, ImageThroughABitMask) {
    uint8_t pixels[10 * 2];
    for (int i = 0; i < 20; ++i) pixels[i] = static_cast<uint8_t>(i % 16);
    GrImage image(10, 2, pixels, nullptr, 0);
    GrBitmap mask(10, 2);
    const uint8_t bits[4] = {0x81, 0x02, 0x00, 0x03};  // row 0: 0, 7, 9; row 1: 8, 9
    std::copy(bits, bits + 4, mask.bits);
    vga_.SetRegister(kGrVgaMode, 0x02);  // as the cursor leaves the controller
    context_->DrawImageBitmapMask(GrRect{6, 3, 16, 5}, image, mask, 0, 0);
    ExpectLatched();
    for (int32_t y = 3; y < 5; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            int ix = x - 6, iy = y - 3;
            bool set = ix >= 0 && ix < 10 && mask.Bit(ix, iy);
            EXPECT_EQ(Pixel(x, y), set ? pixels[iy * 10 + ix] : Background(x, y, 0)) << x << "," << y;
        }
    GrImageDetach(&image);
}

}  // namespace

}  // namespace planar_context_test
