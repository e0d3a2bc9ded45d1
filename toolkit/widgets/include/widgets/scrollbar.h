#pragma once
// The scroll bar: two arrows, a trough and a thumb over a range, a page, a
// line step and a position. It repeats while an arrow or the trough is
// held, drags its thumb, jumps to the middle button, steps finely with the
// right button and scrolls smoothly on the wheel, telling its target
// SEL_CHANGED while the position moves and SEL_COMMAND when a press or a
// wheel turn is done. Range and position are 64-bit, so that a view of a
// whole disk scrolls line by line; the messages carry the position itself
// as their data. FXScrollCorner fills the square between two bars.
#include <cstdint>

#include "toolkit/window.h"

struct FXEvent;
struct FXTimer;

// Scroll bar options: without the horizontal bit the bar is vertical.
inline constexpr uint32_t SCROLLBAR_VERTICAL = 0;
inline constexpr uint32_t SCROLLBAR_HORIZONTAL = 0x20000;

class FXScrollbar : public FXWindow {
    FX_OBJECT_CLASS(FXScrollbar)

public:
    // Timer ids; the wheel's smooth steps and the six repeats.
    enum : uint32_t {
        ID_TIMEWHEEL = FXWindow::ID_LAST,
        ID_AUTOINC_LINE,
        ID_AUTODEC_LINE,
        ID_AUTOINC_PAGE,
        ID_AUTODEC_PAGE,
        ID_AUTOINC_PIX,
        ID_AUTODEC_PIX,
        ID_LAST,
    };
    // What the pressed button does.
    enum Mode : uint8_t {
        MODE_NONE = 0,
        MODE_INC_LINE = 1,
        MODE_DEC_LINE = 2,
        MODE_INC_PAGE = 4,
        MODE_DEC_PAGE = 8,
        MODE_DRAG = 16,
        MODE_FINE_DRAG = 32,
    };

    FXScrollbar(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0,
                uint32_t options = SCROLLBAR_VERTICAL, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXScrollbar() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

    void setRange(int64_t range);
    int64_t getRange() const { return range_; }
    void setPage(int32_t page);
    int32_t getPage() const { return page_; }
    void setLine(int32_t line);
    int32_t getLine() const { return line_; }
    // Limited to 0..range - page; tells the target nothing.
    void setPosition(int64_t position);
    int64_t getPosition() const { return pos_; }
    void setScrollbarStyle(uint32_t style);
    uint32_t getScrollbarStyle() const { return options_ & SCROLLBAR_HORIZONTAL; }
    void setHiliteColor(FXColor colour);
    void setShadowColor(FXColor colour);
    void setBorderColor(FXColor colour);
    FXColor getHiliteColor() const { return hilite_color_; }
    FXColor getShadowColor() const { return shadow_color_; }
    FXColor getBorderColor() const { return border_color_; }
    // The thumb in pixels along the bar, as the last position change left it.
    int32_t getThumbSize() const { return thumbsize_; }
    int32_t getThumbPos() const { return thumbpos_; }
    uint8_t getMode() const { return mode_; }

    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onMouseWheel(FXObject*, FXSelector, void*);
    long onLeftButtonPress(FXObject*, FXSelector, void*);
    long onLeftButtonRelease(FXObject*, FXSelector, void*);
    long onMiddleButtonPress(FXObject*, FXSelector, void*);
    long onMiddleButtonRelease(FXObject*, FXSelector, void*);
    long onRightButtonPress(FXObject*, FXSelector, void*);
    long onRightButtonRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onWheelTimer(FXObject*, FXSelector, void*);
    long onIncLineTimer(FXObject*, FXSelector, void*);
    long onDecLineTimer(FXObject*, FXSelector, void*);
    long onIncPageTimer(FXObject*, FXSelector, void*);
    long onDecPageTimer(FXObject*, FXSelector, void*);
    long onIncPixelTimer(FXObject*, FXSelector, void*);
    long onDecPixelTimer(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onCmdSetIntRange(FXObject*, FXSelector, void*);
    long onCmdGetIntRange(FXObject*, FXSelector, void*);

protected:
    FXScrollbar();
    // A raised or sunken button face with 1-pixel edges.
    void drawButton(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down);
    void drawLeftArrow(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down);
    void drawRightArrow(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down);
    void drawUpArrow(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down);
    void drawDownArrow(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down);

    int64_t range_ = 0;
    int32_t page_ = 0;
    int32_t line_ = 0;
    int64_t pos_ = 0;
    int32_t thumbsize_ = 8;
    int32_t thumbpos_ = 15;
    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
    FXColor border_color_ = 0;
    FXTimer* timer_ = nullptr;
    // The pointer's offset in the thumb while dragging; the wheel's target
    // position while the wheel scrolls.
    int64_t dragpoint_ = 0;
    int32_t wheel_step_ = 0;
    uint8_t mode_ = MODE_NONE;
    // Where along the bar the pointer was at the press or the last motion:
    // a fine drag moves by the distance from there.
    int32_t pointer_last_ = 0;

private:
    bool horizontal() const { return (options_ & SCROLLBAR_HORIZONTAL) != 0; }
    int32_t thickness() const { return horizontal() ? height_ : width_; }
    int32_t length() const { return horizontal() ? width_ : height_; }
    // The event's coordinate along the bar.
    int32_t along(const FXEvent* event) const;
    int64_t lastPosition() const { return range_ - page_; }
    // Repaints the strip between the thumb's old and new extent.
    void moveThumb(int32_t start, int32_t size);
    long press(const FXEvent* event, uint32_t type, bool right);
    long release(FXSelector selector, void* data);
    long repeat(int64_t step, uint32_t id);
    // The new position, limited, with SEL_CHANGED when it moved.
    long changeTo(int64_t position);
    void removeTimer();
};

// The square between a horizontal and a vertical bar. It cannot be
// enabled or disabled.
class FXScrollCorner : public FXWindow {
    FX_OBJECT_CLASS(FXScrollCorner)

public:
    explicit FXScrollCorner(FXWindow* parent);
    void draw(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;

protected:
    FXScrollCorner();
};
