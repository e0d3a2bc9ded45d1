// The buttons scene: labels in every justification and icon position, a
// shortened and a wrapped label; buttons normal, default, engaged and
// disabled; tool-bar buttons; arrow buttons in the four directions, one of
// them repeating.
#include "gallery_scenes.h"
#include "toolkit/app.h"
#include "toolkit/composite.h"
#include "widgets/arrow_button.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

// Fills the shell with one column of rows that show labels, push buttons, tool-bar buttons and
// arrow buttons in preset states. BuildButtons makes the column first, then a Row for each group,
// and the order of creation is the order on screen. The buttons have no message target, and their
// states are set here once. The shell must have its size before the call.
constexpr uint32_t kButtonFix = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

// The row fills its parent's width but has no fixed height, so its tallest child decides it. The 6
// is the gap between children; the padding is 0.
FXHorizontalFrame* Row(FXComposite* parent) {
    return new FXHorizontalFrame(parent, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0);
}

}  // namespace

void BuildButtons(FXComposite* shell) {
    // The shell's size is read now and fixed, so resizing the shell later would not resize the
    // column.
    auto* scene = new FXVerticalFrame(shell, kButtonFix, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                      0, 6);
    FXIcon* icon = shell->getApp()->getWindowIcon();

    // Justification: a 3 by 3 grid of places, then the two apart forms.
    auto* justified = Row(scene);
    const uint32_t kJustify[] = {
        JUSTIFY_LEFT | JUSTIFY_TOP,    JUSTIFY_TOP,    JUSTIFY_RIGHT | JUSTIFY_TOP,
        JUSTIFY_LEFT,                  JUSTIFY_NORMAL, JUSTIFY_RIGHT,
        JUSTIFY_LEFT | JUSTIFY_BOTTOM, JUSTIFY_BOTTOM, JUSTIFY_RIGHT | JUSTIFY_BOTTOM,
        JUSTIFY_HZ_APART | ICON_BEFORE_TEXT, JUSTIFY_VT_APART | ICON_ABOVE_TEXT,
    };
    // Only the last two entries carry an icon bit, so the first nine labels get a null icon.
    // Eleven labels of 52 with ten gaps of 6 need 572 + 60 = 632 pixels.
    for (uint32_t justify : kJustify)
        new FXLabel(justified, FXWString(u"Text"), (justify & ICON_MASK) ? icon : nullptr,
                    justify | FRAME_LINE | kButtonFix, 0, 0, 52, 44);

    // Icon positions, and an icon under its text.
    auto* icons = Row(scene);
    // An ampersand marks the hot key. The letters b, f, v and w differ from the n, d and e of the
    // push buttons below, so no two in the shell clash.
    const struct {
        const char16_t* text;
        uint32_t position;
    } kIcons[] = {
        {u"&Before", ICON_BEFORE_TEXT}, {u"A&fter", ICON_AFTER_TEXT}, {u"Abo&ve", ICON_ABOVE_TEXT},
        {u"Belo&w", ICON_BELOW_TEXT},   {u"Under", ICON_UNDER_TEXT},
    };
    for (const auto& entry : kIcons)
        new FXLabel(icons, FXWString(entry.text), icon, entry.position | FRAME_SUNKEN | kButtonFix, 0, 0, 80, 48);

    // A shortened label and a wrapped one.
    auto* texts = Row(scene);
    auto* shortened = new FXLabel(texts, FXWString(u"A label too long for its room"), nullptr,
                                  JUSTIFY_LEFT | FRAME_LINE | kButtonFix, 0, 0, 120, 22);
    shortened->setLabelStyle(LABEL_SHORTENED);
    // Without LAYOUT_FIX_HEIGHT the height of 0 does not bind: the label takes its own from the
    // lines the text makes within 150 pixels.
    new FXLabel(texts, FXWString(u"Every word of this label wraps to the width it is given"), nullptr,
                JUSTIFY_LEFT | FRAME_LINE | LAYOUT_FIX_WIDTH, 0, 0, 150, 0);
    auto* disabled = new FXLabel(texts, FXWString(u"Disabled"), nullptr, FRAME_LINE | kButtonFix, 0, 0, 80, 22);
    disabled->disable();

    // Push buttons.
    auto* buttons = Row(scene);
    new FXButton(buttons, FXWString(u"&Normal"), nullptr, nullptr, 0, FRAME_THICK_RAISED | kButtonFix, 0, 0, 80,
                 26);
    new FXButton(buttons, FXWString(u"&Default"), nullptr, nullptr, 0,
                 FRAME_THICK_RAISED | BUTTON_DEFAULT | BUTTON_INITIAL | kButtonFix, 0, 0, 80, 26);
    auto* engaged = new FXButton(buttons, FXWString(u"&Engaged"), nullptr, nullptr, 0,
                                 FRAME_THICK_RAISED | kButtonFix, 0, 0, 80, 26);
    // Set by hand, as no press happens here.
    engaged->setState(STATE_ENGAGED);
    auto* off = new FXButton(buttons, FXWString(u"Disabled"), nullptr, nullptr, 0, FRAME_THICK_RAISED | kButtonFix,
                             0, 0, 80, 26);
    off->disable();
    new FXButton(buttons, FXWString(u"Icon"), icon, nullptr, 0, FRAME_RAISED | ICON_BEFORE_TEXT | kButtonFix, 0, 0,
                 80, 26);

    // Tool-bar buttons and arrow buttons.
    auto* tools = Row(scene);
    new FXButton(tools, FXWString(u"Tool"), nullptr, nullptr, 0, FRAME_RAISED | BUTTON_TOOLBAR | kButtonFix, 0, 0, 60,
                 26);
    auto* held = new FXButton(tools, FXWString(u"Held"), nullptr, nullptr, 0,
                              FRAME_RAISED | BUTTON_TOOLBAR | kButtonFix, 0, 0, 60, 26);
    held->setState(STATE_ENGAGED);
    new FXButton(tools, FXWString(u"Icon"), icon, nullptr, 0,
                 FRAME_RAISED | BUTTON_TOOLBAR | ICON_ABOVE_TEXT | kButtonFix, 0, 0, 60, 40);
    // These four differ only in direction; the three after them each add one trait: repeating,
    // tool-bar style, disabled.
    for (uint32_t direction : {ARROW_UP, ARROW_DOWN, ARROW_LEFT, ARROW_RIGHT})
        new FXArrowButton(tools, nullptr, 0, FRAME_RAISED | direction | kButtonFix, 0, 0, 20, 20);
    new FXArrowButton(tools, nullptr, 0, FRAME_RAISED | ARROW_UP | ARROW_REPEAT | kButtonFix, 0, 0, 20, 20);
    new FXArrowButton(tools, nullptr, 0, FRAME_RAISED | ARROW_LEFT | ARROW_TOOLBAR | kButtonFix, 0, 0, 20, 20);
    auto* grey = new FXArrowButton(tools, nullptr, 0, FRAME_RAISED | ARROW_RIGHT | kButtonFix, 0, 0, 20, 20);
    grey->disable();
}

}  // namespace gallery
