// The spinner scene: one spinner a row, each with a label before it, all
// 120 by 22 pixels: 0 to 100 at 42; cyclic 0 to 9 at 9; at its high end,
// its up arrow greyed by the update; -50 to 50 at -25 in steps of 5;
// arrows without the text; disabled.
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/spinner.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kSpinnerSize = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

FXSpinner* SpinnerRow(FXComposite* scene, const char16_t* caption, uint32_t options, int32_t low, int32_t high,
                      int32_t value) {
    auto* row = new FXHorizontalFrame(scene, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0);
    new FXLabel(row, FXWString(caption), nullptr, JUSTIFY_LEFT | kSpinnerSize, 0, 0, 90, 22);
    auto* spinner = new FXSpinner(row, 5, nullptr, 0, FRAME_SUNKEN | kSpinnerSize | options, 0, 0, 120, 22);
    spinner->setRange(low, high);
    spinner->setValue(value);
    return spinner;
}

}  // namespace

void BuildSpinner(FXComposite* shell) {
    auto* scene = new FXVerticalFrame(shell, kSpinnerSize, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                      0, 8);
    SpinnerRow(scene, u"Plain", 0, 0, 100, 42);
    SpinnerRow(scene, u"Cyclic", SPIN_CYCLIC, 0, 9, 9);
    SpinnerRow(scene, u"At high", 0, 0, 100, 100);
    SpinnerRow(scene, u"Steps of 5", 0, -50, 50, -25)->setIncrement(5);
    SpinnerRow(scene, u"No text", SPIN_NOTEXT, 0, 100, 3);
    SpinnerRow(scene, u"Disabled", 0, 0, 100, 7)->disable();
}

}  // namespace gallery
