// Cursors from the built-in pictures, from bitmaps and from PNG data, on
// the memory framebuffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "graphics/cursor.h"
#include "graphics/image.h"
#include "graphics/memory_framebuffer.h"
#include "graphics/test_console.h"
#include "toolkit/cursor.h"
#include "toolkit/png_cursor.h"
#include "toolkit/png_io.h"
#include "toolkit/stream.h"

namespace cursor_test {

namespace {

using toolkittest::AppFixture;

// Encodes a picture of one colour as PNG in memory. The word is copied byte by byte in memory
// order, so on a little-endian machine its low byte is red and its high byte alpha: 0x800000FF is
// half-transparent red.
std::vector<uint8_t> PngOf(int32_t width, int32_t height, uint32_t rgba) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], &rgba, 4);
    FXMemoryStream store;
    store.open(STREAM_SAVE);
    EXPECT_TRUE(fxwritepng(store, pixels.data(), 0, width, height));
    // Only the bytes up to the stream position have been written, and they are copied out before
    // close() ends the use of the stream's buffer.
    std::vector<uint8_t> png(store.data(), store.data() + store.getPosition());
    store.close();
    return png;
}

// Holds the built-in pictures to their table. Valid shapes run from 1 to 12, and the numbers on
// either side give null, so a caller has to check the result.
TEST(CursorPictures, SizesAndHotSpots) {
    struct Case {
        uint32_t shape;
        int32_t width, height, hot_x, hot_y;
    } cases[] = {
        {1, 11, 19, 0, 0},  {2, 11, 19, 0, 0},   {3, 9, 17, 4, 7},   {4, 13, 22, 6, 11},
        {5, 17, 17, 8, 8},  {6, 9, 21, 4, 10},   {7, 21, 9, 10, 4},  {8, 23, 23, 11, 11},
        {9, 20, 20, 10, 9}, {10, 14, 14, 6, 6},  {11, 14, 14, 7, 6}, {12, 13, 22, 6, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const FXCursorPicture* picture = fxcursorpicture(c.shape);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_EQ(picture->hot_x, c.hot_x);
        EXPECT_EQ(picture->hot_y, c.hot_y);
        // Pictures are text, one character for each pixel, and a row shorter than the stated width
        // would let a reader of the columns run past its end.
        for (int32_t y = 0; y < picture->height; ++y)
            EXPECT_EQ(std::strlen(picture->rows[y]), static_cast<size_t>(picture->width)) << "row " << y;
    }
    // Two shapes share one picture, so the pointers are equal and not just the sizes.
    EXPECT_EQ(fxcursorpicture(4), fxcursorpicture(12));
    EXPECT_EQ(fxcursorpicture(0), nullptr);
    EXPECT_EQ(fxcursorpicture(13), nullptr);
    EXPECT_STREQ(fxcursorpicture(1)->rows[10], "%++*#######");
}

class CursorTest : public AppFixture {
protected:
    // A 4-bit planar screen over memory.
    void OpenFourBitScreen() {
        // The preset is made for 8 bits and then changed to 4, which has to happen before the
        // platform takes the device over and the screen is opened.
        auto device = GrMemoryFramebuffer::Preset(640, 480, 8);
        device->var().bits_per_pixel = 4;
        GrSetPlatform(std::move(device), std::make_unique<GrTestConsole>());
        // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void.
        ASSERT_TRUE(app->openScreen());
    }
};

// A cursor can be built before a screen is open, but create() then leaves it without a handle.
// With a screen, the picture's characters become an image and a mask, where marks such as "#" and
// "+" are opaque and blanks are transparent. A second create() keeps the existing handle, and
// destroy() resets it to null.
TEST_F(CursorTest, BuiltInShapeDrawsItsPicture) {
    FXCursor uncreated(app.get(), CURSOR_ARROW);
    uncreated.create();  // before the screen: nothing
    EXPECT_EQ(uncreated.handle(), nullptr);

    OpenScreen(320, 200, 32);
    FXCursor arrow(app.get(), CURSOR_ARROW);
    arrow.create();
    GrCursor* made = arrow.handle();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->image->width, 11);
    EXPECT_EQ(made->image->height, 19);
    ASSERT_NE(made->mask, nullptr);
    EXPECT_TRUE(made->mask->Bit(0, 0));    // "#"
    EXPECT_FALSE(made->mask->Bit(1, 0));   // blank
    EXPECT_TRUE(made->mask->Bit(1, 4));    // "+"
    arrow.create();                        // once only
    EXPECT_EQ(arrow.handle(), made);
    arrow.destroy();
    EXPECT_EQ(arrow.handle(), nullptr);
}

TEST_F(CursorTest, BitmapCursorAndItsStreamForm) {
    OpenScreen(320, 200, 32);
    // Nine pixels need two bytes a row, so three rows take six bytes. The lowest bit is the
    // leftmost pixel: Bit(8, 2) is bit 0 of byte 2 * 2 + 1 = 5, which is 0x01.
    uint8_t source[2 * 3] = {0xFF, 0x01, 0x00, 0x00, 0x81, 0x00};
    uint8_t mask[2 * 3] = {0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01};
    FXCursor cursor(app.get(), source, mask, 9, 3, 4, 1);
    cursor.create();
    ASSERT_NE(cursor.handle(), nullptr);
    EXPECT_TRUE(cursor.handle()->mask->Bit(8, 2));
    EXPECT_EQ(cursor.handle()->hotspot_x, 4);

    FXMemoryStream out(app.get());  // the application is object 0
    out.open(STREAM_SAVE);
    cursor.save(out);
    std::vector<uint8_t> bytes(out.data(), out.data() + out.getPosition());
    out.close();
    FXMemoryStream in(app.get());
    in.open(STREAM_LOAD, bytes.data(), bytes.size());
    // Made through the class's metadata and then filled by load(), which supplies the size and hot
    // spot. The caller owns the object and deletes it.
    FXCursor* loaded = static_cast<FXCursor*>(FXCursor::metaClass.makeInstance());
    loaded->load(in);
    EXPECT_TRUE(in.close());
    EXPECT_EQ(loaded->getWidth(), 9);
    EXPECT_EQ(loaded->getHotY(), 1);
    delete loaded;

    // A stream claiming a cursor larger than any is bad data: the width 9
    // becomes 0x7F09.
    const uint8_t width[4] = {9, 0, 0, 0};
    // Looks for the width as four bytes, lowest first, and takes the first match in the saved
    // data.
    auto at = std::search(bytes.begin(), bytes.end(), width, width + 4);
    ASSERT_NE(at, bytes.end());
    at[1] = 0x7F;
    FXMemoryStream bad(app.get());
    bad.open(STREAM_LOAD, bytes.data(), bytes.size());
    FXCursor* refused = static_cast<FXCursor*>(FXCursor::metaClass.makeInstance());
    refused->load(bad);
    // The refusal shows up in the stream's status; load() itself neither returns it nor ends the
    // program.
    EXPECT_EQ(bad.status(), STREAM_BAD_DATA);
    bad.close();
    delete refused;
}

// On a 16-bit screen the PNG's own pixels are used and blended by alpha, so the handle has no
// mask. The shape passed beside the data plays no part here.
TEST_F(CursorTest, PngCursorOnDeepAndShallowScreens) {
    const std::vector<uint8_t> png = PngOf(12, 10, 0x800000FF);
    OpenScreen(320, 200, 16);
    FXPNGCursor cursor(app.get(), png.data(), png.size(), CURSOR_WATCH, 3, 4);
    EXPECT_EQ(cursor.getWidth(), 12);
    ASSERT_NE(cursor.pixels(), nullptr);
    // Byte 3 of the first pixel is its alpha, the high byte of the word given to PngOf().
    EXPECT_EQ(cursor.pixels()[3], 0x80);
    cursor.create();
    ASSERT_NE(cursor.handle(), nullptr);
    EXPECT_EQ(cursor.handle()->mask, nullptr);  // blended by its alpha
    EXPECT_EQ(cursor.handle()->hotspot_y, 4);

    // Data cut short leaves the cursor without pixels.
    FXPNGCursor cut(app.get(), png.data(), png.size() - 30, CURSOR_WATCH, 3, 4);
    // Thirty bytes are more than the 12 of a PNG's closing chunk, so the cut also damages the
    // chunk before it. The constructor reports this only through null pixels and a width of 0.
    EXPECT_EQ(cut.pixels(), nullptr);
    EXPECT_EQ(cut.getWidth(), 0);
}

// A 4-bit screen gets the built-in shape instead of the PNG, with that picture's width of 13 and a
// mask. The PNG is 33 wide, over the limit of 32, yet this is no error, because its pixels are not
// used.
TEST_F(CursorTest, PngCursorFallsBackOnFourBits) {
    const std::vector<uint8_t> png = PngOf(33, 10, 0xFF00FF00);
    OpenFourBitScreen();
    FXPNGCursor cursor(app.get(), png.data(), png.size(), CURSOR_WATCH, 3, 4);
    cursor.create();
    ASSERT_NE(cursor.handle(), nullptr);
    EXPECT_EQ(cursor.pixels(), nullptr);
    EXPECT_EQ(cursor.getWidth(), 13);
    EXPECT_NE(cursor.handle()->mask, nullptr);
}

using CursorDeathTest = CursorTest;

// EXPECT_DEATH runs its statement in a child process, so a screen opened in one block doesn't
// exist in the next and each block opens its own.
TEST_F(CursorDeathTest, Misuse) {
    // One pixel over the limit in width alone is enough, even with a height of 10. The same
    // picture passes on a 4-bit screen, where the built-in shape replaces it.
    EXPECT_DEATH(
        {
            OpenScreen(320, 200, 16);
            const std::vector<uint8_t> png = PngOf(33, 10, 0xFF00FF00);
            FXPNGCursor cursor(app.get(), png.data(), png.size(), CURSOR_WATCH, 0, 0);
            cursor.create();
        },
        "FXPNGCursor::create: cursor exceeds maximum size of 32x32 pixels");
    // CURSOR_BITMAPS names no built-in picture, so on four bits there is nothing to fall back on.
    EXPECT_DEATH(
        {
            OpenFourBitScreen();
            const std::vector<uint8_t> png = PngOf(8, 8, 0xFF00FF00);
            FXPNGCursor cursor(app.get(), png.data(), png.size(), CURSOR_BITMAPS, 0, 0);
            cursor.create();
        },
        "FXPNGCursor::create: cursor needs both source and mask.");
    EXPECT_DEATH(
        {
            OpenScreen(320, 200, 32);
            FXPNGCursor cursor(app.get(), nullptr, 0, CURSOR_ARROW, 0, 0);
            cursor.create();
        },
        "FXPNGCursor::create: cursor needs source.");
    // Eight pixels fit one byte, so the 8 bytes are a full source bitmap and only the absent mask
    // ends the program.
    EXPECT_DEATH(
        {
            OpenScreen(320, 200, 32);
            uint8_t bits[8] = {};
            FXCursor cursor(app.get(), bits, nullptr, 8, 8, 0, 0);
            cursor.create();
        },
        "FXCursor::create: cursor needs both source and mask.");
}

}  // namespace

}  // namespace cursor_test
