#pragma once
// A scroll bar at (10, 10) of the screen and the steps its tests drive it
// with: raw pointer events, the clock and the wheel.
#include "widget_fixture.h"
#include "widgets/scrollbar.h"

namespace widgettest {

class ScrollbarFixture : public WidgetFixture {
protected:
    FXScrollbar* Bar(uint32_t options, int32_t w, int32_t h, FXObject* target = nullptr) {
        auto* bar = Make<FXScrollbar>(Root(), target, 7, options, 10, 10, w, h);
        Realize(bar);
        return bar;
    }
    // A raw button or motion event at a point of the bar.
    void At(int32_t type, int32_t x, int32_t y) {
        Route(type, 10 + x, 10 + y);
        RunPending();
    }
    void Tick(int64_t milliseconds) {
        Advance(milliseconds);
        RunPending();
    }
    long Wheel(FXScrollbar* bar, int32_t code, uint32_t state = 0) {
        FXEvent event;
        event.type = SEL_MOUSEWHEEL;
        event.code = static_cast<uint32_t>(code);
        event.state = state;
        return bar->dispatchMessage(nullptr, fxsel(SEL_MOUSEWHEEL, 0), &event);
    }
    // Lets smooth wheel scrolling run to its end.
    void RunWheel() {
        for (int i = 0; i < 1000 && app->hasTimers(); ++i) Tick(5);
    }
};

}  // namespace widgettest
