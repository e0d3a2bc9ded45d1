// The checks scene: check boxes false, true, maybe and disabled in a row at
// fixed places (the first box's corner at (10, 10), each next one 100
// pixels further right), then a radio group in a group box.
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/check_button.h"
#include "widgets/group_box.h"
#include "widgets/horizontal_frame.h"
#include "widgets/radio_button.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

// Stacks a row of check boxes, a framed radio group and two loose check boxes in a column as large
// as the shell. The row and the group are each filled from a small table, and states are set right
// after construction, with no message target to report to.
constexpr uint32_t kCheckFix = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;
constexpr uint32_t kCheckAt = ICON_BEFORE_TEXT | JUSTIFY_LEFT | JUSTIFY_TOP | kCheckFix;

}  // namespace

void BuildChecks(FXComposite* shell) {
    auto* scene = new FXVerticalFrame(shell, kCheckFix, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                      0, 10);
    auto* row = new FXHorizontalFrame(scene, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const struct {
        const char16_t* text;
        uint8_t check;
        bool enabled;
    } kChecks[] = {
        {u"&False", CHECK_FALSE, true},
        {u"&True", CHECK_TRUE, true},
        {u"&Maybe", CHECK_MAYBE, true},
        {u"Disabled", CHECK_TRUE, false},
    };
    for (const auto& entry : kChecks) {
        // The row has no padding or gaps, so the fixed width of 100 alone sets the places: inside
        // the column's padding of 8, the boxes start at x 8, 108, 208 and 308.
        auto* check = new FXCheckButton(row, FXWString(entry.text), nullptr, 0, kCheckAt, 0, 0, 100, 20);
        check->setCheck(entry.check);
        if (!entry.enabled) check->disable();
    }
    auto* group = new FXGroupBox(scene, FXWString(u"Passes"), FRAME_GROOVE | LAYOUT_FILL_X, 0, 0, 0, 0, 8, 8, 4, 8,
                                 0, 4);
    const char16_t* kRadios[] = {u"&One pass", u"&Three passes", u"&Seven passes", u"Thirty-five passes"};
    for (const char16_t* text : kRadios) {
        auto* radio = new FXRadioButton(group, FXWString(text), nullptr, 0, ICON_BEFORE_TEXT | JUSTIFY_LEFT);
        // This compares pointers, not characters: the loop variable is a copy of the array's own
        // element, so exactly the second radio button matches.
        if (text == kRadios[1]) radio->setCheck(CHECK_TRUE);
        if (text == kRadios[3]) radio->disable();
    }
    new FXCheckButton(scene, FXWString(u"A check box without a text follows"), nullptr, 0, ICON_BEFORE_TEXT);
    new FXCheckButton(scene, FXWString(), nullptr, 0, ICON_BEFORE_TEXT);
}

}  // namespace gallery
