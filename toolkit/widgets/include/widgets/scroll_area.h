#pragma once
// The base of every scrollable view: a viewport onto a content larger than
// itself, with a horizontal and a vertical scroll bar shown when needed and
// a corner between them, wheel scrolling and auto-scrolling near the edges.
// It draws no content: subclasses say how big the content is and move it
// when the position changes. The vertical position and content height are
// 64-bit: a view of a whole disk is taller than 2^31 pixels.
#include <cstdint>

#include "toolkit/composite.h"

class FXScrollbar;
class FXScrollCorner;
struct FXTimer;

// Scroll options.
inline constexpr uint32_t HSCROLLER_ALWAYS = 0x8000;
inline constexpr uint32_t HSCROLLER_NEVER = 0x10000;
inline constexpr uint32_t HSCROLLING_OFF = HSCROLLER_ALWAYS | HSCROLLER_NEVER;
inline constexpr uint32_t VSCROLLER_ALWAYS = 0x20000;
inline constexpr uint32_t VSCROLLER_NEVER = 0x40000;
inline constexpr uint32_t VSCROLLING_OFF = VSCROLLER_ALWAYS | VSCROLLER_NEVER;
inline constexpr uint32_t SCROLLERS_DONT_TRACK = 0x80000;
inline constexpr uint32_t SCROLLERS_MASK = 0xF8000;

class FXScrollArea : public FXComposite {
    FX_OBJECT_CLASS(FXScrollArea)

public:
    FXScrollArea(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                 int32_t h = 0);
    ~FXScrollArea() override;

    // The bars and the corner come back as the first three children.
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;

    // The viewport before the bars are taken off, and the content's size;
    // subclasses override them.
    virtual int32_t getViewportHeight();
    virtual int32_t getViewportWidth();
    virtual int32_t getContentWidth();
    virtual int32_t getContentHeight();
    // Stores the new origin and moves the viewport's pixels with it.
    virtual void moveContents(int32_t x, int32_t y);
    // Views taller than 2^31 pixels override these two in place of
    // getContentHeight and moveContents; by default they are those (the
    // move within 32 bits, its own beyond).
    virtual int64_t getContentHeightLong();
    virtual void moveContentsLong(int32_t x, int64_t y);

    void setScrollStyle(uint32_t style);
    uint32_t getScrollStyle() const { return options_ & SCROLLERS_MASK; }
    bool isHorizontalScrollable() const { return (options_ & HSCROLLING_OFF) != HSCROLLING_OFF; }
    bool isVerticalScrollable() const { return (options_ & VSCROLLING_OFF) != VSCROLLING_OFF; }
    // The content's origin, 0 or negative; the bars limit it.
    void setPosition(int32_t x, int64_t y);
    int32_t getXPosition() const { return pos_x_; }
    int64_t getYPosition() const { return pos_y_; }
    // The viewport without the bars and the content at least that big, as
    // the last layout left them.
    int32_t getVisibleWidth() const { return viewport_w_; }
    int32_t getVisibleHeight() const { return viewport_h_; }
    int32_t getTotalWidth() const { return content_w_; }
    int64_t getTotalHeight() const { return content_h_; }
    FXScrollbar* horizontalScrollbar() const { return horizontal_; }
    FXScrollbar* verticalScrollbar() const { return vertical_; }
    FXScrollCorner* scrollCorner() const { return corner_; }

    // Auto-scrolling while the pointer is near an edge; the point in the
    // area's coordinates. True when a timer runs afterwards.
    bool startAutoScroll(int32_t x, int32_t y, bool onlyInside = false);
    void stopAutoScroll();

    long onHScrollerCommand(FXObject*, FXSelector, void*);
    long onVScrollerCommand(FXObject*, FXSelector, void*);
    long onHScrollerChanged(FXObject*, FXSelector, void*);
    long onVScrollerChanged(FXObject*, FXSelector, void*);
    long onMouseWheel(FXObject*, FXSelector, void*);
    long onAutoScroll(FXObject*, FXSelector, void*);

protected:
    FXScrollArea();
    // False for an area made by name and not loaded: it has no bars.
    bool hasBars() const { return horizontal_ && vertical_ && corner_; }

    FXScrollbar* horizontal_ = nullptr;
    FXScrollbar* vertical_ = nullptr;
    FXScrollCorner* corner_ = nullptr;
    FXTimer* scroll_timer_ = nullptr;
    int32_t viewport_w_ = 1;
    int32_t viewport_h_ = 1;
    int32_t content_w_ = 1;
    int64_t content_h_ = 1;
    int32_t pos_x_ = 0;
    int64_t pos_y_ = 0;
};
