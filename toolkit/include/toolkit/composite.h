#pragma once
// The window that has children: it creates, detaches, destroys, shows,
// hides, paints and deletes them with itself, sizes itself from them, moves
// the keyboard focus among them and turns navigation keys into focus
// messages. Every window with children derives from it.
#include "toolkit/layout_hints.h"
#include "toolkit/window.h"

class FXComposite : public FXWindow {
    FX_OBJECT_CLASS(FXComposite)

public:
    // The child form: the last child of the parent.
    FXComposite(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t width = 0,
                int32_t height = 0);
    // The shell form: a child of the application's root window.
    FXComposite(FXApp* app, FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t width,
                int32_t height);
    // The root form.
    FXComposite(FXApp* app, FXVisual* visual);
    // Deletes every child first.
    ~FXComposite() override;

    void create() override;
    void detach() override;
    void destroy() override;
    void layout() override;
    void paint(const FXRect& rect, FXDCWindow* context) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void sendUpdate(uint32_t mask) override;
    void show() override;
    void hide() override;
    bool isComposite() const override;
    FXWindow* childAtPoint(const FXPoint& point) override;

    // The widest and highest shown child: its own size with the fixed-size
    // hint, else its default size.
    int32_t maxChildWidth();
    int32_t maxChildHeight(int32_t width = 0);
    // Paints the shown windowless children into the rectangle, earlier
    // children over later ones, each pixel at most once.
    void paintChildren(FXDCWindow& dc, const FXRect& rect);
    // Spreads the shown children over a row: each gets layout_x and
    // layout_width; hidden children get 0 and 0.
    void arrangeHorizontally(int32_t width, int32_t left, int32_t right, int32_t spacing);

    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onFocusNext(FXObject*, FXSelector, void*);
    long onFocusPrev(FXObject*, FXSelector, void*);
    long onCmdUpdateTree(FXObject*, FXSelector, void*);
    long onCmdParentShown(FXObject*, FXSelector, void*);
    long onCmdToFocus(FXObject*, FXSelector, void*);

protected:
    FXComposite();
    // The focus moves to the child, or into it when it is a composite that
    // takes the message; true when it went somewhere.
    bool focusInto(FXWindow* child, FXObject* sender, FXSelector selector, void* data);
};
