#pragma once
// A frame whose head the user moves along a slot to pick an integer in a
// range, horizontally or vertically (high end at the top). The head is
// dragged with the left button, jumps to the middle button, steps with
// auto-repeat beside it and with the arrow keys. The target hears
// SEL_CHANGED on every change and SEL_COMMAND when a mouse interaction
// that changed the value ends. The theme may draw the whole slider.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/frame.h"

struct FXEvent;
struct FXTimer;

inline constexpr uint32_t SLIDER_HORIZONTAL = 0;
inline constexpr uint32_t SLIDER_VERTICAL = 0x8000;
inline constexpr uint32_t SLIDER_ARROW_UP = 0x10000;    // the head points up (left when vertical)
inline constexpr uint32_t SLIDER_ARROW_DOWN = 0x20000;  // the head points down (right when vertical)
inline constexpr uint32_t SLIDER_ARROW_LEFT = SLIDER_ARROW_UP;
inline constexpr uint32_t SLIDER_ARROW_RIGHT = SLIDER_ARROW_DOWN;
inline constexpr uint32_t SLIDER_INSIDE_BAR = 0x40000;  // a wide stippled bar around the head
inline constexpr uint32_t SLIDER_TICKS_TOP = 0x80000;
inline constexpr uint32_t SLIDER_TICKS_BOTTOM = 0x100000;
inline constexpr uint32_t SLIDER_TICKS_LEFT = SLIDER_TICKS_TOP;
inline constexpr uint32_t SLIDER_TICKS_RIGHT = SLIDER_TICKS_BOTTOM;
inline constexpr uint32_t SLIDER_MASK = 0x1F8000;

class FXSlider : public FXFrame {
    FX_OBJECT_CLASS(FXSlider)

public:
    // Timer ids of the auto-repeat.
    enum : uint32_t {
        ID_AUTOINC = FXWindow::ID_LAST,
        ID_AUTODEC,
        ID_LAST,
    };

    FXSlider(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0,
             uint32_t options = SLIDER_HORIZONTAL, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
             int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);
    ~FXSlider() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;

    // Clamped into the range; moves the head, tells nobody.
    void setValue(int32_t value);
    int32_t getValue() const { return value_; }
    // high below low is a programming error.
    void setRange(int32_t low, int32_t high);
    void getRange(int32_t& low, int32_t& high) const {
        low = low_;
        high = high_;
    }
    void setIncrement(int32_t increment) { increment_ = increment; }
    int32_t getIncrement() const { return increment_; }
    // Negative becomes 0, which means the increment.
    void setTickDelta(int32_t delta);
    int32_t getTickDelta() const { return delta_; }
    void setSliderStyle(uint32_t style);
    uint32_t getSliderStyle() const { return options_ & SLIDER_MASK; }
    void setHeadSize(int32_t size);
    int32_t getHeadSize() const { return headsize_; }
    void setSlotSize(int32_t size);
    int32_t getSlotSize() const { return slotsize_; }
    void setSlotColor(FXColor colour);
    FXColor getSlotColor() const { return slot_color_; }
    void setHelpText(const FXWString& text) { help_ = text; }
    const FXWString& getHelpText() const { return help_; }
    void setTipText(const FXWString& text) { tip_ = text; }
    const FXWString& getTipText() const { return tip_; }
    // The head's leading edge along the slot.
    int32_t getHeadPosition() const { return headpos_; }
    // The first head position and how far the head can travel from it.
    int32_t firstPosition() const;
    int32_t travel() const;
    // Where the head of a value stands.
    int32_t positionOf(int64_t value) const;

    // A head in the slider's shape; derived controls draw theirs with it.
    void drawSliderHead(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // Tick marks of a horizontal slider in the 4-pixel band at y.
    void drawHorzTicks(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);

    long onMotion(FXObject*, FXSelector, void*);
    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onMiddleBtnPress(FXObject*, FXSelector, void*);
    long onMiddleBtnRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);
    long onAutoInc(FXObject*, FXSelector, void*);
    long onAutoDec(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdSetRealValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetRealValue(FXObject*, FXSelector, void*);
    long onCmdSetIntRange(FXObject*, FXSelector, void*);
    long onCmdGetIntRange(FXObject*, FXSelector, void*);
    long onCmdSetRealRange(FXObject*, FXSelector, void*);
    long onCmdGetRealRange(FXObject*, FXSelector, void*);

protected:
    FXSlider();
    bool vertical() const { return (options_ & SLIDER_VERTICAL) != 0; }

    int32_t low_ = 0;
    int32_t high_ = 100;
    int32_t value_ = 50;
    int32_t increment_ = 1;
    int32_t delta_ = 0;
    int32_t headpos_ = 0;
    int32_t headsize_ = 11;
    int32_t slotsize_ = 5;
    FXColor slot_color_ = 0;
    FXTimer* timer_ = nullptr;
    int32_t dragpoint_ = 0;
    FXWString help_;
    FXWString tip_;

private:
    // The event's coordinate along the slot.
    int32_t along(const FXEvent* event) const;
    // The value a head position stands for.
    int32_t valueAt(int32_t position) const;
    // Stores the head position, repainting the stretch both heads cover.
    void moveHead(int32_t position);
    // A value from the user: stored with SEL_CHANGED when it changed.
    long changeTo(int64_t value);
    long release(FXSelector selector, void* data);
    void repaintHead();
    void removeTimer();
    void drawHorizontal(FXDC& dc);
    void drawVertical(FXDC& dc);
};
