// The frames scene: the seven frame styles, the separators in each style
// and group boxes with their captions left, centred and right, the last
// one disabled.
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/frame.h"
#include "widgets/group_box.h"
#include "widgets/horizontal_frame.h"
#include "widgets/separator.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

// Shows frames, separators and group boxes in three bands, one below the other, in a column as
// large as the shell. The frame band takes its natural size, the separator band is 60 high, and
// the group boxes fill the height that is left.
constexpr uint32_t kFixedSize = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;
constexpr uint32_t kFill = LAYOUT_FILL_X | LAYOUT_FILL_Y;
constexpr uint32_t kSeparatorStyles[] = {SEPARATOR_GROOVE, SEPARATOR_RIDGE, SEPARATOR_LINE};

}  // namespace

void BuildFrames(FXComposite* shell) {
    auto* scene = new FXVerticalFrame(shell, kFixedSize, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                      8, 10);
    auto* styles = new FXHorizontalFrame(scene, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0);
    // Steps through the styles as numbers: it relies on them being successive multiples of
    // FRAME_SUNKEN, from FRAME_SUNKEN itself up to FRAME_RIDGE. With seven styles the last is 7
    // times the first; a change to these flag values would skip styles or add wrong ones.
    for (uint32_t style = FRAME_SUNKEN; style <= FRAME_RIDGE; style += FRAME_SUNKEN)
        new FXFrame(styles, style | kFixedSize, 0, 0, 60, 40);

    // The fixed height gives the vertical separators, which fill in y, a length of 60.
    auto* separators = new FXHorizontalFrame(scene, LAYOUT_FILL_X | LAYOUT_FIX_HEIGHT, 0, 0, 0, 60, 0, 0, 0, 0, 12, 0);
    auto* across = new FXVerticalFrame(separators, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8);
    for (uint32_t style : kSeparatorStyles) new FXHorizontalSeparator(across, style | LAYOUT_FILL_X);
    new FXHorizontalSeparator(across, SEPARATOR_GROOVE | FRAME_SUNKEN | LAYOUT_FILL_X, 0, 0, 0, 0, 4, 4, 2, 2);
    for (uint32_t style : kSeparatorStyles) new FXVerticalSeparator(separators, style | LAYOUT_FILL_Y);
    // Padding runs left, right, top, bottom, so 2, 2, 4, 4 mirrors the 4, 4, 2, 2 of the framed
    // horizontal separator.
    new FXVerticalSeparator(separators, SEPARATOR_RIDGE | FRAME_RAISED | LAYOUT_FILL_Y, 0, 0, 0, 0, 2, 2, 4, 4);

    auto* boxes = new FXHorizontalFrame(scene, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0);
    const struct {
        const char16_t* caption;
        uint32_t options;
    } kBoxes[] = {
        {u"Left caption", GROUPBOX_TITLE_LEFT | FRAME_GROOVE},
        {u"Centred", GROUPBOX_TITLE_CENTER | FRAME_RIDGE},
        {u"Right", GROUPBOX_TITLE_RIGHT | FRAME_LINE},
        {u"Disabled", GROUPBOX_TITLE_LEFT | FRAME_SUNKEN},
    };
    for (const auto& box : kBoxes) {
        auto* group = new FXGroupBox(boxes, FXWString(box.caption), box.options | kFill, 0, 0, 0, 0, 6, 6, 4, 6);
        new FXFrame(group, FRAME_THICK_SUNKEN | LAYOUT_FILL_X | LAYOUT_FIX_HEIGHT, 0, 0, 0, 24);
        new FXFrame(group, FRAME_THICK_RAISED | LAYOUT_FILL_X | LAYOUT_FIX_HEIGHT, 0, 0, 0, 24);
        // The caption's first letter picks the box to disable, so another caption starting with D
        // would be disabled too.
        if (box.caption[0] == u'D') group->disable();
    }
    new FXGroupBox(boxes, FXWString(), FRAME_GROOVE | kFill, 0, 0, 0, 0, 6, 6, 6, 6);
}

}  // namespace gallery
