#pragma once
// Scroll areas move the pointer over their bars: the fixture puts it back
// where it found it, and drives the clock.
#include "graphics/event.h"
#include "graphics/mouse.h"
#include "widget_fixture.h"

namespace widgettest {

class ScrollAreaFixture : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        int32_t buttons = 0;
        GrPointerPosition(&pointer_x_, &pointer_y_, &buttons);
    }
    void TearDown() override {
        GrPushMouseEvent(kGrMotion, 0, pointer_x_, pointer_y_);
        WidgetFixture::TearDown();
    }
    void Tick(int64_t milliseconds) {
        Advance(milliseconds);
        RunPending();
    }
    // The pointer on the screen, as the mouse reader would leave it.
    static void PointerAt(int32_t x, int32_t y) { GrPushMouseEvent(kGrMotion, 0, x, y); }

private:
    int32_t pointer_x_ = 0;
    int32_t pointer_y_ = 0;
};

}  // namespace widgettest
