#pragma once
// A tool bar of menu titles. It tracks the current title, moves the open
// menu from title to title as the pointer or the arrow keys move, and
// comes alive from the keyboard when Alt is pressed and released alone or
// F10 is pressed.
#include <cstdint>

#include "widgets/toolbar.h"

class FXMenubar : public FXToolbar {
    FX_OBJECT_CLASS(FXMenubar)

public:
    FXMenubar(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
              int32_t padleft = 3, int32_t padright = 3, int32_t padtop = 2, int32_t padbottom = 2,
              int32_t hspacing = 4, int32_t vspacing = 4);
    FXMenubar(FXWindow* parent, FXComposite* wetdock, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
              int32_t w = 0, int32_t h = 0, int32_t padleft = 3, int32_t padright = 3, int32_t padtop = 2,
              int32_t padbottom = 2, int32_t hspacing = 4, int32_t vspacing = 4);
    ~FXMenubar() override;

    void create() override;
    void destroy() override;
    // The point in the parent's coordinates; the current title's open
    // pane counts too.
    bool contains(int32_t x, int32_t y) const override;

    FXWindow* getCurrentTitle() const { return current_; }

    long onMotion(FXObject*, FXSelector, void*);
    long onButtonPress(FXObject*, FXSelector, void*);
    long onButtonRelease(FXObject*, FXSelector, void*);
    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onFocusNext(FXObject*, FXSelector, void*);
    long onFocusPrev(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);
    long onCmdPost(FXObject*, FXSelector, void*);
    long onCmdUnpost(FXObject*, FXSelector, void*);

protected:
    FXMenubar();
    // Takes the mouse grab when the pointer is outside the bar and its open
    // menus, so that a press there reaches the bar.
    void trackPointer();
    bool tryPost(FXWindow* child);
    void removeHotKeys();

    FXWindow* current_ = nullptr;
};
