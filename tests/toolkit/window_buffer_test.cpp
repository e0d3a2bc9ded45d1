// Buffered windows paint into an offscreen image once and copy it to the
// screen; a reset paints again.
#include <gtest/gtest.h>

#include "window_fixture.h"

namespace window_buffer_test {

namespace {

using toolkittest::WindowFixture;

class BufferedWindow : public FXWindow {
public:
    BufferedWindow(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
        : FXWindow(parent, options, x, y, w, h) {
        flags_ |= FLAG_BUFFERED;
    }
    void draw(FXDC& dc, const FXRect& rect) override {
        ++draws;
        dc.setForeground(0xFF0000FF);
        dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    }
    int draws = 0;
};

using WindowBufferTest = WindowFixture;

TEST_F(WindowBufferTest, PaintsTheImageOnceAndCopiesIt) {
    auto* window = Child<BufferedWindow>(root, 10, 10, 30, 20);
    RunPending();
    EXPECT_EQ(Pixel(20, 20), 0x0000FFu);
    const int first = window->draws;
    EXPECT_GE(first, 1);
    window->paint(FXRect(0, 0, 30, 20), nullptr);  // valid already: only copied
    EXPECT_EQ(window->draws, first);
    EXPECT_EQ(Pixel(39, 29), 0x0000FFu);
    window->resetBuffer();
    RunPending();
    EXPECT_GT(window->draws, first);
    EXPECT_EQ(Pixel(20, 20), 0x0000FFu);
}

}  // namespace

}  // namespace window_buffer_test
