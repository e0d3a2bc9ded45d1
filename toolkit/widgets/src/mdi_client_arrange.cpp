// Where the MDI client's children go: tiling, cascading, the layout that
// keeps maximised and minimised children in shape, and the scrollable
// extent, which is the bounding box of the shown children.
#include <algorithm>
#include <cmath>

#include "toolkit/message_types.h"
#include "widgets/mdi_child.h"
#include "widgets/mdi_client.h"
#include "widgets/scrollbar.h"

// FLAG_RECALC marks the stored bounding box as out of date; updateBounds() does its work only
// while the flag is set.
void FXMDIClient::recalc() {
    FXScrollArea::recalc();
    flags_ |= FLAG_RECALC;
}

// Lays the shown, unminimised children out in a grid, row by row in list order. Up to three go in
// a single column when horizontal, or in a single row otherwise.
void FXMDIClient::tile(bool horizontal) {
    int32_t n = 0;
    for (FXMDIChild* child = mdifirst_; child; child = child->getMDINext())
        if (child->shown() && !child->isMinimized()) ++n;
    // Nothing to arrange when every child is minimised.
    if (n > 0) {
        int32_t columns = 1, rows = n;
        if (n >= 4) {
            columns = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
            // Rounds up so that every child gets a cell: 7 children give 2 columns and (2 + 7 - 1)
            // / 2 = 4 rows.
            rows = (columns + n - 1) / columns;
        }
        const int32_t across = horizontal ? columns : rows;
        const int32_t down = horizontal ? rows : columns;
        const int32_t w = width_ / across, h = height_ / down;
        int32_t k = 0;
        for (FXMDIChild* child = mdifirst_; child; child = child->getMDINext()) {
            if (!child->shown() || child->isMinimized()) continue;
            child->restore(true);
            // With 2 across and cells of 400 by 150, child k = 3 lands in column 1 of row 1, at
            // (400, 150).
            child->position((k % across) * w, (k / across) * h, w, h);
            ++k;
        }
        if (active_ && active_->shown()) active_->raise();
    }
    recalc();
}

long FXMDIClient::onCmdTileHorizontal(FXObject*, FXSelector, void*) {
    tile(true);
    return 1;
}

long FXMDIClient::onCmdTileVertical(FXObject*, FXSelector, void*) {
    tile(false);
    return 1;
}

// The active child is left out of the loop and placed last, so it ends up on top at the end of the
// cascade.
long FXMDIClient::onCmdCascade(FXObject*, FXSelector, void*) {
    int32_t x = 5, y = 5;
    const int32_t w = 2 * width_ / 3, h = 2 * height_ / 3;
    for (FXMDIChild* child = mdifirst_; child; child = child->getMDINext()) {
        if (child == active_ || !child->shown() || child->isMinimized()) continue;
        child->dispatchMessage(this, fxsel(SEL_RESTORE, 0), nullptr);
        child->position(x, y, w, h);
        child->raise();
        x += cascadex_;
        y += cascadey_;
        // Running off the right starts again at the corner, while running off the bottom only
        // resets y. In a client 900 wide the children are 600 wide, so any x above 300 goes back
        // to 5.
        if (x + child->getWidth() > width_) x = y = 5;
        if (y + child->getHeight() > height_) y = 5;
    }
    if (active_ && active_->shown() && !active_->isMinimized()) {
        active_->restore(true);
        active_->position(x, y, w, h);
        active_->raise();
    }
    recalc();
    return 1;
}

void FXMDIClient::updateBounds() {
    if (!(flags_ & FLAG_RECALC)) return;
    // The limits start inside out so that the first shown child replaces them all. With none shown
    // they stay that way, and the min and max against 0 and the client's size in the two content
    // methods cancel them out.
    xmin_ = ymin_ = 1000000;
    xmax_ = ymax_ = -1000000;
    for (FXMDIChild* child = mdifirst_; child; child = child->getMDINext()) {
        if (!child->shown()) continue;
        int32_t left = child->getX(), top = child->getY(), right, bottom;
        if (child->getOptions() & MDI_MAXIMIZED) {
            left = top = 0;
            right = width_;
            bottom = height_;
        } else if (child->isMinimized()) {
            right = left + child->getDefaultWidth();
            bottom = top + child->getDefaultHeight(0);
        } else {
            right = left + child->getWidth();
            bottom = top + child->getHeight();
        }
        xmin_ = std::min(xmin_, left);
        ymin_ = std::min(ymin_, top);
        xmax_ = std::max(xmax_, right);
        ymax_ = std::max(ymax_, bottom);
    }
    flags_ &= ~FLAG_RECALC;
}

// A maximised active child fills the client, so there is nothing to scroll. Otherwise the width
// spans both the view and the children: from -40 to 620 in a client 500 wide gives 620 + 40 = 660.
int32_t FXMDIClient::getContentWidth() {
    if (active_ && (active_->getOptions() & MDI_MAXIMIZED)) {
        xmin_ = ymin_ = 0;
        xmax_ = width_;
        ymax_ = height_;
        flags_ &= ~FLAG_RECALC;
        return width_;
    }
    updateBounds();
    int32_t w = width_;
    // When the children need more height than there is, the vertical bar will take its share of
    // the width.
    if (vertical_ && std::max(height_, ymax_) - std::min(ymin_, 0) > height_) w -= vertical_->getDefaultWidth();
    return std::max(w, xmax_) - std::min(xmin_, 0);
}

int32_t FXMDIClient::getContentHeight() {
    if (active_ && (active_->getOptions() & MDI_MAXIMIZED)) {
        xmin_ = ymin_ = 0;
        xmax_ = width_;
        ymax_ = height_;
        flags_ &= ~FLAG_RECALC;
        return height_;
    }
    updateBounds();
    int32_t h = height_;
    if (horizontal_ && std::max(width_, xmax_) - std::min(xmin_, 0) > width_) h -= horizontal_->getDefaultHeight(0);
    return std::max(h, ymax_) - std::min(ymin_, 0);
}

// Shifts each child, hidden ones included, by the change in scroll position: going from 0 to -30
// moves them 30 to the left. The old position must be kept until the loop is done.
void FXMDIClient::moveContents(int32_t x, int32_t y) {
    for (FXMDIChild* child = mdifirst_; child; child = child->getMDINext())
        child->move(child->getX() + x - pos_x_, child->getY() + y - pos_y_);
    pos_x_ = x;
    pos_y_ = y;
}

void FXMDIClient::layout() {
    for (FXMDIChild* child = mdifirst_; child; child = child->getMDINext()) {
        if (!child->shown()) continue;
        if (child->getOptions() & MDI_MAXIMIZED)
            child->position(0, 0, width_, height_);
        else if (child->isMinimized())
            child->position(child->getX(), child->getY(), child->getDefaultWidth(), child->getDefaultHeight(0));
        else
            child->position(child->getX(), child->getY(), child->getWidth(), child->getHeight());
    }
    if (active_ && active_->shown()) active_->raise();
    FXScrollArea::layout();
    if (horizontal_ && vertical_) {
        // Children already lie left of the origin, so the bar is moved to match them and they stay
        // put. An xmin_ of -40 asks for position 40, and pos_x_ is read back from the bar.
        if (xmin_ < 0) {
            horizontal_->setPosition(-xmin_);
            pos_x_ = -horizontal_->getPosition();
        }
        if (ymin_ < 0) {
            vertical_->setPosition(-ymin_);
            pos_y_ = -vertical_->getPosition();
        }
        horizontal_->setLine(20);
        vertical_->setLine(20);
    }
    flags_ &= ~FLAG_DIRTY;
}
