/*
 * Shows a small text window near the pointer for the window under the cursor. On each update pass
 * onUpdate() asks that window for a tip; an answer starts a pause, after which onTipShow() places
 * and shows the tip, and no answer hides it. The text arrives through setText(), directly or by
 * message. A single timer handle serves both the pause and the later hiding, so starting one
 * cancels the other. The popped_ flag marks the current text as already handled, and a new text
 * clears it.
 */
#include "widgets/tooltip.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

const FXMapEntry kTooltipMap[] = {
    fxMapRange(SEL_UPDATE, 0, 0xFFFF, &FXTooltip::onUpdate),
    fxMapRow(SEL_TIMEOUT, FXTooltip::ID_TIP_SHOW, &FXTooltip::onTipShow),
    fxMapRow(SEL_TIMEOUT, FXTooltip::ID_TIP_HIDE, &FXTooltip::onTipHide),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE, &FXTooltip::onCmdSetStringValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE, &FXTooltip::onCmdGetStringValue),
};

// Calls f(start, length) for each line of the text; an empty text is one
// empty line.
template <class F>
void for_each_line(const FXWString& text, F f) {
    // For "ab\ncd" the calls are (0, 2) and (3, 2). A trailing newline yields one more empty line:
    // "ab\n" gives (0, 2) and (3, 0).
    int32_t start = 0;
    for (;;) {
        const int32_t end = text.find(u'\n', start);
        if (end < 0) {
            f(start, text.length() - start);
            return;
        }
        f(start, end - start);
        start = end + 1;
    }
}

}  // namespace

FX_CLASS_RECORD(FXTooltip, FXShell, kTooltipMap, std::size(kTooltipMap))

FXTooltip::FXTooltip() = default;

FXTooltip::FXTooltip(FXApp* app, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXShell(app, options, x, y, w, h), label_(u"Tooltip") {
    font_ = app->getNormalFont();
    text_color_ = app->getTipforeColor();
    back_color_ = app->getTipbackColor();
}

// Cancels a pending timeout, which would otherwise still name this object as its target.
FXTooltip::~FXTooltip() { restartTimer(-1, 0); }

// A negative time only cancels; zero or more also starts a new timeout that comes back with the
// given id. Clearing the handle in between means timer_ is null whenever nothing is pending.
void FXTooltip::restartTimer(int32_t milliseconds, uint32_t id) {
    FXApp* app = getApp();
    if (timer_ && app) timer_ = app->removeTimeout(timer_);
    timer_ = nullptr;
    if (milliseconds >= 0 && app) timer_ = app->addTimeout(milliseconds, this, id);
}

void FXTooltip::save(FXStream& store) const {
    FXWindow::save(store);
    store.saveWString(label_);
    store.saveObject(font_);
    store.save(text_color_);
}

void FXTooltip::load(FXStream& store) {
    FXWindow::load(store);
    store.loadWString(label_);
    store.loadObject(font_);
    store.load(text_color_);
}

void FXTooltip::create() {
    FXShell::create();
    if (font_) font_->create();
}

void FXTooltip::detach() {
    FXComposite::detach();
    if (font_) font_->detach();
}

bool FXTooltip::doesSaveUnder() const { return true; }

// The window manager then leaves the tip alone, so it gets no title and stays where place() puts
// it.
bool FXTooltip::doesOverrideRedirect() const { return true; }

void FXTooltip::show() {
    FXComposite::show();
    raise();
}

int32_t FXTooltip::getDefaultWidth() {
    int32_t widest = 0;
    if (font_)
        for_each_line(label_, [&](int32_t start, int32_t length) {
            widest = std::max(widest, font_->getTextWidth(label_.getBuffer() + start, length));
        });
    // Five pixels on each side, matching the x of 5 at which draw() starts the text.
    return widest + 10;
}

int32_t FXTooltip::getDefaultHeight(int32_t) {
    int32_t lines = 0;
    for_each_line(label_, [&](int32_t, int32_t) { ++lines; });
    // Three pixels above and below the lines, matching the baseline offset in draw(): two lines of
    // a 14-pixel font give 34.
    return lines * (font_ ? font_->getFontHeight() : 1) + 6;
}

void FXTooltip::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    dc.setForeground(text_color_);
    if (font_) dc.setTextFont(font_);
    // The outline includes its far edges, so one pixel less in each direction keeps it inside the
    // window.
    dc.drawRectangle(0, 0, width_ - 1, height_ - 1);
    if (!font_) return;
    int32_t baseline = font_->getFontAscent() + 3;
    for_each_line(label_, [&](int32_t start, int32_t length) {
        // An empty line draws nothing but still moves the baseline down, which keeps the later
        // lines in step with getDefaultHeight().
        if (length > 0) dc.drawText(5, baseline, label_.getBuffer() + start, static_cast<uint32_t>(length));
        baseline += font_->getFontHeight();
    });
}

void FXTooltip::setText(const FXWString& text) {
    // The same text may be set on every update pass; returning here keeps popped_ set, so the
    // pause is not started over each time.
    if (text == label_) return;
    label_ = text;
    recalc();
    popped_ = false;
    invalidateWhole();
}

void FXTooltip::setFont(FXFont* font) {
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    font_ = font;
    recalc();
    invalidateWhole();
}

void FXTooltip::setTextColor(FXColor colour) {
    if (colour == text_color_) return;
    text_color_ = colour;
    invalidateWhole();
}

// Puts the tip 20 pixels below the pointer, about a third of its width to the left and then 16 to
// the right. On a 1920 by 1080 screen a 90 by 20 tip for the pointer at 100, 100 goes to 86, 120;
// at x 1900 it is pulled back to 1830.
void FXTooltip::place(int32_t x, int32_t y) {
    FXWindow* root = getRoot();
    const int32_t screen_w = root ? root->getWidth() : 0;
    const int32_t screen_h = root ? root->getHeight() : 0;
    const int32_t w = getDefaultWidth();
    const int32_t h = getDefaultHeight();
    int32_t px = x - w / 3 + 16;
    if (px + w > screen_w) px = screen_w - w;
    int32_t py;
    if (y + h + 20 > screen_h) {
        // With y 1045 the tip is pushed to the bottom at 1060, still below the pointer. With y
        // 1070 that place would cover the pointer, so it moves up to 1040.
        py = screen_h - h;
        // Never over the pointer: above it when it is in the bottom band.
        if (py <= y && y < screen_h) py = y - h - 10;
    } else {
        py = y + 20;
    }
    // The lower limit is applied last, so a tip larger than the screen keeps its top-left corner
    // visible.
    position(std::max(px, 0), std::max(py, 0), w, h);
}

void FXTooltip::autoplace() {
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    if (FXWindow* root = getRoot()) root->getCursorPosition(x, y, buttons);
    place(x, y);
}

long FXTooltip::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onUpdate(sender, selector, data);
    FXApp* app = getApp();
    FXWindow* under = app ? app->getCursorWindow() : nullptr;
    // No window or no answer cancels the pause as well as the tip, and clearing popped_ lets the
    // next answer start afresh.
    if (!under || !under->dispatchMessage(this, fxsel(SEL_UPDATE, ID_QUERY_TIP), data)) {
        restartTimer(-1, 0);
        popped_ = false;
        hide();
        return 1;
    }
    // Runs once per text. A tip that is already up moves to the pointer at once with its new text,
    // without a second pause.
    if (!popped_) {
        popped_ = true;
        if (shown())
            autoplace();
        else
            restartTimer(static_cast<int32_t>(app->getTooltipPause()), ID_TIP_SHOW);
    }
    return 1;
}

long FXTooltip::onTipShow(FXObject*, FXSelector, void*) {
    // The timeout has fired, so its handle is dropped before restartTimer() could try to remove
    // it.
    timer_ = nullptr;
    if (label_.isEmpty()) return 1;
    autoplace();
    show();
    if (options_ & TOOLTIP_PERMANENT) return 1;
    int64_t time = getApp()->getTooltipTime();
    // A quarter of the time is fixed and the rest grows with the text: at 4000 ms, 16 characters
    // give 2000 and 48 give 4000. The 64-bit product and the limit below keep long texts from
    // overflowing the timer's 32-bit argument.
    if (options_ & TOOLTIP_VARIABLE) time = time / 4 + time * label_.length() / 64;
    restartTimer(static_cast<int32_t>(std::min<int64_t>(time, INT32_MAX)), ID_TIP_HIDE);
    return 1;
}

// popped_ stays set, so the tip does not return for the same text until a query goes unanswered.
long FXTooltip::onTipHide(FXObject*, FXSelector, void*) {
    timer_ = nullptr;
    hide();
    return 1;
}

long FXTooltip::onCmdSetStringValue(FXObject*, FXSelector, void* data) {
    if (!data) fxfatal("%s::onCmdSetStringValue: NULL pointer.\n", getClassName());
    setText(*static_cast<const FXWString*>(data));
    return 1;
}

long FXTooltip::onCmdGetStringValue(FXObject*, FXSelector, void* data) {
    if (!data) fxfatal("%s::onCmdGetStringValue: NULL pointer.\n", getClassName());
    *static_cast<FXWString*>(data) = label_;
    return 1;
}
