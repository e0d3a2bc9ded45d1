#pragma once
// An entry of a menu bar: a caption that drops its menu pane below itself
// when clicked, entered while another menu is open, or opened from the
// keyboard.
#include <cstdint>

#include "widgets/menu_caption.h"

class FXPopup;

class FXMenuTitle : public FXMenuCaption {
    FX_OBJECT_CLASS(FXMenuTitle)

public:
    // With MENU_OWNS_PANE the title destroys and deletes the pane.
    FXMenuTitle(FXWindow* parent, const FXWString& text, FXIcon* icon = nullptr, FXPopup* pane = nullptr,
                uint32_t options = 0);
    ~FXMenuTitle() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    // The point in the parent's coordinates; the shown pane counts too.
    bool contains(int32_t x, int32_t y) const override;

    void setMenu(FXPopup* pane) { pane_ = pane; }
    FXPopup* getMenu() const { return pane_; }

    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);
    long onCmdPost(FXObject*, FXSelector, void*);
    long onCmdUnpost(FXObject*, FXSelector, void*);
    long onActivate(FXObject*, FXSelector, void*);
    long onDeactivate(FXObject*, FXSelector, void*);
    long onFocusNext(FXObject*, FXSelector, void*);

protected:
    FXMenuTitle();
    bool paneShown() const;
    void deactivatePaneEntry(FXObject* sender);
    // Steps shared by presses and releases: the target, then the open pane.
    bool offerKey(FXSelector selector, void* data);
    // A key the bar itself does not use goes to the shell's accelerator
    // table, a plain letter as the Alt hot key of a title.
    long keyToShell(FXSelector selector, void* data, bool needs_text);

    FXPopup* pane_ = nullptr;
};
