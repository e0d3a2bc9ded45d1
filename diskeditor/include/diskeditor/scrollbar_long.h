#pragma once
// A scroll bar whose range and position are 64-bit: the editor scrolls
// whole disks line by line, which is taller than 2^32 pixels. It behaves
// like the toolkit's scroll bar: arrows and trough repeat while held, the
// thumb drags (finely with the right button or a modifier), the middle
// button jumps, the wheel scrolls smoothly. The target hears SEL_CHANGED
// while the position moves and SEL_COMMAND when a press or a wheel turn is
// done, each with a pointer to the 64-bit position.
#include <cstdint>

#include "toolkit/window.h"

struct FXEvent;
struct FXTimer;
struct FXChore;

class FXScrollbarLong : public FXWindow {
    FX_OBJECT_CLASS(FXScrollbarLong)

public:
    // Timer and chore ids: the wheel's smooth steps and the six repeats.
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
    enum Mode : uint8_t {
        MODE_NONE = 0,
        MODE_INC_LINE = 1,
        MODE_DEC_LINE = 2,
        MODE_INC_PAGE = 4,
        MODE_DEC_PAGE = 8,
        MODE_DRAG = 16,
        MODE_FINE_DRAG = 32,
    };
    // Window option: a horizontal bar.
    static constexpr uint32_t HORIZONTAL = 0x20000;

    FXScrollbarLong(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
                    int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXScrollbarLong() override;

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
    // Limited to 0..range - page; the thumb follows even when it stays.
    void setPosition(int64_t position);
    int64_t getPosition() const { return pos_; }
    void setScrollbarStyle(uint32_t style);
    uint32_t getScrollbarStyle() const { return options_ & HORIZONTAL; }
    void setHiliteColor(FXColor colour);
    void setShadowColor(FXColor colour);
    void setBorderColor(FXColor colour);
    FXColor getHiliteColor() const { return hilite_color_; }
    FXColor getShadowColor() const { return shadow_color_; }
    FXColor getBorderColor() const { return border_color_; }
    int32_t getThumbSize() const { return thumbsize_; }
    int64_t getThumbPos() const { return thumbpos_; }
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
    long onPageChore(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdGetValue(FXObject*, FXSelector, void*);
    long onCmdSetRange(FXObject*, FXSelector, void*);
    long onCmdGetRange(FXObject*, FXSelector, void*);

protected:
    FXScrollbarLong();
    void drawButton(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down);
    void drawArrow(FXDC& dc, int32_t x, int32_t y, int32_t size, bool down, int direction);

    int64_t range_ = 100;
    int32_t page_ = 1;
    int32_t line_ = 1;
    int64_t pos_ = 0;
    int32_t thumbsize_ = 8;
    int64_t thumbpos_ = 15;
    int64_t dragpoint_ = 0;
    int32_t wheel_step_ = 0;
    uint8_t mode_ = MODE_NONE;
    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
    FXColor border_color_ = 0;
    FXTimer* timer_ = nullptr;
    uint32_t timer_id_ = 0;
    FXChore* chore_ = nullptr;
    // Where along the bar the pointer was at the last press or motion: a
    // fine drag moves by the distance from there.
    int32_t pointer_last_ = 0;

private:
    bool horizontal() const { return (options_ & HORIZONTAL) != 0; }
    int32_t thickness() const { return horizontal() ? height_ : width_; }
    int32_t length() const { return horizontal() ? width_ : height_; }
    int32_t along(const FXEvent* event) const;
    int64_t lastPosition() const { return range_ > page_ ? range_ - page_ : 0; }
    void moveThumb(int64_t start, int32_t size);
    void startTimer(int32_t milliseconds, uint32_t id);
    void removeTimer();
    void removeChore();
    long press(const FXEvent* event, uint32_t type, bool right);
    long release(FXSelector selector, void* data, bool left);
    long repeat(int64_t step, uint32_t id);
    // Steps by a page from a chore or a timer; re-arms while it can move.
    long pageStep(uint32_t id);
    long changeTo(int64_t position);
};
