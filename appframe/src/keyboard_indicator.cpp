/*
 * Shows the name of the current keyboard layout in a small coloured label with a tip from the
 * message catalogue. The constructor reads the layout once, and later changes arrive as
 * SEL_KEYBOARDLAYOUT messages carrying the new name.
 */
#include "appframe/keyboard_indicator.h"

#include <iterator>

#include "graphics/keyboard.h"
#include "runtime/message_catalogue.h"
#include "toolkit/message_types.h"

namespace {

const FXMapEntry kKeyboardIndicatorMap[] = {
    fxMapRow(SEL_KEYBOARDLAYOUT, 0, &FXQKeyboardIndicator::onLayoutChanged),
};

constexpr FXColor kIndicatorTextColor = 0xFFFFFFFF;
constexpr FXColor kIndicatorBackColor = 0xFFC00000;  // red 0, green 0, blue 0xC0
constexpr int32_t kIndicatorSize = 10;
constexpr int32_t kIndicatorPad = 2;

// A null name becomes empty text, since a string must not be built from a null pointer.
FXWString layout_name_text(const char16_t* name) { return name ? FXWString(name) : FXWString(); }

}  // namespace

FX_ABSTRACT_CLASS_RECORD(FXQKeyboardIndicator, FXLabel, kKeyboardIndicatorMap, std::size(kKeyboardIndicatorMap))

FXQKeyboardIndicator::FXQKeyboardIndicator(FXWindow* parent, uint32_t options)
    : FXLabel(parent, FXWString(u"EN"), nullptr, options, 0, 0, kIndicatorSize, kIndicatorSize, kIndicatorPad,
              kIndicatorPad, kIndicatorPad, kIndicatorPad) {
    setTextColor(kIndicatorTextColor);
    setBackColor(kIndicatorBackColor);
    // Without a keyboard or a current layout the label keeps its initial "EN".
    if (GrKeyboard* keyboard = GrCurrentKeyboard())
        if (GrKeyLayout* layout = keyboard->CurrentLayout()) setText(layout_name_text(layout->GetName()));
    setIndicatorTip();
}

FXQKeyboardIndicator::~FXQKeyboardIndicator() = default;

// Runs again at each layout change, so the tip is fetched anew from the catalogue.
void FXQKeyboardIndicator::setIndicatorTip() {
    const char16_t* tip = Processor::message_text(868);
    setTipText(tip ? FXWString(tip) : FXWString());
}

long FXQKeyboardIndicator::onLayoutChanged(FXObject*, FXSelector, void* data) {
    // The message data is the name itself and may be null, which clears the label.
    setText(layout_name_text(static_cast<const char16_t*>(data)));
    setIndicatorTip();
    return 1;
}
