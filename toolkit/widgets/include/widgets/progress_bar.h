#pragma once
// A frame that shows how far a task has come: a bar filled in proportion
// to progress / total, horizontal or vertical, or a dial, optionally with
// the percentage written on it. The theme may draw it and take over the
// repaint after a change.
#include <cstdint>

#include "widgets/frame.h"

class FXFont;

inline constexpr uint32_t PROGRESSBAR_HORIZONTAL = 0;
inline constexpr uint32_t PROGRESSBAR_VERTICAL = 0x8000;    // fills from the bottom up
inline constexpr uint32_t PROGRESSBAR_PERCENTAGE = 0x10000;  // the percentage written on it
inline constexpr uint32_t PROGRESSBAR_DIAL = 0x20000;        // a pie; wins over vertical
inline constexpr uint32_t PROGRESSBAR_MASK = 0x38000;

class FXProgressBar : public FXFrame {
    FX_OBJECT_CLASS(FXProgressBar)

public:
    FXProgressBar(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0,
                  uint32_t options = FRAME_THICK_SUNKEN, int32_t x = 0, int32_t y = 0,
                  int32_t w = 0, int32_t h = 0, int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2,
                  int32_t padbottom = 2);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onCmdSetIntRange(FXObject*, FXSelector, void*);

    // Above the total is taken as the total.
    void setProgress(uint32_t value);
    uint32_t getProgress() const { return progress_; }
    // Never past the total, however large the amount.
    void increment(uint32_t amount);
    void setTotal(uint32_t total);
    uint32_t getTotal() const { return total_; }
    // Below 1 is a programming error.
    void setBarSize(int32_t size);
    int32_t getBarSize() const { return barsize_; }
    // A null font is a programming error.
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void showNumber();
    void hideNumber();
    void setBarStyle(uint32_t style);
    uint32_t getBarStyle() const { return options_ & PROGRESSBAR_MASK; }
    void setBarColor(FXColor colour);
    FXColor getBarColor() const { return bar_color_; }
    void setBarBGColor(FXColor colour);
    FXColor getBarBGColor() const { return bar_bg_color_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }
    void setTextAltColor(FXColor colour);
    FXColor getTextAltColor() const { return text_alt_color_; }

    // The filled part of a length, and the percentage; a total of 0 is full.
    int32_t filledLength(int32_t length) const;
    int32_t percentage() const;

protected:
    FXProgressBar();
    void repaintInside();
    void drawHorizontal(FXDC& dc);
    void drawVertical(FXDC& dc);
    void drawDial(FXDC& dc);

    uint32_t progress_ = 0;
    uint32_t total_ = 100;
    int32_t barsize_ = 5;
    FXFont* font_ = nullptr;  // not owned
    FXColor bar_bg_color_ = 0;
    FXColor bar_color_ = 0xFFFF0000;
    FXColor text_color_ = 0xFFFF0000;
    FXColor text_alt_color_ = 0xFFFFFFFF;
};
