#pragma once
// The colour bar: a strip of all values (brightness) at one hue and
// saturation, with a marker at the current value. Pressing or dragging
// picks the value; the target hears every change as SEL_CHANGED and the
// end of a press that changed something as SEL_COMMAND, with a pointer to
// the three floats hue, saturation and value as data.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/color_wheel.h"
#include "widgets/frame.h"

class FXImage;

// Vertical, value 1 at the top; otherwise horizontal, value 0 at the left.
inline constexpr uint32_t COLORBAR_HORIZONTAL = 0;
inline constexpr uint32_t COLORBAR_VERTICAL = 0x8000;

class FXColorBar : public FXFrame {
    FX_OBJECT_CLASS(FXColorBar)

public:
    FXColorBar(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = FRAME_NONE,
               int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 1, int32_t padright = 1,
               int32_t padtop = 1, int32_t padbottom = 1);
    ~FXColorBar() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

    long onMotion(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onQueryTip(FXObject*, FXSelector, void*);
    long onQueryHelp(FXObject*, FXSelector, void*);

    // Clamped; hue and saturation render the strip again, the value only
    // moves the marker.
    void setHue(float hue);
    void setSat(float sat);
    void setVal(float val);
    float getHue() const { return hsv_[0]; }
    float getSat() const { return hsv_[1]; }
    float getVal() const { return hsv_[2]; }
    void setBarStyle(uint32_t style);
    uint32_t getBarStyle() const { return options_ & COLORBAR_VERTICAL; }
    void setTipText(const FXWString& text) { tip_ = text; }
    const FXWString& getTipText() const { return tip_; }
    void setHelpText(const FXWString& text) { help_ = text; }
    const FXWString& getHelpText() const { return help_; }

    const FXImage* getStrip() const { return bar_; }

protected:
    FXColorBar();

private:
    bool vertical() const { return (options_ & COLORBAR_VERTICAL) != 0; }
    void renderStrip();
    void invalidateStrip();
    // The value a window point stands for; the old one when the strip is
    // too short to pick from.
    float valueAt(int32_t x, int32_t y) const;
    // How many pixels the marker travels.
    int32_t travel() const;

    FXImage* bar_ = nullptr;
    float hsv_[3] = {0.0f, 0.0f, 1.0f};
    FXWString tip_;
    FXWString help_;
};
