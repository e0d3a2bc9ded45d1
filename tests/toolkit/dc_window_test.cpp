/*
 * Checks what FXDCWindow puts on the screen, and what it merely records, by drawing into a small
 * black window and reading the pixels back. A test usually draws in an inner scope, so that its
 * context is gone before Painted() opens another one and collects the pixels that are no longer
 * black. Several tests draw white with XOR, which turns a pixel drawn twice back to black and so
 * reveals overlaps. The misuse test covers the calls that end the program.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "graphics/context.h"
#include "graphics/image.h"
#include "window_fixture.h"

namespace dc_window_test {

namespace {

using namespace toolkittest;

// Red is the low byte of a colour. These constants have no alpha, so pixels read back are masked
// with 0xFFFFFF before they are compared.
constexpr FXColor kBlack = 0x000000;
constexpr FXColor kWhite = 0xFFFFFF;
constexpr FXColor kRed = 0x0000FF;
constexpr FXColor kBlue = 0xFF0000;

using Points = std::set<std::pair<int, int>>;

class DrawingContext : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        window = Child(root, 40, 30, 64, 48);
        window->setBackColor(kBlack);
        // Runs the window's own paint now, so that the black background is in place before a test
        // draws and can't wipe out its drawing later.
        RunPending();
    }

    // The window's pixels that are not black.
    Points Painted() {
        Points painted;
        FXDCWindow dc(window);
        for (int y = 0; y < window->getHeight(); ++y)
            for (int x = 0; x < window->getWidth(); ++x)
                if (dc.readPixel(x, y) & 0xFFFFFF) painted.insert({x, y});
        return painted;
    }

    FXWindow* window = nullptr;
};

// The far edges are included, so a 10 by 5 rectangle spans 11 columns and 6 rows: 2 * 11 + 2 * 6 -
// 4 = 30 pixels, with each corner counted once.
TEST_F(DrawingContext, RectangleCornersAreDrawnOnce) {
    {
        FXDCWindow dc(window);
        dc.setForeground(kWhite);
        dc.setFunction(BLT_SRC_XOR_DST);  // a pixel drawn twice would turn black again
        dc.drawRectangle(0, 0, 10, 5);
    }
    Points want;
    for (int x = 0; x <= 10; ++x) want.insert({x, 0}), want.insert({x, 5});
    for (int y = 0; y <= 5; ++y) want.insert({0, y}), want.insert({10, y});
    EXPECT_EQ(Painted(), want);
}

TEST_F(DrawingContext, PolylinesAndRelativePoints) {
    {
        FXDCWindow dc(window);
        dc.setForeground(kWhite);
        dc.setFunction(BLT_SRC_XOR_DST);
        const FXPoint one[] = {{30, 30}};
        // A single point makes no line, so (30, 30) stays black.
        dc.drawLines(one, 1);
        // Three points, two lines: the shared corner is drawn twice.
        const FXPoint three[] = {{0, 10}, {3, 10}, {3, 13}};
        dc.drawLines(three, 3);
        // Each point after the first is an offset from the one before it, giving x 5, 6 and 7 on
        // row 5.
        const FXPoint relative[] = {{5, 5}, {1, 0}, {1, 0}};
        dc.drawPointsRel(relative, 3);
    }
    // (3, 10) is missing because both lines draw it and the second XOR turns it black again.
    const Points want{{0, 10}, {1, 10}, {2, 10}, {3, 11}, {3, 12}, {3, 13}, {5, 5}, {6, 5}, {7, 5}};
    EXPECT_EQ(Painted(), want);
}

// The width can be read back but doesn't change the line: rows 9 and 11 would be white if a width
// of 3 were honoured.
TEST_F(DrawingContext, LineWidthIsRecordedOnly) {
    FXDCWindow dc(window);
    dc.setForeground(kWhite);
    dc.setLineWidth(3);
    EXPECT_EQ(dc.getLineWidth(), 3u);
    dc.drawLine(0, 10, 20, 10);
    EXPECT_EQ(dc.readPixel(5, 10) & 0xFFFFFF, kWhite);
    EXPECT_EQ(dc.readPixel(5, 9) & 0xFFFFFF, kBlack);
    EXPECT_EQ(dc.readPixel(5, 11) & 0xFFFFFF, kBlack);
}

// The tiled style fills solidly with the foreground. The stippled style leaves the pixels of unset
// bits as they were, and the opaque one paints them in the background colour. The second and third
// squares start at the even columns 8 and 16, so the parity of x + y serves for both.
TEST_F(DrawingContext, FillStylesBecomeStipples) {
    FXDCWindow dc(window);
    dc.setForeground(kRed);
    dc.setBackground(kBlue);
    dc.setFillStyle(FILL_TILED);
    dc.fillRectangle(0, 0, 4, 4);
    dc.setStipple(STIPPLE_GRAY);
    dc.setFillStyle(FILL_STIPPLED);
    dc.fillRectangle(8, 0, 4, 4);
    dc.setFillStyle(FILL_OPAQUESTIPPLED);
    dc.fillRectangle(16, 0, 4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool set = (x + y) % 2 == 0;  // pattern 8: bit 0 of row 0 is set
            EXPECT_EQ(dc.readPixel(x, y) & 0xFFFFFF, kRed);
            EXPECT_EQ(dc.readPixel(8 + x, y) & 0xFFFFFF, set ? kRed : kBlack);
            EXPECT_EQ(dc.readPixel(16 + x, y) & 0xFFFFFF, set ? kRed : kBlue);
        }
    }
}

// The context numbers its functions one higher than the BLT constants. A value outside the table
// is still recorded in the DC, while the context keeps the last valid one, so the two can differ.
TEST_F(DrawingContext, FunctionsOutsideTheTableAreNotSent) {
    FXDCWindow dc(window);
    dc.setFunction(BLT_SRC_XOR_DST);
    EXPECT_EQ(dc.context()->GetFunction(), BLT_SRC_XOR_DST + 1);
    dc.setFunction(16);
    EXPECT_EQ(dc.getFunction(), 16u);
    EXPECT_EQ(dc.context()->GetFunction(), BLT_SRC_XOR_DST + 1);
}

// The event's rectangle limits drawing to 5 * 5 pixels. Setting a clip replaces that limit, up to
// the window's 64 by 48 area, but the recorded field goes on giving the event's rectangle.
TEST_F(DrawingContext, APaintEventClipsUntilTheClipIsReplaced) {
    FXEvent event;
    event.rect = {10, 10, 5, 5};
    {
        FXDCWindow dc(window, &event);
        EXPECT_EQ(dc.getClipRectangleField(), FXRect(10, 10, 5, 5));
        dc.setForeground(kWhite);
        dc.fillRectangle(0, 0, 64, 48);
    }
    Points want;
    for (int y = 10; y < 15; ++y)
        for (int x = 10; x < 15; ++x) want.insert({x, y});
    EXPECT_EQ(Painted(), want);
    {
        FXDCWindow dc(window, &event);
        dc.setClipRectangle(0, 0, 1000, 1000);  // up to the window's visible area
        EXPECT_EQ(dc.getClipRectangleField(), FXRect(10, 10, 5, 5));
        dc.setForeground(kWhite);
        dc.fillRectangle(-5, -5, 100, 100);
    }
    EXPECT_EQ(Painted().size(), 64u * 48u);
    // The window starts at column 40, so this is the pixel just left of it. It proves that a fill
    // starting at -5 doesn't spill into the parent.
    EXPECT_EQ(Pixel(39, 30), root->getBackColor() & 0xFFFFFF);
}

TEST_F(DrawingContext, ExcludedRectanglesStayUntouched) {
    {
        FXDCWindow dc(window);
        dc.setForeground(kRed);  // stands for a picture drawn first
        dc.fillRectangle(4, 4, 8, 8);
        dc.excludeClipRectangle(FXRect(4, 4, 8, 8));
        dc.setForeground(kBlue);
        dc.fillRectangle(0, 0, 64, 48);
    }
    // The excluded square covers 4 to 11 both ways, so the reads take two of its corners and a
    // neighbour just outside each.
    FXDCWindow dc(window);
    EXPECT_EQ(dc.readPixel(4, 4) & 0xFFFFFF, kRed);
    EXPECT_EQ(dc.readPixel(11, 11) & 0xFFFFFF, kRed);
    EXPECT_EQ(dc.readPixel(12, 11) & 0xFFFFFF, kBlue);
    EXPECT_EQ(dc.readPixel(3, 4) & 0xFFFFFF, kBlue);
}

TEST_F(DrawingContext, HashBoxIsACheckerboardFrame) {
    {
        FXDCWindow dc(window);
        dc.setForeground(kWhite);
        dc.drawHashBox(0, 0, 10, 8, 2);
    }
    const Points painted = Painted();
    for (const auto& [x, y] : painted) {
        EXPECT_TRUE(x < 2 || x >= 8 || y < 2 || y >= 6) << x << "," << y;
        EXPECT_EQ((x + y) % 2, 0) << x << "," << y;  // the stipple's origin is (2, 2)
    }
    // The frame has 10 * 8 - 6 * 4 = 56 pixels, and the checkerboard sets half of them.
    EXPECT_EQ(painted.size(), 28u);
}

TEST_F(DrawingContext, RecordedStateOfTheBase) {
    FXDC dc(app.get());
    EXPECT_EQ(dc.getBackground(), 1u);
    EXPECT_EQ(dc.getFunction(), BLT_SRC);
    EXPECT_EQ(dc.getClipRectangleField(), FXRect(0, 0, 32767, 32767));
    const int16_t dashes[] = {3, 2, 5};
    // The offset is reduced by the length of the whole pattern: 3 + 2 + 5 = 10, so 12 is kept as
    // 2.
    dc.setDashes(12, dashes, 3);
    EXPECT_EQ(dc.getDashLength(), 3u);
    EXPECT_EQ(dc.getDashOffset(), 2u);
    dc.setClipRectangle(1, 2, 3, 4);
    EXPECT_EQ(dc.getClipRectangleField(), FXRect(1, 2, 3, 4));
    dc.clearClipRectangle();
    EXPECT_EQ(dc.getClipRectangleField(), FXRect(0, 0, 32767, 32767));
}

TEST_F(DrawingContext, MisuseEndsTheProgram) {
    EXPECT_DEATH(
        {
            FXDCWindow dc(window);
            GrBitmap big(16, 16);
            dc.setStipple(&big);
        },
        "FXDCWindow::setStipple: illegal image size.");
    // After end() the object still exists but has no window to draw on, and drawing then is fatal
    // rather than ignored.
    EXPECT_DEATH(
        {
            FXDCWindow dc(window);
            dc.end();
            dc.drawLine(0, 0, 1, 1);
        },
        "FXDCWindow::drawLine: DC not connected to drawable.");
    // The last argument leaves the window uncreated, and a context can't be opened on it until
    // create() has run.
    FXWindow* unmade = Child(root, 0, 0, 5, 5, false);
    EXPECT_DEATH({ FXDCWindow dc(unmade); }, "FXDCWindow::begin: drawable not created yet.");
    EXPECT_DEATH({ FXDC dc(nullptr); }, "Application object cannot be NULL");
}

}  // namespace

}  // namespace dc_window_test
