#pragma once
// Children for layout tests: a window of a chosen default size that keeps
// the widths it was asked its height at, and one that takes the focus.
#include <vector>

#include "toolkit/window.h"

namespace widgettest {

class Box : public FXWindow {
public:
    Box(FXWindow* parent, uint32_t hints, int32_t default_width, int32_t default_height, int32_t x = 0,
        int32_t y = 0, int32_t w = 0, int32_t h = 0)
        : FXWindow(parent, hints, x, y, w, h), default_width_(default_width), default_height_(default_height) {
        flags_ |= FLAG_SHOWN;
    }
    int32_t getDefaultWidth() override { return default_width_; }
    int32_t getDefaultHeight(int32_t width) override {
        asked.push_back(width);
        return default_height_;
    }
    std::vector<int32_t> asked;

private:
    int32_t default_width_;
    int32_t default_height_;
};

class FocusBox : public Box {
public:
    using Box::Box;
    bool canFocus() const override { return true; }
};

}  // namespace widgettest
