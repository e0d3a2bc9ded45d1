// The colour selector's messages: its editors change the colour here, and
// take it back on the GUI update pass.
#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/color_names.h"
#include "toolkit/colors.h"
#include "toolkit/dc_window.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "toolkit/shapes.h"
#include "widgets/color_bar.h"
#include "widgets/color_selector.h"
#include "widgets/color_well.h"
#include "widgets/color_wheel.h"
#include "widgets/slider.h"
#include "widgets/text_field.h"

namespace {

// Turns each edit of the colour into one shared state and reports it. The state is kept twice, as
// fractions in rgba_ and as hue, saturation and value in hsva_, and a command handler that changes
// one form brings the other into step. It then calls updateWell before notify, because notify
// reads the packed colour back from the well. The message notify sends to the selector itself
// carries ID_COLOR, and onCmdColor forwards the colour outwards. In the other direction the update
// handlers write the stored values into the editors and leave the state alone.
constexpr float kSelectorByteScale = 1.0f / 255.0f;
// Typed numbers stay within their row's range: bytes, degrees of hue, and
// per cent of saturation and value.
constexpr double kTypedByteHigh = 255.0;
// The limits are in the units the user types, and kHSVTypedScale then brings them to the stored
// units. A typed saturation of 150 is cut to 100 and stored as 1.0, while hue stays in degrees
// throughout.
constexpr float kHSVTypedHigh[3] = {360.0f, 100.0f, 100.0f};
constexpr float kHSVTypedScale[3] = {1.0f, 0.01f, 0.01f};
// The saturation and value sliders count in thousandths, so position 500 is stored as 0.5; the hue
// slider counts whole degrees. kHSVSliderShown is the inverse and has to change together with this
// table.
constexpr float kHSVSliderScale[3] = {1.0f, 0.001f, 0.001f};
constexpr float kHSVShownScale[3] = {1.0f, 100.0f, 100.0f};
constexpr float kHSVSliderShown[3] = {1.0f, 1000.0f, 1000.0f};
// Fields show one digit after the point.
constexpr int kFieldPrecision = 1;

// The colour travels in the pointer's own bits, so the data argument must never be dereferenced.
// selector_colour_data packs it the same way.
FXColor selector_colour_of(const void* data) { return static_cast<FXColor>(reinterpret_cast<uintptr_t>(data)); }
void* selector_colour_data(FXColor colour) { return reinterpret_cast<void*>(static_cast<uintptr_t>(colour)); }

// The number typed into the field, within 0..high; 0 when there is none.
float typed_number(const FXTextField* field, float high) {
    const float number = field ? field->getText().toFloat() : 0.0f;
    // Written as a negated comparison so that NaN is caught along with zero and negative numbers,
    // since every comparison with NaN is false.
    if (!(number > 0.0f)) return 0.0f;
    return std::min(number, high);
}

// The receiver gets the address of this function's own parameter, so it has to read the number
// before the dispatch returns.
void set_slider(FXObject* sender, FXObject* from, int32_t value) {
    if (sender) sender->dispatchMessage(from, fxsel(SEL_COMMAND, FXWindow::ID_SETINTVALUE), &value);
}

void set_field(FXObject* sender, FXObject* from, float value) {
    FXWString text = FXWString::fromFloat(value, kFieldPrecision, 0);
    if (sender) sender->dispatchMessage(from, fxsel(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE), &text);
}

void show_or_hide(FXObject* sender, FXObject* from, bool show) {
    if (sender)
        sender->dispatchMessage(from, fxsel(SEL_COMMAND, show ? FXWindow::ID_SHOW : FXWindow::ID_HIDE), nullptr);
}

}  // namespace

void FXColorSelector::notify(uint32_t type) {
    // The colour comes from the well and not from rgba_, so a caller that has just changed the
    // arrays must run updateWell first or the old colour is reported.
    dispatchMessage(this, fxsel(type, ID_COLOR), selector_colour_data(well_->getRGBA()));
}

void FXColorSelector::rgbChanged(uint32_t type) {
    // Only the first three entries are derived here. Alpha in hsva_[3] is left as it was, so a
    // handler that changes alpha has to store it in both arrays itself.
    fxrgb_to_hsv(&hsva_[0], &hsva_[1], &hsva_[2], rgba_[0], rgba_[1], rgba_[2]);
    updateWell();
    notify(type);
}

long FXColorSelector::onCmdColor(FXObject*, FXSelector selector, void*) {
    // Keeps the message type it was given, so a SEL_CHANGED goes out as SEL_CHANGED and a
    // SEL_COMMAND as SEL_COMMAND.
    forward(fxseltype(selector), selector_colour_data(well_->getRGBA()));
    return 1;
}

long FXColorSelector::onCmdSetValue(FXObject*, FXSelector, void* data) {
    // Does not call notify, unlike the handlers for the user's own edits.
    setRGBA(selector_colour_of(data));
    return 1;
}

// Red, green and blue.

long FXColorSelector::onCmdRGBSlider(FXObject*, FXSelector selector, void*) {
    // The subtraction gives the index into both the slider row and rgba_, so the three ids must be
    // consecutive and in the order red, green, blue. Position 51 on the green slider stores 0.2 in
    // rgba_[1].
    const uint32_t i = fxselid(selector) - ID_RGB_RED_SLIDER;
    rgba_[i] = static_cast<float>(sliders_[0][i]->getValue()) * kSelectorByteScale;
    rgbChanged(fxseltype(selector));
    return 1;
}

long FXColorSelector::onCmdRGBText(FXObject*, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_RGB_RED_TEXT;
    rgba_[i] = typed_number(fields_[0][i], kTypedByteHigh) * kSelectorByteScale;
    // Typed text is reported as a finished command whatever type came in, while the sliders pass
    // their own type on.
    rgbChanged(SEL_COMMAND);
    return 1;
}

long FXColorSelector::onUpdRGBSlider(FXObject* sender, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_RGB_RED_SLIDER;
    set_slider(sender, this, static_cast<int32_t>(rgba_[i] * 255.0f));
    return 1;
}

long FXColorSelector::onUpdRGBText(FXObject* sender, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_RGB_RED_TEXT;
    // The stored fraction goes back to byte units without rounding to a whole number first, so 0.5
    // is shown as 127.5.
    set_field(sender, this, rgba_[i] * 255.0f);
    return 1;
}

// Hue, saturation and value.

long FXColorSelector::onCmdHSVSlider(FXObject*, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_HSV_HUE_SLIDER;
    hsva_[i] = static_cast<float>(sliders_[1][i]->getValue()) * kHSVSliderScale[i];
    // RGB is derived from HSV here, and rgbChanged is avoided because it would derive HSV again
    // from RGB. A grey has no hue of its own, so that round trip could lose the chosen hue once
    // saturation reaches zero.
    fxhsv_to_rgb(&rgba_[0], &rgba_[1], &rgba_[2], hsva_[0], hsva_[1], hsva_[2]);
    updateWell();
    notify(fxseltype(selector));
    return 1;
}

long FXColorSelector::onCmdHSVText(FXObject*, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_HSV_HUE_TEXT;
    // The limit is applied before the scale. A typed value of 75 becomes 0.75, and a hue of 400 is
    // held at 360.
    hsva_[i] = typed_number(fields_[1][i], kHSVTypedHigh[i]) * kHSVTypedScale[i];
    fxhsv_to_rgb(&rgba_[0], &rgba_[1], &rgba_[2], hsva_[0], hsva_[1], hsva_[2]);
    updateWell();
    notify(SEL_COMMAND);
    return 1;
}

long FXColorSelector::onUpdHSVSlider(FXObject* sender, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_HSV_HUE_SLIDER;
    set_slider(sender, this, static_cast<int32_t>(hsva_[i] * kHSVSliderShown[i]));
    return 1;
}

long FXColorSelector::onUpdHSVText(FXObject* sender, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_HSV_HUE_TEXT;
    set_field(sender, this, hsva_[i] * kHSVShownScale[i]);
    return 1;
}

// Cyan, magenta and yellow: the complements of red, green and blue.

long FXColorSelector::onCmdCMYSlider(FXObject*, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_CMY_CYAN_SLIDER;
    // The index is that of the complementary channel: cyan 0 acts on red, magenta 1 on green,
    // yellow 2 on blue. A cyan position of 51 leaves red at 0.8.
    rgba_[i] = 1.0f - static_cast<float>(sliders_[2][i]->getValue()) * kSelectorByteScale;
    // rgbChanged does not touch alpha, so it is copied here to keep the two arrays equal.
    hsva_[3] = rgba_[3];
    rgbChanged(fxseltype(selector));
    return 1;
}

long FXColorSelector::onCmdCMYText(FXObject*, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_CMY_CYAN_TEXT;
    rgba_[i] = 1.0f - typed_number(fields_[2][i], kTypedByteHigh) * kSelectorByteScale;
    hsva_[3] = rgba_[3];
    rgbChanged(SEL_COMMAND);
    return 1;
}

long FXColorSelector::onUpdCMYSlider(FXObject* sender, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_CMY_CYAN_SLIDER;
    set_slider(sender, this, static_cast<int32_t>(255.0f - rgba_[i] * 255.0f));
    return 1;
}

long FXColorSelector::onUpdCMYText(FXObject* sender, FXSelector selector, void*) {
    const uint32_t i = fxselid(selector) - ID_CMY_CYAN_TEXT;
    // The same complement in byte units: red at 0.8 is shown as 51 of cyan.
    set_field(sender, this, 255.0f - rgba_[i] * 255.0f);
    return 1;
}

// Alpha, shared by the three slider pages; hidden when only opaque
// colours are offered.

long FXColorSelector::onCmdAlphaSlider(FXObject* sender, FXSelector selector, void*) {
    int32_t value = 0;
    // The value is asked of the sender and not of a fixed slider, because each page has its own
    // alpha control. If nobody answers, the starting 0 stands and the colour becomes fully
    // transparent.
    if (sender) sender->dispatchMessage(this, fxsel(SEL_COMMAND, FXWindow::ID_GETINTVALUE), &value);
    rgba_[3] = hsva_[3] = static_cast<float>(std::clamp(value, 0, 255)) * kSelectorByteScale;
    updateWell();
    notify(fxseltype(selector));
    return 1;
}

long FXColorSelector::onCmdAlphaText(FXObject* sender, FXSelector, void*) {
    double value = 0.0;
    if (sender) sender->dispatchMessage(this, fxsel(SEL_COMMAND, FXWindow::ID_GETREALVALUE), &value);
    // NaN fails the comparison and becomes 0, as negative numbers do. The upper limit is applied
    // while the number is still a double.
    const float typed = value > 0.0 ? static_cast<float>(std::min(value, kTypedByteHigh)) : 0.0f;
    rgba_[3] = hsva_[3] = typed * kSelectorByteScale;
    updateWell();
    notify(SEL_COMMAND);
    return 1;
}

long FXColorSelector::onUpdAlphaSlider(FXObject* sender, FXSelector, void*) {
    // The check comes first, so a hidden slider is not given a value. When opaque-only is switched
    // off, the next update sets the value and shows the control again.
    if (isOpaqueOnly()) {
        show_or_hide(sender, this, false);
        return 1;
    }
    set_slider(sender, this, static_cast<int32_t>(rgba_[3] * 255.0f));
    show_or_hide(sender, this, true);
    return 1;
}

long FXColorSelector::onUpdAlphaText(FXObject* sender, FXSelector, void*) {
    if (isOpaqueOnly()) {
        show_or_hide(sender, this, false);
        return 1;
    }
    set_field(sender, this, rgba_[3] * 255.0f);
    show_or_hide(sender, this, true);
    return 1;
}

long FXColorSelector::onUpdAlphaLabel(FXObject* sender, FXSelector, void*) {
    show_or_hide(sender, this, !isOpaqueOnly());
    return 1;
}

// The wheel and the value bar.

long FXColorSelector::onCmdWheel(FXObject*, FXSelector selector, void*) {
    hsva_[0] = wheel_->getHue();
    hsva_[1] = wheel_->getSat();
    // The wheel supplies only hue and saturation, so the value already in hsva_[2] takes part in
    // the conversion and brightness is kept.
    fxhsv_to_rgb(&rgba_[0], &rgba_[1], &rgba_[2], hsva_[0], hsva_[1], hsva_[2]);
    updateWell();
    notify(fxseltype(selector));
    return 1;
}

long FXColorSelector::onUpdWheel(FXObject*, FXSelector, void*) {
    wheel_->setHue(hsva_[0]);
    wheel_->setSat(hsva_[1]);
    return 1;
}

long FXColorSelector::onCmdBar(FXObject*, FXSelector selector, void*) {
    // All three components are read back from the bar, so its hue and saturation must already
    // match the state; onUpdBar puts them there.
    hsva_[0] = bar_->getHue();
    hsva_[1] = bar_->getSat();
    hsva_[2] = bar_->getVal();
    fxhsv_to_rgb(&rgba_[0], &rgba_[1], &rgba_[2], hsva_[0], hsva_[1], hsva_[2]);
    updateWell();
    notify(fxseltype(selector));
    return 1;
}

long FXColorSelector::onUpdBar(FXObject*, FXSelector, void*) {
    bar_->setHue(hsva_[0]);
    bar_->setSat(hsva_[1]);
    bar_->setVal(hsva_[2]);
    return 1;
}

// The wells and the list.

long FXColorSelector::onChgWell(FXObject*, FXSelector, void* data) {
    // Takes the colour without updateWell or notify. Reporting is left to onCmdWell, which sends
    // whatever the well then holds.
    takeColour(opaqueIfAsked(selector_colour_of(data)));
    return 1;
}

long FXColorSelector::onCmdWell(FXObject*, FXSelector, void*) {
    notify(SEL_COMMAND);
    return 1;
}

long FXColorSelector::onCmdCustomWell(FXObject*, FXSelector, void* data) {
    setRGBA(opaqueIfAsked(selector_colour_of(data)));
    notify(SEL_COMMAND);
    return 1;
}

long FXColorSelector::onChgCustomWell(FXObject*, FXSelector selector, void* data) {
    const uint32_t index = fxselid(selector) - ID_CUSTOM_FIRST;
    FXRegistry* registry = getApp()->getRegistry();
    // The index is unsigned, so an id below ID_CUSTOM_FIRST wraps to a huge number and fails the
    // same test as one that is too high.
    if (index >= kCustomWells || !registry) return 1;
    char16_t key[] = u"wella";
    // Replaces the last letter of the key, so index 2 is stored under "wellc". The array has to be
    // a writable copy of the literal for this.
    key[4] = static_cast<char16_t>(u'a' + index);
    registry->writeColorEntry(FXWString(u"SETTINGS"), FXWString(key), selector_colour_of(data));
    return 1;
}

long FXColorSelector::onCmdList(FXObject*, FXSelector, void* data) {
    // The data is the item's index itself, not a pointer to it. A negative index or one beyond the
    // table leaves the colour as it is and sends nothing.
    const intptr_t index = reinterpret_cast<intptr_t>(data);
    if (index < 0 || index >= kColorTableSize) return 1;
    takeColour(opaqueIfAsked(fxcolortable()[index].color));
    updateWell();
    notify(SEL_COMMAND);
    return 1;
}

long FXColorSelector::onCmdColorPane(FXObject*, FXSelector, void* data) {
    if (FXRegistry* registry = getApp()->getRegistry())
        registry->writeIntEntry(FXWString(u"SETTINGS"), FXWString(u"activecolorpane"),
                                static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
    return 1;
}

// The picker's point on the screen. The screen holds no transparency, so
// what is read there is opaque.
long FXColorSelector::onCmdColorPick(FXObject*, FXSelector, void* data) {
    const auto* point = static_cast<const FXPoint*>(data);
    FXWindow* root = getRoot();
    // Width and height are exclusive limits: on a root 1920 wide, the last x accepted is 1919.
    if (!point || !root || point->x < 0 || point->y < 0 || point->x >= root->getWidth() ||
        point->y >= root->getHeight())
        return 1;
    FXColor pixel = 0;
    {
        FXDCWindow dc(root);
        // Windows on the screen are children of the root, so with clipping on, the areas they
        // cover would be left out of what this context reads.
        dc.clipChildren(false);
        pixel = dc.readPixel(point->x, point->y) | 0xFF000000u;
    }
    // The inner block has ended by now, so the drawing context on the root is released before the
    // new colour causes repaints or reaches a target.
    setRGBA(pixel);
    notify(SEL_COMMAND);
    return 1;
}
