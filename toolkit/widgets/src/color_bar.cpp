// The colour bar: rendering the strip of values, the marker, and the
// press, drag and release that pick a value.
#include "widgets/color_bar.h"

#include <algorithm>

#include "color_pick.h"
#include "toolkit/app.h"
#include "toolkit/colors.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

using CBar = FXColorBar;

const FXMapEntry kColorBarMap[] = {
    fxMapRow(SEL_MOTION, 0, &CBar::onMotion),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &CBar::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &CBar::onLeftBtnRelease),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &CBar::onQueryTip),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &CBar::onQueryHelp),
};

constexpr uint32_t kBarImageOptions = IMAGE_KEEP | IMAGE_OWNED | IMAGE_ALPHA;
// The strip sits inside a 2-pixel sunken border.
constexpr int32_t kBarInset = 2;
// The marker is 4 pixels thick; the default strip 30 across and 1 along.
constexpr int32_t kBarMarker = 4;
// Both defaults count the inset on either side: 30 + 2 * 2 = 34 across, and 1 + 2 * 2 = 5 along.
constexpr int32_t kBarAcross = 34;
constexpr int32_t kBarAlong = 5;

}  // namespace

FX_CLASS_RECORD(FXColorBar, FXFrame, kColorBarMap, std::size(kColorBarMap))

FXColorBar::FXColorBar() { flags_ |= FLAG_ENABLED; }

FXColorBar::FXColorBar(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x, int32_t y,
                       int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    flags_ |= FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    // The picture starts at 1 by 1 and layout() gives it its real size. The bar owns it and
    // deletes it in the destructor.
    bar_ = new FXImage(getApp(), nullptr, kBarImageOptions, 1, 1);
}

FXColorBar::~FXColorBar() { delete bar_; }

void FXColorBar::save(FXStream& store) const {
    FXFrame::save(store);
    // load() reads the same sequence through colorpick::Load(), which sets bar_ itself, so the two
    // must change together.
    colorpick::Save(store, bar_, hsv_, tip_, help_);
}

void FXColorBar::load(FXStream& store) {
    FXFrame::load(store);
    colorpick::Load(store, bar_, hsv_, tip_, help_);
}

void FXColorBar::create() {
    FXFrame::create();
    // The pixels are filled before the picture is created, so it starts out with the current hue
    // and saturation.
    renderStrip();
    bar_->create();
}

void FXColorBar::detach() {
    FXFrame::detach();
    bar_->detach();
}

// A strip of one pixel along its length has no range to show: it keeps
// what it holds.
void FXColorBar::renderStrip() {
    if (!bar_ || !bar_->getData()) return;
    const int32_t w = bar_->getWidth(), h = bar_->getHeight();
    if (vertical()) {
        if (h <= 1) return;
        // Dividing by h - 1 makes both ends exact: with h = 101 the step is 0.01, row 0 shows
        // value 1 and row 100 shows value 0. A horizontal strip runs the other way, from 0 at the
        // left to 1 at the right.
        const float step = 1.0f / static_cast<float>(h - 1);
        for (int32_t y = 0; y < h; ++y) {
            const FXColor colour = colorpick::Opaque(hsv_[0], hsv_[1], 1.0f - static_cast<float>(y) * step);
            for (int32_t x = 0; x < w; ++x) bar_->setPixel(x, y, colour);
        }
    } else {
        if (w <= 1) return;
        const float step = 1.0f / static_cast<float>(w - 1);
        for (int32_t x = 0; x < w; ++x) {
            const FXColor colour = colorpick::Opaque(hsv_[0], hsv_[1], static_cast<float>(x) * step);
            for (int32_t y = 0; y < h; ++y) bar_->setPixel(x, y, colour);
        }
    }
}

void FXColorBar::invalidateStrip() {
    invalidate(border_ + padleft_ + kBarInset, border_ + padtop_ + kBarInset,
               width_ - padleft_ - padright_ - 2 * border_ - 2 * kBarInset,
               height_ - padtop_ - padbottom_ - 2 * border_ - 2 * kBarInset);
}

void FXColorBar::setHue(float hue) {
    hue = std::clamp(hue, 0.0f, 360.0f);
    // The test comes after the clamp, so asking for 400 when the hue is already 360 changes
    // nothing. The setters repaint but send the target no message; that is left to the mouse
    // handlers.
    if (hue == hsv_[0]) return;
    hsv_[0] = hue;
    renderStrip();
    bar_->render();
    invalidateStrip();
}

void FXColorBar::setSat(float sat) {
    sat = std::clamp(sat, 0.0f, 1.0f);
    if (sat == hsv_[1]) return;
    hsv_[1] = sat;
    renderStrip();
    bar_->render();
    invalidateStrip();
}

// The strip's colours depend on hue and saturation alone, so a new value only moves the marker and
// the pixels need no rendering.
void FXColorBar::setVal(float val) {
    val = std::clamp(val, 0.0f, 1.0f);
    if (val == hsv_[2]) return;
    hsv_[2] = val;
    invalidateStrip();
}

void FXColorBar::setBarStyle(uint32_t style) {
    // Only the COLORBAR_VERTICAL bit is taken from style; the other options stay as they are.
    const uint32_t options = (options_ & ~COLORBAR_VERTICAL) | (style & COLORBAR_VERTICAL);
    if (options == options_) return;
    options_ = options;
    recalc();
    updateWhole();
}

void FXColorBar::layout() {
    // The floor of 1 keeps the picture from getting a zero or negative size when the widget is
    // smaller than its borders and padding.
    const int32_t w = std::max(width_ - padleft_ - padright_ - 2 * border_ - 2 * kBarInset, 1);
    const int32_t h = std::max(height_ - padtop_ - padbottom_ - 2 * border_ - 2 * kBarInset, 1);
    if (w != bar_->getWidth() || h != bar_->getHeight()) {
        bar_->resize(w, h);
        renderStrip();
        bar_->render();
    }
    flags_ &= ~FLAG_DIRTY;
}

int32_t FXColorBar::getDefaultWidth() {
    return padleft_ + padright_ + 2 * border_ + (vertical() ? kBarAcross : kBarAlong);
}

int32_t FXColorBar::getDefaultHeight(int32_t) {
    return padtop_ + padbottom_ + 2 * border_ + (vertical() ? kBarAlong : kBarAcross);
}

void FXColorBar::draw(FXDC& dc, const FXRect&) {
    const int32_t b = border_, pl = padleft_, pr = padright_, pt = padtop_, pb = padbottom_;
    const int32_t left = b + pl + kBarInset, top = b + pt + kBarInset;
    const int32_t w = bar_->getWidth(), h = bar_->getHeight();
    dc.setForeground(back_color_);
    // Only the four padding strips are filled, as the picture and its sunken border cover the
    // middle.
    dc.fillRectangle(b, b, pl, height_ - 2 * b);
    dc.fillRectangle(width_ - pr - b, b, pr, height_ - 2 * b);
    dc.fillRectangle(pl + b, b, width_ - pl - pr - 2 * b, pt);
    dc.fillRectangle(pl + b, height_ - pb - b, width_ - pl - pr - 2 * b, pb);
    dc.drawImage(bar_, left, top);
    drawDoubleSunkenRectangle(dc, b + pl, b + pt, width_ - pl - pr - 2 * b, height_ - pt - pb - 2 * b);
    drawFrame(dc, 0, 0, width_, height_);
    // The marker's near edge moves over the strip's length less its own thickness, so it stays
    // inside at both ends. In a vertical strip 104 high, value 0.25 puts it 0.75 * 100 = 75 pixels
    // below the top.
    if (vertical())
        drawDoubleRaisedRectangle(dc, left, top + static_cast<int32_t>((1.0f - hsv_[2]) * (h - kBarMarker)), w,
                                  kBarMarker);
    else
        drawDoubleRaisedRectangle(dc, left + static_cast<int32_t>((w - kBarMarker) * hsv_[2]), top, kBarMarker, h);
}

// The distance the marker can move. It is zero or negative for a strip of 4 pixels or less, and
// callers must test for that before dividing.
int32_t FXColorBar::travel() const {
    return (vertical() ? bar_->getHeight() : bar_->getWidth()) - kBarMarker;
}

float FXColorBar::valueAt(int32_t x, int32_t y) const {
    const int32_t left = border_ + padleft_ + kBarInset, top = border_ + padtop_ + kBarInset;
    const int32_t range = travel();
    if (range < 1) return hsv_[2];
    // Vertical positions are counted up from the bottom, so the top is the highest value. Taking
    // off 2 more pixels, half the marker's thickness, centres the marker on the pointer: in a
    // strip 104 high, a y 52 below the top gives 52 - 2 = 50, and 50 / 100 = 0.5. Points past
    // either end give 0 or 1.
    int32_t p = vertical() ? top + bar_->getHeight() - y : x - left;
    p = std::max(p - kBarInset, 0);
    return static_cast<float>(std::min(range, p)) / static_cast<float>(range);
}

// Acts only during a press that onLeftBtnPress() accepted. SEL_CHANGED goes out only when the
// value differs, and carries all three floats of hsv_, not the value alone.
long FXColorBar::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!(flags_ & FLAG_COLOR_PRESSED) || !event) return 0;
    const float val = valueAt(event->win_x, event->win_y);
    if (val != hsv_[2]) {
        hsv_[2] = val;
        invalidateStrip();
        forward(SEL_CHANGED, hsv_);
    }
    flags_ |= FLAG_COLOR_CHANGED;
    return 1;
}

long FXColorBar::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    flags_ &= ~FLAG_TIP;
    if (!isEnabled()) return 1;
    grab();
    // A target that takes the press here also stops the drag, since FLAG_COLOR_PRESSED is not yet
    // set and onMotion() tests it.
    if (forward(SEL_LEFTBUTTONPRESS, data)) return 1;
    if (event && travel() > 0) {
        const float val = valueAt(event->win_x, event->win_y);
        if (val != hsv_[2]) {
            hsv_[2] = val;
            invalidateStrip();
            forward(SEL_CHANGED, hsv_);
            flags_ |= FLAG_COLOR_CHANGED;
        }
    }
    // FLAG_UPDATE stays off during the drag; colorpick::EndPress() sets it again.
    flags_ &= ~FLAG_UPDATE;
    flags_ |= FLAG_COLOR_PRESSED;
    return 1;
}

long FXColorBar::onLeftBtnRelease(FXObject*, FXSelector, void* data) {
    return colorpick::EndPress(*this, flags_, hsv_, data,
                               [this](uint32_t type, void* what) { return forward(type, what); });
}

// Answers the sender by sending it the address of tip_ with ID_SETSTRINGVALUE. With no tip, no
// FLAG_TIP or no sender it returns 0, leaving the query unanswered; onQueryHelp() does the same
// with help_.
long FXColorBar::onQueryTip(FXObject* sender, FXSelector, void*) {
    if (tip_.isEmpty() || !(flags_ & FLAG_TIP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &tip_);
    return 1;
}

long FXColorBar::onQueryHelp(FXObject* sender, FXSelector, void*) {
    if (help_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_);
    return 1;
}
