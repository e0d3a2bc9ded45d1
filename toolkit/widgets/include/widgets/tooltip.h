#pragma once
// The small borderless window that pops up near the pointer with the tip
// text of the widget under it. One serves every window: on each GUI update
// it asks the window under the pointer for a tip, which answers by sending
// the text back; show and hide follow on the application's timers.
#include <cstdint>

#include "toolkit/shell.h"
#include "toolkit/wstring.h"

class FXFont;
struct FXTimer;

inline constexpr uint32_t TOOLTIP_NORMAL = 0;
inline constexpr uint32_t TOOLTIP_PERMANENT = 0x20000;  // no hide timer
inline constexpr uint32_t TOOLTIP_VARIABLE = 0x40000;   // longer texts stay longer

class FXTooltip : public FXShell {
    FX_OBJECT_CLASS(FXTooltip)

public:
    enum : uint32_t { ID_TIP_SHOW = 62, ID_TIP_HIDE = 63 };

    FXTooltip(FXApp* app, uint32_t options = TOOLTIP_NORMAL, int32_t x = 0, int32_t y = 0, int32_t w = 0,
              int32_t h = 0);
    ~FXTooltip() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    bool doesSaveUnder() const override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void show() override;
    bool doesOverrideRedirect() const override;

    long onUpdate(FXObject*, FXSelector, void*);
    long onTipShow(FXObject*, FXSelector, void*);
    long onTipHide(FXObject*, FXSelector, void*);
    long onCmdSetStringValue(FXObject*, FXSelector, void*);
    long onCmdGetStringValue(FXObject*, FXSelector, void*);

    void setText(const FXWString& text);
    const FXWString& getText() const { return label_; }
    // A null font is a programming error.
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setTextColor(FXColor colour);
    FXColor getTextColor() const { return text_color_; }
    bool isPopped() const { return popped_; }
    // Near the point on the root window, inside the screen.
    void place(int32_t x, int32_t y);
    // Near the pointer.
    void autoplace();

protected:
    FXTooltip();
    // Replaces a pending timer by a new one, or by none with milliseconds < 0.
    void restartTimer(int32_t milliseconds, uint32_t id);

    FXWString label_;
    FXFont* font_ = nullptr;  // not owned
    FXColor text_color_ = 0;
    FXTimer* timer_ = nullptr;
    bool popped_ = false;
};
