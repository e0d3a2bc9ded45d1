#pragma once
// The colour selector: one current colour, held as red, green, blue and
// alpha and at once as hue, saturation, value and alpha, edited on five tab
// pages (a wheel with a value bar, red-green-blue, hue-saturation-value and
// cyan-magenta-yellow sliders, and the list of named colours), with a
// screen picker, a large well showing the colour and 24 custom wells kept
// in the settings ("wella" to "wellx", and the open tab as
// "activecolorpane", in the "SETTINGS" section).
//
// Changes reach the target as SEL_CHANGED and SEL_COMMAND with the colour
// as the data pointer's value. The editors follow the colour on the GUI
// update pass.
#include <cstdint>

#include "widgets/packer.h"

class FXButton;
class FXColorBar;
class FXColorWell;
class FXColorWheel;
class FXIcon;
class FXLabel;
class FXList;
class FXSlider;
class FXTabBook;
class FXTextField;

class FXColorSelector : public FXPacker {
    FX_OBJECT_CLASS(FXColorSelector)

public:
    static constexpr int32_t kCustomWells = 24;

    enum : uint32_t {
        ID_CUSTOM_FIRST = FXPacker::ID_LAST,  // 61..84, one per custom well
        ID_CUSTOM_LAST = ID_CUSTOM_FIRST + kCustomWells,
        ID_RGB_RED_SLIDER = ID_CUSTOM_LAST + 1,  // 86
        ID_RGB_GREEN_SLIDER,
        ID_RGB_BLUE_SLIDER,
        ID_RGB_RED_TEXT,  // 89
        ID_RGB_GREEN_TEXT,
        ID_RGB_BLUE_TEXT,
        ID_HSV_HUE_SLIDER,  // 92
        ID_HSV_SATURATION_SLIDER,
        ID_HSV_VALUE_SLIDER,
        ID_HSV_HUE_TEXT,  // 95
        ID_HSV_SATURATION_TEXT,
        ID_HSV_VALUE_TEXT,
        ID_CMY_CYAN_SLIDER,  // 98
        ID_CMY_MAGENTA_SLIDER,
        ID_CMY_YELLOW_SLIDER,
        ID_CMY_CYAN_TEXT,  // 101
        ID_CMY_MAGENTA_TEXT,
        ID_CMY_YELLOW_TEXT,
        ID_DIAL_WHEEL,  // 104
        ID_COLOR_BAR,
        ID_COLOR_LIST,
        ID_WELL_CHANGED,  // 107
        ID_COLOR,         // 108: the selector tells its target
        ID_COLORPANE,     // 109
        ID_ALPHA_SLIDER,  // 110
        ID_ALPHA_TEXT,
        ID_ALPHA_LABEL,
        ID_COLORPICK,  // 113
        ID_LAST,
    };

    FXColorSelector(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
                    int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXColorSelector() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;

    // Nothing when the colour is the one the main well shows.
    void setRGBA(FXColor colour);
    FXColor getRGBA() const;
    void setOpaqueOnly(bool opaque);
    bool isOpaqueOnly() const;

    // The two forms of the current colour, four floats each.
    const float* getRGBAComponents() const { return rgba_; }
    const float* getHSVAComponents() const { return hsva_; }

    // Parts other code (and tests) reach.
    FXButton* acceptButton() const { return accept_; }
    FXButton* cancelButton() const { return cancel_; }
    FXColorWell* mainWell() const { return well_; }
    FXColorWell* customWell(int32_t index) const { return custom_[index]; }
    FXTabBook* panels() const { return panels_; }
    FXList* colorList() const { return list_; }
    FXColorWheel* wheel() const { return wheel_; }
    FXColorBar* bar() const { return bar_; }
    // Page 0 red-green-blue, 1 hue-saturation-value, 2 cyan-magenta-yellow;
    // row 3 is alpha.
    FXSlider* slider(int32_t page, int32_t row) const { return sliders_[page][row]; }
    FXTextField* field(int32_t page, int32_t row) const { return fields_[page][row]; }

    long onCmdWell(FXObject*, FXSelector, void*);
    long onChgWell(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdColor(FXObject*, FXSelector, void*);
    long onCmdCustomWell(FXObject*, FXSelector, void*);
    long onChgCustomWell(FXObject*, FXSelector, void*);
    long onCmdRGBSlider(FXObject*, FXSelector, void*);
    long onUpdRGBSlider(FXObject*, FXSelector, void*);
    long onCmdRGBText(FXObject*, FXSelector, void*);
    long onUpdRGBText(FXObject*, FXSelector, void*);
    long onCmdHSVSlider(FXObject*, FXSelector, void*);
    long onUpdHSVSlider(FXObject*, FXSelector, void*);
    long onCmdHSVText(FXObject*, FXSelector, void*);
    long onUpdHSVText(FXObject*, FXSelector, void*);
    long onCmdCMYSlider(FXObject*, FXSelector, void*);
    long onUpdCMYSlider(FXObject*, FXSelector, void*);
    long onCmdCMYText(FXObject*, FXSelector, void*);
    long onUpdCMYText(FXObject*, FXSelector, void*);
    long onCmdAlphaSlider(FXObject*, FXSelector, void*);
    long onUpdAlphaSlider(FXObject*, FXSelector, void*);
    long onCmdAlphaText(FXObject*, FXSelector, void*);
    long onUpdAlphaText(FXObject*, FXSelector, void*);
    long onUpdAlphaLabel(FXObject*, FXSelector, void*);
    long onCmdWheel(FXObject*, FXSelector, void*);
    long onUpdWheel(FXObject*, FXSelector, void*);
    long onCmdBar(FXObject*, FXSelector, void*);
    long onUpdBar(FXObject*, FXSelector, void*);
    long onCmdList(FXObject*, FXSelector, void*);
    long onCmdColorPane(FXObject*, FXSelector, void*);
    long onCmdColorPick(FXObject*, FXSelector, void*);

protected:
    FXColorSelector() = default;

private:
    void build();
    // The red-green-blue (0), hue-saturation-value (1) or
    // cyan-magenta-yellow (2) page: four rows of label, field and slider.
    void buildSliderPage(int32_t page);
    // The main well takes the colour of rgba_, each component clamped to
    // 0..1 first.
    void updateWell();
    // rgba_ and hsva_ from a colour; the main well is left alone.
    void takeColour(FXColor colour);
    // After a red-green-blue change: hsva_ follows, the well is updated
    // and the target told with the type the change came as.
    void rgbChanged(uint32_t type);
    // The target hears the colour of the main well.
    void notify(uint32_t type);
    FXColor opaqueIfAsked(FXColor colour) const;

    float rgba_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float hsva_[4] = {360.0f, 0.0f, 0.0f, 1.0f};
    FXTabBook* panels_ = nullptr;
    FXColorWell* well_ = nullptr;
    FXList* list_ = nullptr;
    FXButton* accept_ = nullptr;
    FXButton* cancel_ = nullptr;
    FXIcon* eyedrop_icon_ = nullptr;
    FXIcon* dial_icon_ = nullptr;
    FXIcon* rgb_icon_ = nullptr;
    FXIcon* hsv_icon_ = nullptr;
    FXIcon* cmy_icon_ = nullptr;
    FXIcon* list_icon_ = nullptr;
    FXColorWheel* wheel_ = nullptr;
    FXColorBar* bar_ = nullptr;
    FXSlider* sliders_[3][4] = {};
    FXTextField* fields_[3][4] = {};
    FXColorWell* custom_[kCustomWells] = {};
};
