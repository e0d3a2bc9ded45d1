/*
 * Shows a viewport onto content that may be larger than the window and keeps two scrollbars and a
 * corner in step with it. layout() measures the content, decides which bars are needed, gives them
 * range and page, and takes back the offset they allow. pos_x_ and pos_y_ hold that offset, the
 * negated bar positions, so scrolled content has negative values. Bar messages, setPosition() and
 * the auto-scroll timer end in moveContentsLong(), which hands 32-bit offsets to moveContents().
 */
#include "widgets/scroll_area.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "widgets/scrollbar.h"

namespace {

const FXMapEntry kScrollAreaMap[] = {
    fxMapRow(SEL_COMMAND, FXWindow::ID_HSCROLLED, &FXScrollArea::onHScrollerCommand),
    fxMapRow(SEL_COMMAND, FXWindow::ID_VSCROLLED, &FXScrollArea::onVScrollerCommand),
    fxMapRow(SEL_CHANGED, FXWindow::ID_HSCROLLED, &FXScrollArea::onHScrollerChanged),
    fxMapRow(SEL_CHANGED, FXWindow::ID_VSCROLLED, &FXScrollArea::onVScrollerChanged),
    fxMapRow(SEL_MOUSEWHEEL, 0, &FXScrollArea::onMouseWheel),
    fxMapRow(SEL_TIMEOUT, FXWindow::ID_AUTOSCROLL, &FXScrollArea::onAutoScroll),
};

// Window flag: auto-scrolling only while the pointer is inside the viewport.
constexpr uint32_t kScrollInside = 0x80000;
// Auto-scrolling starts this close to an edge.
constexpr int32_t kEdgeBand = 10;
// The step inside the viewport grows faster than the depth into the band.
constexpr int32_t kAcceleration[] = {1, 1, 1, 2, 3, 4, 6, 7, 8, 16, 32};

// The bars send their 64-bit position as the message's data itself.
int64_t as_position(void* data) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(data)); }

bool fits_int32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// Whether the pointer lies in an edge band toward which the bar can still
// move.
bool can_scroll(const FXScrollbar* bar, int32_t at, int32_t viewport) {
    if (bar->getPage() >= bar->getRange()) return false;
    // With a viewport of 200, the bands are 9 and below and 190 and above. Points outside the
    // viewport count too, so a drag that leaves the window can still scroll.
    return (at <= kEdgeBand - 1 && bar->getPosition() > 0) ||
           (at >= viewport - kEdgeBand && bar->getPosition() < bar->getRange() - bar->getPage());
}

// The step for a pointer at `at`: positive in the near band, negative in
// the far one.
int32_t edge_step(int32_t at, int32_t viewport) {
    // The nearer to the edge, or the farther beyond it, the larger the step: 9 gives 1, 0 gives 10
    // and -40 gives 50. Tested first, so it wins where the bands of a small viewport overlap.
    if (at <= kEdgeBand - 1) return kEdgeBand - at;
    if (at >= viewport - kEdgeBand) return viewport - at - kEdgeBand;
    return 0;
}

int32_t accelerated(int32_t step) {
    // The table is indexed by the size of the step, and its last entry serves all larger ones. The
    // factor is positive, so the step keeps its sign: -4 becomes -12 and 10 becomes 320.
    const int32_t index = std::min(std::abs(step), static_cast<int32_t>(std::size(kAcceleration)) - 1);
    return step * kAcceleration[index];
}

}  // namespace

FX_CLASS_RECORD(FXScrollArea, FXComposite, kScrollAreaMap, std::size(kScrollAreaMap))

FXScrollArea::FXScrollArea() { flags_ |= FLAG_SHOWN; }

FXScrollArea::FXScrollArea(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXComposite(parent, options, x, y, w, h) {
    flags_ |= FLAG_SHOWN;
    // The order of creation counts: load() finds the bars and the corner as the first, second and
    // third child, and FXScrollWindow takes the child after the corner as its content. The bars
    // start hidden; layout() shows those needed.
    horizontal_ = new FXScrollbar(this, this, FXWindow::ID_HSCROLLED, SCROLLBAR_HORIZONTAL);
    horizontal_->hide();
    vertical_ = new FXScrollbar(this, this, FXWindow::ID_VSCROLLED, SCROLLBAR_VERTICAL);
    vertical_->hide();
    corner_ = new FXScrollCorner(this);
    corner_->hide();
    back_color_ = getApp()->getBackColor();
}

FXScrollArea::~FXScrollArea() {
    // A timer left pending would later call an object that no longer exists.
    if (scroll_timer_ && getApp()) getApp()->removeTimeout(scroll_timer_);
    scroll_timer_ = nullptr;
}

void FXScrollArea::load(FXStream& store) {
    FXComposite::load(store);
    FXWindow* first = getFirst();
    FXWindow* second = first ? first->getNext() : nullptr;
    horizontal_ = dynamic_cast<FXScrollbar*>(first);
    vertical_ = dynamic_cast<FXScrollbar*>(second);
    corner_ = dynamic_cast<FXScrollCorner*>(second ? second->getNext() : nullptr);
}

int32_t FXScrollArea::getViewportHeight() { return height_; }
int32_t FXScrollArea::getViewportWidth() { return width_; }
int32_t FXScrollArea::getContentWidth() { return 1; }
int32_t FXScrollArea::getContentHeight() { return 1; }

int32_t FXScrollArea::getDefaultWidth() {
    int32_t width = getContentWidth();
    if ((options_ & HSCROLLING_OFF) == HSCROLLER_ALWAYS && hasBars()) width += horizontal_->getDefaultWidth();
    return std::max(width, 2);
}

int32_t FXScrollArea::getDefaultHeight(int32_t) {
    int32_t height = getContentHeight();
    if ((options_ & VSCROLLING_OFF) == VSCROLLER_ALWAYS && hasBars()) height += vertical_->getDefaultHeight(0);
    return std::max(height, 1);
}

void FXScrollArea::setScrollStyle(uint32_t style) {
    const uint32_t options = (style & SCROLLERS_MASK) | (options_ & ~SCROLLERS_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
}

void FXScrollArea::setPosition(int32_t x, int64_t y) {
    if (!hasBars()) return;
    // The bars limit the wish and are then read back: with a last position of 20, an x of -50 ends
    // as -20. Negating in 64 bits keeps the lowest x from overflowing.
    horizontal_->setPosition(-int64_t{x});
    // INT64_MIN has no positive counterpart, so it becomes the largest position, which the bar
    // limits in turn.
    vertical_->setPosition(y == INT64_MIN ? INT64_MAX : -y);
    const auto new_x = static_cast<int32_t>(-horizontal_->getPosition());
    const int64_t new_y = -vertical_->getPosition();
    if (new_x != pos_x_ || new_y != pos_y_) moveContentsLong(new_x, new_y);
}

void FXScrollArea::moveContents(int32_t x, int32_t y) {
    const int32_t old_x = pos_x_;
    const int64_t old_y = pos_y_;
    pos_x_ = x;
    pos_y_ = y;
    // The cast holds because moveContentsLong() comes here with both offsets in 32 bits and the
    // bars give offsets of 0 or less, so the difference fits as well.
    scroll(0, 0, viewport_w_, viewport_h_, x - old_x, static_cast<int32_t>(y - old_y));
}

int64_t FXScrollArea::getContentHeightLong() { return getContentHeight(); }

void FXScrollArea::moveContentsLong(int32_t x, int64_t y) {
    if (fits_int32(y) && fits_int32(pos_y_)) {
        moveContents(x, static_cast<int32_t>(y));
        return;
    }
    const int32_t dx = x - pos_x_;
    const int64_t dy = y - pos_y_;
    pos_x_ = x;
    pos_y_ = y;
    // The whole 64-bit change decides: its low 32 bits alone can look small
    // or nothing at all. More than the viewport keeps no pixel anyway.
    const int64_t most = std::max(viewport_h_, 1);
    // In a viewport 300 high, a dy of 4294967296 becomes 300, where a plain cast would give 0. The
    // floor of 1 keeps the lower limit below the upper one when the viewport has no height.
    scroll(0, 0, viewport_w_, viewport_h_, dx, static_cast<int32_t>(std::clamp<int64_t>(dy, -most, most)));
}

void FXScrollArea::layout() {
    if (!hasBars()) {
        FXComposite::layout();
        return;
    }
    viewport_w_ = getViewportWidth();
    viewport_h_ = getViewportHeight();
    content_w_ = getContentWidth();
    content_h_ = getContentHeightLong();

    int32_t sh = (options_ & HSCROLLER_NEVER) ? 0 : horizontal_->getDefaultHeight(0);
    int32_t sw = (options_ & VSCROLLER_NEVER) ? 0 : vertical_->getDefaultWidth();
    const bool h_always = (options_ & HSCROLLER_ALWAYS) != 0;
    const bool v_always = (options_ & VSCROLLER_ALWAYS) != 0;
    if (!h_always && !v_always && content_w_ <= viewport_w_ && content_h_ <= viewport_h_) sh = sw = 0;
    // In a 100 by 100 window with bars of 15, content of 80 by 150 gets the vertical bar alone, as
    // 80 fits in the remaining 85. Content of 95 by 150 gets both.
    if (!h_always && content_w_ <= viewport_w_ - sw) sh = 0;
    if (!v_always && content_h_ <= viewport_h_ - sh) sw = 0;
    // Again: the vertical bar may have gone.
    if (!h_always && content_w_ <= viewport_w_ - sw) sh = 0;
    viewport_h_ -= sh;
    viewport_w_ -= sw;

    // With scrolling off, the content counts as large as the viewport, which leaves the bar no
    // distance to move.
    if ((options_ & HSCROLLING_OFF) == HSCROLLING_OFF) content_w_ = viewport_w_;
    if ((options_ & VSCROLLING_OFF) == VSCROLLING_OFF) content_h_ = viewport_h_;
    content_w_ = std::max(content_w_, viewport_w_);
    content_h_ = std::max<int64_t>(content_h_, viewport_h_);

    // Range, page and position go in this order, because each is limited by the ones before. With
    // the page first, a page of 200 would be cut to an old range of 100 and stay there after the
    // range grew.
    horizontal_->setRange(content_w_);
    horizontal_->setPage(viewport_w_);
    vertical_->setRange(content_h_);
    vertical_->setPage(viewport_h_);
    horizontal_->setPosition(-int64_t{pos_x_});
    vertical_->setPosition(-pos_y_);
    const auto new_x = static_cast<int32_t>(-horizontal_->getPosition());
    const int64_t new_y = -vertical_->getPosition();
    if (new_x != pos_x_ || new_y != pos_y_) moveContentsLong(new_x, new_y);
    // Stored here too, so the offsets match the bars whatever a replaced moveContents() did with
    // them.
    pos_x_ = new_x;
    pos_y_ = new_y;

    if (sh == 0) {
        horizontal_->hide();
    } else {
        // Each bar stops short of the other's strip; where both show, the corner covers the square
        // between their ends.
        horizontal_->position(0, height_ - sh, width_ - sw, sh);
        horizontal_->show();
        horizontal_->raise();
    }
    if (sw == 0) {
        vertical_->hide();
    } else {
        vertical_->position(width_ - sw, 0, sw, height_ - sh);
        vertical_->show();
        vertical_->raise();
    }
    if (sh && sw) {
        corner_->position(width_ - sw, height_ - sh, sw, sh);
        corner_->show();
        corner_->raise();
    } else {
        corner_->hide();
    }
    flags_ &= ~FLAG_DIRTY;
}

long FXScrollArea::onHScrollerCommand(FXObject*, FXSelector, void* data) {
    // After a tracked drag the content is already in place through SEL_CHANGED, so the closing
    // command finds the same offset and moves nothing. With SCROLLERS_DONT_TRACK this is where the
    // content moves.
    const auto x = static_cast<int32_t>(-as_position(data));
    if (x != pos_x_) moveContentsLong(x, pos_y_);
    flags_ &= ~FLAG_TIP;
    return 1;
}

long FXScrollArea::onVScrollerCommand(FXObject*, FXSelector, void* data) {
    const int64_t y = -as_position(data);
    if (y != pos_y_) moveContentsLong(pos_x_, y);
    flags_ &= ~FLAG_TIP;
    return 1;
}

long FXScrollArea::onHScrollerChanged(FXObject*, FXSelector, void* data) {
    const auto x = static_cast<int32_t>(-as_position(data));
    if (!(options_ & SCROLLERS_DONT_TRACK) && x != pos_x_) moveContentsLong(x, pos_y_);
    flags_ &= ~FLAG_TIP;
    return 1;
}

long FXScrollArea::onVScrollerChanged(FXObject*, FXSelector, void* data) {
    const int64_t y = -as_position(data);
    if (!(options_ & SCROLLERS_DONT_TRACK) && y != pos_y_) moveContentsLong(pos_x_, y);
    flags_ &= ~FLAG_TIP;
    return 1;
}

long FXScrollArea::onMouseWheel(FXObject* sender, FXSelector selector, void* data) {
    if (!hasBars()) return 0;
    if (vertical_->shown()) {
        vertical_->dispatchMessage(sender, selector, data);
        return 1;
    }
    if (horizontal_->shown()) {
        horizontal_->dispatchMessage(sender, selector, data);
        return 1;
    }
    return 0;
}

bool FXScrollArea::startAutoScroll(int32_t x, int32_t y, bool onlyInside) {
    if (onlyInside)
        flags_ |= kScrollInside;
    else
        flags_ &= ~kScrollInside;
    bool scrolling = hasBars() && (can_scroll(horizontal_, x, viewport_w_) || can_scroll(vertical_, y, viewport_h_));
    if (onlyInside && (x < 0 || y < 0 || x >= viewport_w_ || y >= viewport_h_)) scrolling = false;
    if (!scrolling) {
        if (scroll_timer_) scroll_timer_ = getApp()->removeTimeout(scroll_timer_);
    } else if (!scroll_timer_) {
        // Only when none is pending: repeated calls neither postpone the next step nor start a
        // second timer.
        scroll_timer_ =
            getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollSpeed()), this, FXWindow::ID_AUTOSCROLL);
    }
    return scrolling;
}

void FXScrollArea::stopAutoScroll() {
    if (scroll_timer_) scroll_timer_ = getApp()->removeTimeout(scroll_timer_);
    flags_ &= ~kScrollInside;
}

long FXScrollArea::onAutoScroll(FXObject*, FXSelector, void*) {
    scroll_timer_ = nullptr;  // it has fired
    if (!hasBars()) return 0;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    getCursorPosition(x, y, buttons);
    const bool inside_only = (flags_ & kScrollInside) != 0;
    if (inside_only && (x < 0 || y < 0 || x >= viewport_w_ || y >= viewport_h_)) return 0;
    int32_t dx = edge_step(x, viewport_w_);
    int32_t dy = edge_step(y, viewport_h_);
    if (dx || dy) {
        if (inside_only) {
            dx = accelerated(dx);
            dy = accelerated(dy);
        }
        const int32_t old_x = pos_x_;
        const int64_t old_y = pos_y_;
        setPosition(pos_x_ + dx, pos_y_ + dy);
        // setPosition() limits the move, so unchanged offsets mean there is no room left that way,
        // and the timer is not started again.
        if (pos_x_ != old_x || pos_y_ != old_y)
            scroll_timer_ =
                getApp()->addTimeout(static_cast<int32_t>(getApp()->getScrollSpeed()), this, FXWindow::ID_AUTOSCROLL);
    }
    flags_ &= ~FLAG_TIP;
    return 0;
}
