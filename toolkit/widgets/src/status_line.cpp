/*
 * Shows one line of help text that is chosen afresh on each update. The window under the cursor is
 * asked first, then the focus window, then the target; if none answers, the normal text returns.
 * Whoever is asked receives the status line as sender and can set its text through
 * ID_SETSTRINGVALUE. The frame depends on the paint hook and is worked out at construction and
 * again on relayout.
 */
#include "widgets/status_line.h"

#include <iterator>

#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

const FXMapEntry kStatuslineMap[] = {
    fxMapRange(SEL_UPDATE, 0, 0xFFFF, &FXStatusline::onUpdate),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE, &FXStatusline::onCmdSetStringValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE, &FXStatusline::onCmdGetStringValue),
    fxMapRange(SEL_RELAYOUT, 0, 0xFFFF, &FXStatusline::onRelayout),
};

// A line frame, filling both ways, the text at the left.
constexpr uint32_t kStatuslineOptions = FRAME_LINE | LAYOUT_FILL_X | LAYOUT_FILL_Y | JUSTIFY_LEFT;

// Read once, on first use.
const FXWString& default_normal_text() {
    // A static local, so the catalogue is asked once and later lines copy the same text.
    static const FXWString text(Processor::message_text(1545));
    return text;
}

}  // namespace

FX_CLASS_RECORD(FXStatusline, FXLabel, kStatuslineMap, std::size(kStatuslineMap))

FXStatusline::FXStatusline() = default;

FXStatusline::FXStatusline(FXWindow* parent, FXObject* target, uint32_t selector)
    : FXLabel(parent, FXWString(), nullptr, kStatuslineOptions, 0, 0, 0, 0, 4, 4, 2, 2) {
    flags_ |= FLAG_SHOWN;
    setLabelStyle(LABEL_SINGLE_LINE | LABEL_SHORTENED);
    normal_ = default_normal_text();
    // Has to follow the FXLabel constructor, which sets the options this call tests and may strip.
    applyFrameLooks();
    target_ = target;
    message_ = selector;
}

// Under PAINT_DRAWFACE the frame bits are removed from options_. Otherwise a plain line frame, one
// without FRAME_GROOVE, takes the application's shadow colour.
void FXStatusline::applyFrameLooks() {
    if (FXWindow::getPaintHook() == FXWindow::PAINT_DRAWFACE) {
        options_ &= ~FRAME_MASK;
    } else if ((options_ & FRAME_LINE) && !(options_ & FRAME_GROOVE)) {
        border_color_ = getApp()->getShadowColor();
    }
}

void FXStatusline::save(FXStream& store) const {
    FXFrame::save(store);
    store.saveWString(normal_);
}

// Reads what save() wrote: the FXFrame part, then the normal text. Both pass over FXLabel, so they
// must change together.
void FXStatusline::load(FXStream& store) {
    FXFrame::load(store);
    store.loadWString(normal_);
}

void FXStatusline::create() {
    FXWindow::create();
    if (font_) font_->create();
}

void FXStatusline::detach() {
    FXWindow::detach();
    if (font_) font_->detach();
}

// Takes no account of the text, so a long message cannot widen the bar: with border 1 and the
// constructor's paddings it is 4 + 4 + 2 + 8 = 18.
int32_t FXStatusline::getDefaultWidth() { return padleft_ + padright_ + 2 * border_ + 8; }

// Without a font, one pixel stands in for the text height.
int32_t FXStatusline::getDefaultHeight(int32_t) {
    return (font_ ? font_->getFontHeight() : 1) + padtop_ + padbottom_ + 2 * border_;
}

// Stores the text and repaints inside the border, but leaves the label alone; the new text appears
// when onUpdate() next falls back to it.
void FXStatusline::setNormalText(const FXWString& text) {
    if (text == normal_) return;
    normal_ = text;
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    update(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
}

long FXStatusline::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onUpdate(sender, selector, data);
    FXApp* app = getApp();
    const FXSelector query = fxsel(SEL_UPDATE, ID_QUERY_HELP);
    // A nonzero reply means the question was answered, and the search ends there with the text
    // left as the answerer set it.
    if (FXWindow* under = app->getCursorWindow(); under && under->dispatchMessage(this, query, nullptr)) return 1;
    if (auto* active = dynamic_cast<FXWindow*>(app->getFocusWindow())) {
        // Focus is followed one level down: from the application's focus window to the window that
        // holds the focus inside it.
        FXWindow* focus = active->getFocusWindow();
        if (focus && focus->dispatchMessage(this, query, nullptr)) return 1;
    }
    if (!target_ || !target_->dispatchMessage(this, fxsel(SEL_UPDATE, message_), nullptr)) setText(normal_);
    return 1;
}

long FXStatusline::onCmdSetStringValue(FXObject*, FXSelector, void* data) {
    if (!data) fxfatal("%s::onCmdSetStringValue: NULL pointer.\n", getClassName());
    setText(*static_cast<const FXWString*>(data));
    return 1;
}

// Copies out the text now showing, which may be a help message and not normal_. The caller
// supplies the string to fill; null is fatal, as in the setter.
long FXStatusline::onCmdGetStringValue(FXObject*, FXSelector, void* data) {
    if (!data) fxfatal("%s::onCmdGetStringValue: NULL pointer.\n", getClassName());
    *static_cast<FXWString*>(data) = label_;
    return 1;
}

long FXStatusline::onRelayout(FXObject* sender, FXSelector selector, void* data) {
    applyFrameLooks();
    return FXWindow::onBroadcastRelayout(sender, selector, data);
}
