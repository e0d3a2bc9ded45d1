/*
 * Draws through the planar writer into an emulated VGA that logs memory and register writes, then
 * checks both the log and the pixels read back. The fixture lays down a known pattern, lets the
 * writer begin and empties the memory write log, so a test sees just the writes of its own drawing
 * calls. Comparing a whole row with the pattern also catches pixels changed outside the drawn
 * area. In a mask the leftmost of a byte's eight pixels is bit 7.
 */
#include "graphics/vga_planar.h"

#include <gtest/gtest.h>

#include "vga_emulator.h"

namespace vga_planar_test {

namespace {

constexpr int32_t kLine = 8;  // 64 pixels a row
constexpr int32_t kRows = 4;

// The emulated screen filled with a pattern of every colour, in write
// mode 2 as every drawing operation leaves it.
class Planar : public testing::Test {
protected:
    void SetUp() override {
        for (int32_t y = 0; y < kRows; ++y)
            for (int32_t x = 0; x < 8 * kLine; ++x) vga.SetPixel(x, y, kLine, Background(x, y));
        writer.Begin();
        EXPECT_EQ(vga.registers[kGrVgaMode], 0x02);
        vga.writes.clear();
    }
    // Because 7 is odd, 16 pixels in a row take 16 different colours, so a pixel painted in the
    // wrong place rarely matches by chance.
    static int Background(int32_t x, int32_t y) { return (x * 7 + y * 3) % 16; }
    std::vector<uint8_t> Masks() const {
        std::vector<uint8_t> masks;
        for (const auto& w : vga.writes) masks.push_back(w.mask);
        return masks;
    }

    // Declared before the writer, which is constructed from it.
    VgaEmulator vga{kLine * kRows};
    GrPlanarWriter writer{vga, kLine};
};

TEST_F(Planar, SpanMasks) {
    // Pixels 3 and 4 of byte 0 are bits 0x10 and 0x08, together 0x18.
    writer.FillSpan(3, 0, 2, 9);
    ASSERT_EQ(vga.writes.size(), 1u);
    EXPECT_EQ(vga.writes[0].mask, 0x18);
    EXPECT_TRUE(vga.writes[0].latched);

    vga.writes.clear();
    // Pixels 3 to 22: five at the end of byte 0, all eight of byte 1, seven at the start of byte
    // 2.
    writer.FillSpan(3, 1, 20, 5);
    EXPECT_EQ(Masks(), (std::vector<uint8_t>{0x1F, 0xFF, 0xFE}));
    EXPECT_EQ(vga.writes[1].offset, static_cast<size_t>(kLine + 1));  // columns 8 to 15
    EXPECT_TRUE(vga.writes[0].latched);
    EXPECT_FALSE(vga.writes[1].latched);  // a whole byte needs no latches
    EXPECT_TRUE(vga.writes[2].latched);
    for (int32_t x = 0; x < 8 * kLine; ++x)
        EXPECT_EQ(vga.Pixel(x, 1, kLine), x >= 3 && x < 23 ? 5 : Background(x, 1)) << x;
}

TEST_F(Planar, EverySpanPaintsExactlyItsPixels) {
    for (int32_t x = 0; x < 16; ++x) {
        for (int32_t n = 1; n <= 40; ++n) {
            // Restores the pattern and empties the log for each span. The longest one ends at
            // pixel 54, inside the 64 of the row.
            SetUp();
            uint8_t colour = static_cast<uint8_t>((x + n) % 16);
            writer.FillSpan(x, 2, n, colour);
            for (int32_t px = 0; px < 8 * kLine; ++px) {
                int expected = px >= x && px < x + n ? colour : Background(px, 2);
                ASSERT_EQ(vga.Pixel(px, 2, kLine), expected) << "span " << x << "+" << n << " at " << px;
            }
            for (const auto& w : vga.writes) ASSERT_TRUE(w.mask == 0xFF || w.latched);
        }
    }
}

TEST_F(Planar, InvertingTwiceRestores) {
    // Covers pixels 5 to 31, a partial byte followed by three whole ones.
    writer.InvertSpan(5, 3, 27);
    for (int32_t x = 0; x < 8 * kLine; ++x)
        EXPECT_EQ(vga.Pixel(x, 3, kLine), x >= 5 && x < 32 ? Background(x, 3) ^ 15 : Background(x, 3)) << x;
    for (const auto& w : vga.writes) EXPECT_TRUE(w.latched);  // whole bytes are read as well
    // A function left on would combine the next fill with the latches instead of replacing the
    // pixels.
    EXPECT_EQ(vga.registers[kGrVgaFunction], 0x00);
    writer.InvertSpan(5, 3, 27);
    for (int32_t x = 0; x < 8 * kLine; ++x) EXPECT_EQ(vga.Pixel(x, 3, kLine), Background(x, 3)) << x;
    EXPECT_EQ(vga.registers[kGrVgaFunction], 0x00);
}

TEST_F(Planar, SinglePixels) {
    writer.PaintPixel(9, 0, 12);
    ASSERT_EQ(vga.writes.size(), 1u);
    EXPECT_EQ(vga.writes[0].mask, 0x40);
    EXPECT_EQ(vga.Pixel(9, 0, kLine), 12);
    EXPECT_EQ(vga.Pixel(8, 0, kLine), Background(8, 0));
    EXPECT_EQ(vga.Pixel(10, 0, kLine), Background(10, 0));

    writer.InvertPixel(9, 0);
    EXPECT_EQ(vga.Pixel(9, 0, kLine), 12 ^ 15);
    EXPECT_EQ(vga.Pixel(10, 0, kLine), Background(10, 0));
    EXPECT_EQ(vga.registers[kGrVgaFunction], 0x00);
}

TEST_F(Planar, ColumnSetsItsMaskOnce) {
    // A negative entry leaves its pixel alone, so four rows give three writes.
    const int16_t colours[] = {1, -1, 3, 4};
    vga.register_writes.clear();
    writer.PaintColumn(13, 0, 4, colours);
    // Column 13 is pixel 5 of byte 1, 0x80 >> 5 = 0x04; the mask holds for the whole column.
    EXPECT_EQ(vga.register_writes, (std::vector<std::pair<uint8_t, uint8_t>>{{kGrVgaBitMask, 0x04}}));
    EXPECT_EQ(vga.writes.size(), 3u);
    const int expected[] = {1, Background(13, 1), 3, 4};
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(vga.Pixel(13, y, kLine), expected[y]);
}

TEST_F(Planar, ImageRows) {
    uint8_t pixels[12];
    for (int i = 0; i < 12; ++i) pixels[i] = static_cast<uint8_t>(0xF0 | (15 - i));  // high bits ignored
    writer.WriteImageRow(5, 1, 12, pixels);
    for (int32_t x = 0; x < 8 * kLine; ++x)
        EXPECT_EQ(vga.Pixel(x, 1, kLine), x >= 5 && x < 17 ? 15 - (x - 5) : Background(x, 1)) << x;
    // The row goes out one pixel a write, so the third write, for pixel 7, is the last in byte 0
    // of the row.
    EXPECT_EQ(vga.writes[2].offset, static_cast<size_t>(kLine));      // column 7
    EXPECT_EQ(vga.writes[3].offset, static_cast<size_t>(kLine + 1));  // column 8

    // Here the lowest bit is the first pixel, the reverse of the VGA's bit mask. Counted from x =
    // 5, the set pixels land on 5, 7 and 16.
    const uint8_t mask[2] = {0x05, 0x08};  // pixels 0, 2 and 11
    vga.writes.clear();
    writer.WriteImageRow(5, 2, 12, pixels, mask);
    EXPECT_EQ(vga.writes.size(), 3u);
    for (int32_t x = 0; x < 8 * kLine; ++x) {
        bool set = x == 5 || x == 7 || x == 16;
        EXPECT_EQ(vga.Pixel(x, 2, kLine), set ? 15 - (x - 5) : Background(x, 2)) << x;
    }
}

}  // namespace

}  // namespace vga_planar_test
