#pragma once
// The colour wheel: a disc of all hues (the angle) and saturations (the
// distance from the centre) at one value, with a spot at the current hue
// and saturation. Pressing or dragging picks both; the target hears every
// change as SEL_CHANGED and the end of a press as SEL_COMMAND, with a
// pointer to the three floats hue, saturation and value as data.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/frame.h"

class FXImage;

// The wheel's and bar's flags while the button is down, and after a change.
inline constexpr uint32_t FLAG_COLOR_PRESSED = 0x2000;
inline constexpr uint32_t FLAG_COLOR_CHANGED = 0x8000;

class FXColorWheel : public FXFrame {
    FX_OBJECT_CLASS(FXColorWheel)

public:
    FXColorWheel(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = FRAME_NONE,
                 int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 1,
                 int32_t padright = 1, int32_t padtop = 1, int32_t padbottom = 1);
    ~FXColorWheel() override;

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

    // Clamped; hue and saturation only move the spot, the value renders
    // the disc again.
    void setHue(float hue);
    void setSat(float sat);
    void setVal(float val);
    float getHue() const { return hsv_[0]; }
    float getSat() const { return hsv_[1]; }
    float getVal() const { return hsv_[2]; }
    void setTipText(const FXWString& text) { tip_ = text; }
    const FXWString& getTipText() const { return tip_; }
    void setHelpText(const FXWString& text) { help_ = text; }
    const FXWString& getHelpText() const { return help_; }

    // The disc and where it and the spot stand.
    const FXImage* getDial() const { return dial_; }
    int32_t getSpotX() const { return spot_x_; }
    int32_t getSpotY() const { return spot_y_; }
    int32_t getDialX() const { return dial_x_; }
    int32_t getDialY() const { return dial_y_; }

    // Hue and saturation of a point of a disc of the given diameter: true
    // inside it; outside, saturation 1 (0 at the very centre).
    static bool hueSatAt(int32_t diameter, int32_t x, int32_t y, float& hue, float& sat);

protected:
    FXColorWheel();

private:
    void renderDial();
    void placeSpot();
    void invalidateSpot();
    void moveSpot(int32_t x, int32_t y);

    FXImage* dial_ = nullptr;
    float hsv_[3] = {0.0f, 0.0f, 1.0f};
    int32_t spot_x_ = 30;
    int32_t spot_y_ = 30;
    int32_t dial_x_ = 0;
    int32_t dial_y_ = 0;
    FXWString tip_;
    FXWString help_;
};
