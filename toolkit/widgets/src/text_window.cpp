// The text widget's window operations: creation, sizes, layout, focus and
// the content size that the scroll area scrolls.
#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/font.h"
#include "widgets/scrollbar.h"
#include "widgets/text.h"

// The font must exist before the widths are measured, so the old widths are dropped after
// font_->create() and refilled by updateWidths(). A drag type is registered only while its value
// is zero.
void FXText::create() {
    FXScrollArea::create();
    if (font_) font_->create();
    clearWidths();
    FXApp* app = getApp();
    if (!deleteType) deleteType = app->registerDragType(FXWString(deleteTypeName));
    if (!textType) textType = app->registerDragType(FXWString(textTypeName));
    updateWidths();
    recalc();
}

void FXText::detach() {
    FXScrollArea::detach();
    if (font_) font_->detach();
    // Zero makes the next create() register the drag types again.
    deleteType = 0;
    textType = 0;
}

bool FXText::scrollersShown() const {
    return hasBars() && (horizontal_->shown() || vertical_->shown());
}

// The new size is compared with width_ and visible_rows_ before the base class takes it over. A
// new width asks for a full recalculation only when the text wraps at the window's edge, while a
// change of height matters only if the number of visible rows changes.
void FXText::resize(int32_t width, int32_t height) {
    const int32_t rows = computeVisibleRows(height);
    if ((options_ & TEXT_WORDWRAP) && !(options_ & TEXT_FIXEDWRAP) && width != width_)
        flags_ |= FLAG_DIRTY | FLAG_RECALC;
    if (rows != visible_rows_) flags_ |= FLAG_DIRTY;
    FXScrollArea::resize(width, height);
}

void FXText::position(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t rows = computeVisibleRows(height);
    // These are the tests of resize(), since a move can change the size as well.
    if ((options_ & TEXT_WORDWRAP) && !(options_ & TEXT_FIXEDWRAP) && width != width_)
        flags_ |= FLAG_DIRTY | FLAG_RECALC;
    if (rows != visible_rows_) flags_ |= FLAG_DIRTY;
    FXScrollArea::position(x, y, width, height);
}

void FXText::layout() {
    layoutBars();
    invalidateWhole();
    // Cleared last, because getContentWidth() and getContentHeight() recompute the text only while
    // this flag is set.
    flags_ &= ~FLAG_DIRTY;
}

// The wrap width is settled before the base class lays out the bars. Room for the vertical bar is
// taken off whether or not it is showing, so the rows don't break anew when it appears. A width of
// 300 with margins of 3 and a bar of 15 wraps at 279.
void FXText::layoutBars() {
    if (!(options_ & TEXT_FIXEDWRAP)) {
        wrap_width_ = width_ - margin_left_ - margin_right_;
        if (!(options_ & VSCROLLER_NEVER) && hasBars()) wrap_width_ -= vertical_->getDefaultWidth();
    }
    FXScrollArea::layout();
    if (hasBars()) {
        vertical_->setLine(fontHeight());
        horizontal_->setLine(spaceWidth());
    }
}

// A column hint counts in the wider of W and M. Ten columns with a W of 11 and an M of 10 come to
// 110 plus the margins.
int32_t FXText::getDefaultWidth() {
    if (visible_columns_hint_ > 0) {
        const int32_t w = textWidthOf(u"W", 1);
        const int32_t m = textWidthOf(u"M", 1);
        return margin_left_ + margin_right_ + visible_columns_hint_ * std::max(w, m);
    }
    if (options_ & TEXT_WORDWRAP) {
        int32_t widest = 0, height = 0;
        // The huge limit keeps rows from wrapping, so the widest row is measured at its full
        // length.
        measureRows(0, length_ + 1, widest, height, 0x7fffffff);
        return margin_left_ + margin_right_ + widest;
    }
    return FXScrollArea::getDefaultWidth();
}

// A row hint wins over the content. A width below 2 is taken as no usable width, and the height
// then comes from the line breaks without wrapping.
int32_t FXText::getDefaultHeight(int32_t width) {
    if (visible_rows_hint_ > 0) return margin_top_ + margin_bottom_ + visible_rows_hint_ * fontHeight();
    if (width < 2) return margin_top_ + margin_bottom_ + countLineBreaks(0, length_) * fontHeight();
    if (options_ & TEXT_WORDWRAP) {
        int32_t widest = 0, height = 0;
        const int32_t rows =
            measureRows(0, length_ + 1, widest, height, std::max(width - margin_left_ - margin_right_, 1));
        return margin_top_ + margin_bottom_ + (rows ? height : fontHeight());
    }
    return FXScrollArea::getDefaultHeight(width);
}

// A text with TEXT_CARET_SCROLLABLE takes the focus only while a scroll bar is shown. Other texts
// take it in any case.
bool FXText::canFocus() const { return !(options_ & TEXT_CARET_SCROLLABLE) || scrollersShown(); }

void FXText::setFocus() {
    FXScrollArea::setFocus();
    setDefault(1);
}

void FXText::killFocus() {
    FXScrollArea::killFocus();
    setDefault(2);
}

// Returns early when already enabled, which spares a repaint. FLAG_OWNRETURN follows the enabled
// state, and disable() takes it away again.
void FXText::enable() {
    if (flags_ & FLAG_ENABLED) return;
    FXScrollArea::enable();
    flags_ |= FLAG_OWNRETURN;
    invalidate(0, 0, viewport_w_, viewport_h_);
}

void FXText::disable() {
    if (!(flags_ & FLAG_ENABLED)) return;
    FXScrollArea::disable();
    flags_ &= ~FLAG_OWNRETURN;
    invalidate(0, 0, viewport_w_, viewport_h_);
}

// Only marks the text. The measuring is put off until something needs the result.
void FXText::recalc() {
    FXScrollArea::recalc();
    flags_ |= FLAG_RECALC;
}

// A dirty text is recomputed on demand, so a caller never gets a width from before the last change
// that set the flag.
int32_t FXText::getContentWidth() {
    if (flags_ & FLAG_DIRTY) recompute();
    return margin_left_ + margin_right_ + text_width_;
}

int32_t FXText::getContentHeight() {
    if (flags_ & FLAG_DIRTY) recompute();
    return margin_top_ + margin_bottom_ + text_height_;
}
