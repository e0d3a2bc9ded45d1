#pragma once
// A tool bar: a packer whose children flow in rows (docked at the top or
// bottom) or columns (docked at the left or right) that wrap when the
// space runs out. A grip child drags it between the sides of its dock,
// with an outline showing where it would go, or out into a floating shell.
#include <cstdint>

#include "widgets/packer.h"

class FXComposite;
class FXDCWindow;

class FXToolbar : public FXPacker {
    FX_OBJECT_CLASS(FXToolbar)

public:
    // Docked only: no dry dock and no floating shell.
    FXToolbar(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
              int32_t padleft = 3, int32_t padright = 3, int32_t padtop = 2, int32_t padbottom = 2,
              int32_t hspacing = 4, int32_t vspacing = 4);
    // The floating form: the parent is the dry dock, the shell the wet one.
    FXToolbar(FXWindow* parent, FXComposite* wetdock, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
              int32_t w = 0, int32_t h = 0, int32_t padleft = 3, int32_t padright = 3, int32_t padtop = 2,
              int32_t padbottom = 2, int32_t hspacing = 4, int32_t vspacing = 4);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    int32_t getWidthForHeight(int32_t height) override;

    // The place `dock` finds by itself: just before the dock's first child
    // that fills both directions.
    static FXWindow* autoPlace() { return reinterpret_cast<FXWindow*>(intptr_t{-1}); }
    // Docks against the side (LAYOUT_SIDE_*), after the sibling (none:
    // first).
    virtual void dock(uint32_t side, FXWindow* after = autoPlace());
    virtual void undock();
    // Docked while its parent is not the floating shell: a tool bar without
    // one is always docked.
    bool isDocked() const;
    // Whether it docks at a side other than the top.
    bool isNotTopDocked() const { return (options_ & LAYOUT_SIDE_MASK) != 0; }

    void setDryDock(FXComposite* dock);
    void setWetDock(FXComposite* dock);
    FXComposite* getDryDock() const { return dry_dock_; }
    FXComposite* getWetDock() const { return wet_dock_; }
    // The drag state, for tests: the outline last drawn (root coordinates),
    // the side and place a release would dock to, and whether it would.
    const FXRect& getOutline() const { return outline_; }
    uint32_t getDragSide() const { return drag_side_; }
    FXWindow* getDragAfter() const { return insert_after_; }
    bool getDragDocking() const { return docking_; }

    enum : uint32_t {
        ID_UNDOCK = FXWindow::ID_LAST,
        ID_DOCK_TOP,
        ID_DOCK_BOTTOM,
        ID_DOCK_LEFT,
        ID_DOCK_RIGHT,
        ID_TOOLBARGRIP,
        ID_LAST
    };

    long onUpdUndock(FXObject*, FXSelector, void*);
    long onUpdDockTop(FXObject*, FXSelector, void*);
    long onUpdDockBottom(FXObject*, FXSelector, void*);
    long onUpdDockLeft(FXObject*, FXSelector, void*);
    long onUpdDockRight(FXObject*, FXSelector, void*);
    long onCmdUndock(FXObject*, FXSelector, void*);
    long onCmdDockTop(FXObject*, FXSelector, void*);
    long onCmdDockBottom(FXObject*, FXSelector, void*);
    long onCmdDockLeft(FXObject*, FXSelector, void*);
    long onCmdDockRight(FXObject*, FXSelector, void*);
    long onBeginDragGrip(FXObject*, FXSelector, void*);
    long onDraggedGrip(FXObject*, FXSelector, void*);
    long onEndDragGrip(FXObject*, FXSelector, void*);
    long onFocusNext(FXObject*, FXSelector, void*);
    long onFocusPrev(FXObject*, FXSelector, void*);

protected:
    FXToolbar();
    bool isVertical() const { return (options_ & LAYOUT_SIDE_LEFT) != 0; }
    // A child's size in the flow: grips their own default size, otherwise
    // fixed, uniform or default as the hints and packing say.
    int32_t childWidth(FXWindow* child);
    int32_t childHeight(FXWindow* child, int32_t width);
    // Turns the alignment and fill hints with the side.
    void changeSide(uint32_t side);
    void placeAmongSiblings(FXWindow* after);
    void updateDockCheck(FXObject* sender, bool checked);
    void drawOutline(FXDCWindow& dc) const;

    FXComposite* dry_dock_ = nullptr;  // not owned
    FXComposite* wet_dock_ = nullptr;  // not owned
    FXRect outline_{0, 0, 0, 0};
    FXWindow* insert_after_ = nullptr;
    uint32_t drag_side_ = 0;
    bool docking_ = false;
};
