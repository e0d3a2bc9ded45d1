// The slider scene: horizontal sliders 200 long in each head shape (plain,
// pointing up, pointing down, inside bar) with tick marks every 10 of
// 0..100 where the shape has room for them, and vertical ones 150 high
// beside them in the same shapes; the last horizontal one is disabled.
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/slider.h"

namespace gallery {
namespace {

constexpr uint32_t kSliderPlaced = LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

FXSlider* SceneSlider(FXComposite* shell, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t value) {
    auto* slider = new FXSlider(shell, nullptr, 0, options | kSliderPlaced, x, y, w, h, 2, 2, 2, 2);
    slider->setTickDelta(10);
    slider->setValue(value);
    return slider;
}

}  // namespace

void BuildSlider(FXComposite* shell) {
    SceneSlider(shell, SLIDER_HORIZONTAL | SLIDER_TICKS_TOP | SLIDER_TICKS_BOTTOM, 8, 8, 200, 24, 30);
    SceneSlider(shell, SLIDER_HORIZONTAL | SLIDER_ARROW_UP | SLIDER_TICKS_BOTTOM, 8, 40, 200, 32, 50);
    SceneSlider(shell, SLIDER_HORIZONTAL | SLIDER_ARROW_DOWN | SLIDER_TICKS_TOP, 8, 80, 200, 32, 70);
    SceneSlider(shell, SLIDER_HORIZONTAL | SLIDER_INSIDE_BAR | FRAME_SUNKEN, 8, 120, 200, 20, 90);
    FXSlider* disabled = SceneSlider(shell, SLIDER_HORIZONTAL | SLIDER_TICKS_BOTTOM, 8, 150, 200, 24, 40);
    disabled->disable();
    SceneSlider(shell, SLIDER_VERTICAL, 230, 8, 24, 150, 30);
    SceneSlider(shell, SLIDER_VERTICAL | SLIDER_ARROW_LEFT, 264, 8, 24, 150, 50);
    SceneSlider(shell, SLIDER_VERTICAL | SLIDER_ARROW_RIGHT, 298, 8, 24, 150, 70);
    SceneSlider(shell, SLIDER_VERTICAL | SLIDER_INSIDE_BAR | FRAME_SUNKEN, 332, 8, 20, 150, 90);
}

}  // namespace gallery
