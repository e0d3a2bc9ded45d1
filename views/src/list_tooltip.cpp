// The list view's tooltip: up over a cut cell once the pointer has rested
// there, down as soon as the list has no tip to show.
#include "views/list_tooltip.h"

#include <algorithm>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "widgets/list.h"

namespace {

const FXMapEntry kListTooltipMap[] = {
    fxMapRow(SEL_UPDATE, 0, &FXQListTooltip::onTipUpdate),
    fxMapRow(SEL_TIMEOUT, FXTooltip::ID_TIP_SHOW, &FXQListTooltip::onTipTimer),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &FXQListTooltip::onQueryTip),
};

// Where the tip goes relative to the text it repeats.
constexpr int32_t kTipShiftX = 5;
constexpr int32_t kTipShiftY = 3;
constexpr int32_t kTipBottomGap = 10;

}  // namespace

FX_CLASS_RECORD(FXQListTooltip, FXTooltip, kListTooltipMap, std::size(kListTooltipMap))

FXQListTooltip::FXQListTooltip(FXList* owner, uint32_t options) : FXTooltip(owner->getApp(), options), owner_(owner) {
    back_color_ = owner->getBackColor();
    label_ = FXWString();
}

FXQListTooltip::~FXQListTooltip() = default;

void FXQListTooltip::draw(FXDC& dc, const FXRect& rect) {
    dc.setForeground(back_color_);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    dc.setForeground(text_color_);
    dc.drawRectangle(0, 0, width_ - 1, height_ - 1);
    if (!font_ || label_.isEmpty()) return;
    dc.setTextFont(font_);
    // Centres the line: height 20, font height 14 and ascent 11 put the baseline at 11 + 3 + 1 =
    // 15.
    const int32_t baseline = font_->getFontAscent() + (height_ - font_->getFontHeight()) / 2 + 1;
    dc.drawText(kTipShiftX, baseline, label_.getBuffer(), static_cast<uint32_t>(label_.length()));
}

// Asks the list whether there is a tip under the pointer and starts or ends the wait accordingly.
// tip_up_ is set when the delay starts, not when the tip appears.
long FXQListTooltip::onTipUpdate(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onUpdate(sender, selector, data);
    FXApp* app = getApp();
    bool answered = false;
    if (owner_ && app && app->getCursorWindow() == owner_) {
        // The list and its view read the pointer from the event.
        FXEvent event;
        int32_t x = 0, y = 0;
        uint32_t buttons = 0;
        owner_->getCursorPosition(x, y, buttons);
        event.win_x = static_cast<int16_t>(x);
        event.win_y = static_cast<int16_t>(y);
        answered = owner_->dispatchMessage(this, fxsel(SEL_UPDATE, ID_QUERY_TIP), &event) != 0;
    }
    if (!answered) {
        hide();
        restartTimer(-1, 0);
        tip_up_ = false;
        return 1;
    }
    // Updates keep coming while the pointer rests; restarting the delay on each would put the tip
    // off again and again.
    if (tip_up_) return 1;
    tip_up_ = true;
    if (!shown()) restartTimer(kDelay, ID_TIP_SHOW);
    return 1;
}

long FXQListTooltip::onTipTimer(FXObject*, FXSelector, void*) {
    timer_ = nullptr;
    if (label_.isEmpty()) return 1;
    show();
    if (options_ & TOOLTIP_PERMANENT) return 1;
    int64_t time = getApp()->getTooltipTime();
    // A quarter of the time is fixed and the rest grows with the text: at 4000, 16 characters give
    // 1000 + 1000 = 2000 and 64 give 5000. The 64-bit sum is capped before it is cut to 32 bits.
    if (options_ & TOOLTIP_VARIABLE) time = time / 4 + time * label_.length() / 64;
    restartTimer(static_cast<int32_t>(std::min<int64_t>(time, INT32_MAX)), ID_TIP_HIDE);
    return 1;
}

long FXQListTooltip::onQueryTip(FXObject* sender, FXSelector selector, void* data) {
    return owner_ ? owner_->dispatchMessage(sender, selector, data) : 0;
}

// kTipShiftX is also the text's inset in draw(), so the tip's text starts at the x passed in.
void FXQListTooltip::placeTip(int32_t x, int32_t y) {
    FXWindow* root = getRoot();
    const int32_t screen_w = root ? root->getWidth() : 0;
    const int32_t screen_h = root ? root->getHeight() : 0;
    const int32_t w = getDefaultWidth();
    const int32_t h = getDefaultHeight();
    x -= kTipShiftX;
    y -= kTipShiftY;
    if (x + w > screen_w) x = screen_w - w;
    // A tip past the bottom edge is raised by more than it needs: with a screen of 1000 and a
    // height of 20 it goes to 950 and ends at 970.
    if (y + h > screen_h) y = screen_h - 2 * h - kTipBottomGap;
    // A tip larger than the screen, or a missing root, would give negative positions; they are
    // held at 0.
    position(std::max(x, 0), std::max(y, 0), w, h);
}
