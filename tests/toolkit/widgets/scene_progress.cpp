// The progress scene: a bar of 104 by 20 with a double sunken frame at 25
// of 100 without the percentage; bars of 300 by 24 at 0, 50 and 100 % with
// it, the middle one with the default colours, the others in the
// application's selection colours; a vertical bar of 30 by 150 at 70 %;
// dials of 80 by 80 at a third with the percentage and of 40 by 40 at 90 %.
#include "gallery_scenes.h"
#include "toolkit/app.h"
#include "toolkit/composite.h"
#include "widgets/progress_bar.h"

namespace gallery {
namespace {

constexpr uint32_t kProgressAt = LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

FXProgressBar* Bar(FXComposite* shell, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                   uint32_t progress, uint32_t total = 100) {
    auto* bar = new FXProgressBar(shell, nullptr, 0, options | kProgressAt, x, y, w, h, 2, 2, 2, 2);
    bar->setTotal(total);
    bar->setProgress(progress);
    return bar;
}

}  // namespace

void BuildProgress(FXComposite* shell) {
    FXApp* app = shell->getApp();
    Bar(shell, FRAME_THICK_SUNKEN, 8, 8, 104, 20, 25);
    const uint32_t percents[] = {0, 50, 100};
    for (int i = 0; i < 3; ++i) {
        FXProgressBar* bar = Bar(shell, FRAME_SUNKEN | PROGRESSBAR_PERCENTAGE, 8, 40 + 32 * i, 300, 24, percents[i]);
        if (i != 1) {
            bar->setBarColor(app->getSelbackColor());
            bar->setTextAltColor(app->getSelforeColor());
        }
    }
    Bar(shell, FRAME_SUNKEN | PROGRESSBAR_VERTICAL | PROGRESSBAR_PERCENTAGE, 330, 8, 30, 150, 70);
    Bar(shell, FRAME_NONE | PROGRESSBAR_DIAL | PROGRESSBAR_PERCENTAGE, 380, 8, 80, 80, 1, 3);
    Bar(shell, FRAME_NONE | PROGRESSBAR_DIAL, 380, 100, 40, 40, 90);
}

}  // namespace gallery
