#pragma once
// The strip at the bottom of a main window: a status line filling it and,
// when wanted, a drag corner at its right end. Every status bar draws the
// same built-in skin under the skinned theme.
#include <cstdint>

#include "widgets/horizontal_frame.h"

class FXDragCorner;
class FXStatusline;

inline constexpr uint32_t STATUSBAR_WITH_DRAGCORNER = 0x20000;

class FXStatusbar : public FXHorizontalFrame {
    FX_OBJECT_CLASS(FXStatusbar)

public:
    FXStatusbar(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                int32_t h = 0, int32_t padleft = 3, int32_t padright = 3, int32_t padtop = 2, int32_t padbottom = 2,
                int32_t hspacing = 4, int32_t vspacing = 0);
    ~FXStatusbar() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void destroy() override;
    void layout() override;
    void drawFace(FXDC& dc, const FXRect& rect) override;

    long onRelayout(FXObject*, FXSelector, void*);

    FXStatusline* getStatusLine() const { return status_; }
    FXDragCorner* getDragCorner() const { return corner_; }
    void setCornerStyle(bool with_corner);
    bool getCornerStyle() const { return (options_ & STATUSBAR_WITH_DRAGCORNER) != 0; }

    // The shared skin: how many bars' windows exist, and whether it is made.
    static int32_t skinUsers();
    static bool skinLoaded();

protected:
    FXStatusbar();
    // The corner shows only in a top-level window that is not maximised.
    bool cornerWanted() const;

    FXDragCorner* corner_ = nullptr;
    FXStatusline* status_ = nullptr;
};
