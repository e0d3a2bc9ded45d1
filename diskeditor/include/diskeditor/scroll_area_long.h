#pragma once
// A scroll area whose content height and vertical position are 64-bit, for
// views of whole disks. Bars are shown as needed with a corner between
// them; the wheel goes to the vertical bar; the content auto-scrolls near
// the edges. Subclasses give the content's size and move it.
#include <cstdint>
#include <optional>
#include <utility>

#include "toolkit/composite.h"

class FXScrollbarLong;
class FXScrollCorner;
struct FXTimer;

class FXScrollAreaLong : public FXComposite {
    FX_OBJECT_CLASS(FXScrollAreaLong)

public:
    // Scroll options.
    static constexpr uint32_t HSCROLLER_ALWAYS = 0x8000;
    static constexpr uint32_t HSCROLLER_NEVER = 0x10000;
    static constexpr uint32_t HSCROLLING_OFF = HSCROLLER_ALWAYS | HSCROLLER_NEVER;
    static constexpr uint32_t VSCROLLER_ALWAYS = 0x20000;
    static constexpr uint32_t VSCROLLER_NEVER = 0x40000;
    static constexpr uint32_t VSCROLLING_OFF = VSCROLLER_ALWAYS | VSCROLLER_NEVER;
    static constexpr uint32_t SCROLLERS_DONT_TRACK = 0x80000;
    static constexpr uint32_t SCROLLERS_MASK = 0xF8000;

    FXScrollAreaLong(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                     int32_t h = 0);
    ~FXScrollAreaLong() override;

    // The bars and the corner come back as the first three children.
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;

    virtual int32_t getViewportHeight();
    virtual int32_t getViewportWidth();
    virtual int32_t getContentWidth();
    virtual int64_t getContentHeight();
    // Stores the new origin and moves the viewport's pixels with it.
    virtual void moveContents(int32_t x, int64_t y);

    void setScrollStyle(uint32_t style);
    uint32_t getScrollStyle() const { return options_ & SCROLLERS_MASK; }
    bool isHorizontalScrollable() const { return (options_ & HSCROLLING_OFF) != HSCROLLING_OFF; }
    bool isVerticalScrollable() const { return (options_ & VSCROLLING_OFF) != VSCROLLING_OFF; }
    // The content's origin, 0 or negative; the bars limit it.
    void setPosition(int32_t x, int64_t y);
    int32_t getXPosition() const { return pos_x_; }
    int64_t getYPosition() const { return pos_y_; }
    int32_t getVisibleWidth() const { return viewport_w_; }
    int32_t getVisibleHeight() const { return viewport_h_; }
    int32_t getTotalWidth() const { return content_w_; }
    int64_t getTotalHeight() const { return content_h_; }
    FXScrollbarLong* horizontalScrollbar() const { return horizontal_; }
    FXScrollbarLong* verticalScrollbar() const { return vertical_; }
    FXScrollCorner* scrollCorner() const { return corner_; }

    // Auto-scrolling while the pointer is near an edge; the point in the
    // area's coordinates. True when a timer runs afterwards.
    bool startAutoScroll(int32_t x, int32_t y, bool onlyInside = false);
    void stopAutoScroll();

    // The pixel shift that moving the origin by (dx, dy) allows, or none
    // when the whole viewport must be painted again: a jump as tall as the
    // viewport leaves no pixel worth keeping.
    static std::optional<std::pair<int32_t, int32_t>> pixelShift(int64_t dx, int64_t dy, int32_t viewportWidth,
                                                                 int32_t viewportHeight);

    long onHScrollerCommand(FXObject*, FXSelector, void*);
    long onVScrollerCommand(FXObject*, FXSelector, void*);
    long onHScrollerChanged(FXObject*, FXSelector, void*);
    long onVScrollerChanged(FXObject*, FXSelector, void*);
    long onMouseWheel(FXObject*, FXSelector, void*);
    long onAutoScroll(FXObject*, FXSelector, void*);

protected:
    FXScrollAreaLong();
    bool hasBars() const { return horizontal_ && vertical_ && corner_; }

    FXScrollbarLong* horizontal_ = nullptr;
    FXScrollbarLong* vertical_ = nullptr;
    FXScrollCorner* corner_ = nullptr;
    FXTimer* scroll_timer_ = nullptr;
    int32_t viewport_w_ = 1;
    int32_t viewport_h_ = 1;
    int32_t content_w_ = 1;
    int64_t content_h_ = 1;
    int32_t pos_x_ = 0;
    int64_t pos_y_ = 0;
};
