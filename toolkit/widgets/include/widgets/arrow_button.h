#pragma once
// A small frame with a drawn arrow. It tells its target SEL_COMMAND when
// released over it or, with the repeat option, after the application's
// scroll delay and then once per scroll-speed period while it is held.
#include <cstdint>

#include "widgets/frame.h"

struct FXTimer;
class FXImage;

// Arrow options; the arrow is placed by the label's justification bits.
inline constexpr uint32_t ARROW_NONE = 0;
inline constexpr uint32_t ARROW_UP = 0x80000;
inline constexpr uint32_t ARROW_DOWN = 0x100000;
inline constexpr uint32_t ARROW_LEFT = 0x200000;
inline constexpr uint32_t ARROW_RIGHT = 0x400000;
inline constexpr uint32_t ARROW_REPEAT = 0x800000;
inline constexpr uint32_t ARROW_AUTOGRAY = 0x1000000;
inline constexpr uint32_t ARROW_AUTOHIDE = 0x2000000;
inline constexpr uint32_t ARROW_TOOLBAR = 0x4000000;
inline constexpr uint32_t ARROW_MASK = 0x7F80000;

class FXArrowButton : public FXFrame {
    FX_OBJECT_CLASS(FXArrowButton)

public:
    enum : uint32_t { ID_REPEAT = FXWindow::ID_LAST, ID_LAST };

    FXArrowButton(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0,
                  uint32_t options = FRAME_THICK_RAISED | ARROW_UP, int32_t x = 0, int32_t y = 0,
                  int32_t w = 0, int32_t h = 0, int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2,
                  int32_t padbottom = 2);
    ~FXArrowButton() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void destroy() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;

    long onUpdate(FXObject*, FXSelector, void*);
    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);
    long onRepeat(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);

    void setState(bool down);
    bool getState() const { return state_ != 0; }
    void setArrowSize(int32_t size);
    int32_t getArrowSize() const { return arrow_size_; }
    void setArrowColor(FXColor colour);
    FXColor getArrowColor() const { return arrow_color_; }
    void setArrowStyle(uint32_t style);
    uint32_t getArrowStyle() const { return options_ & ARROW_MASK; }
    void setJustify(uint32_t bits);
    uint32_t getJustify() const;

    // The face frame the skin drawing takes now.
    int32_t getFaceFrame() const;
    // The shared faces and glyphs, by index (0 to 10), and how many arrow
    // buttons hold them.
    static FXImage* skinImage(FXApp* app, int32_t index);
    static int32_t skinUsers();
    static bool skinsLoaded();

protected:
    FXArrowButton();

private:
    void startRepeat();
    void stopRepeat();
    void command();

    FXColor arrow_color_ = 0;
    int32_t arrow_size_ = 7;
    FXTimer* timer_ = nullptr;
    uint8_t state_ = 0;
    uint8_t fired_ = 0;
};
