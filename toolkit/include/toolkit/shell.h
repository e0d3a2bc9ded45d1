#pragma once
// The composite at the top of a window hierarchy (top-level windows,
// dialogs, popups, menus, tooltips): a child of the root window that sizes
// itself when created, casts a drop shadow, tracks the application's focus
// shell, raises its owner's shell before itself and keeps the context-help
// values of the windows inside it.
#include <map>
#include <memory>
#include <utility>

#include "toolkit/composite.h"

class FXShell : public FXComposite {
    FX_OBJECT_CLASS(FXShell)

public:
    // Actions an owner sends the windows it owns (SEL_COMMAND ID_SHELLACTION).
    enum OwnedAction : intptr_t {
        OWNED_HIDE = 0,      // shown ones hide and remember it
        OWNED_SHOW = 1,      // those hidden with the owner show again
        OWNED_DESTROY = 2,
        OWNED_RAISE = 3,
        OWNED_SELECT = 4,    // sent SEL_SELECTED
        OWNED_DESELECT = 5,  // sent SEL_DESELECTED
    };
    // The help key's command.
    enum : uint32_t { ID_HELP_KEY = FXWindow::ID_LAST };

    FXShell(FXApp* app, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t width = 0, int32_t height = 0);
    FXShell(FXWindow* owner, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t width = 0,
            int32_t height = 0);
    ~FXShell() override;

    void create() override;
    void setFocus() override;
    void killFocus() override;
    void raise() override;
    void recalc() override;
    // The deepest window of the focus chain when it has the focus.
    FXWindow* getFocusWindow() const override;
    // The value of the first entry, in key order, for the window; else the
    // window is asked for its tip and the answer is 0.
    long getWindowData(FXWindow* window) override;
    virtual void applyDecorations();
    virtual void setWindowDataOwner(int32_t topic);
    virtual void setWindowData(int32_t key, FXWindow* window, int32_t value);
    // Only a key already present changes.
    virtual void changeWindowData(int32_t key, int32_t value);
    int32_t getWindowDataOwner() const { return window_data_owner_; }

    long onConfigure(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onFocusNext(FXObject*, FXSelector, void*);
    long onFocusPrev(FXObject*, FXSelector, void*);
    long onCmdOwnedWindows(FXObject*, FXSelector, void*);
    long onModalState(FXObject*, FXSelector, void*);
    long onDocumentChanged(FXObject*, FXSelector, void*);
    long onCmdHelp(FXObject*, FXSelector, void*);
    long onCmdNothing(FXObject*, FXSelector, void*);
    long onQueryHelpTopic(FXObject*, FXSelector, void*);

protected:
    FXShell();

private:
    using WindowData = std::map<int32_t, std::pair<FXWindow*, int32_t>>;

    int32_t window_data_owner_ = 0;
    std::unique_ptr<WindowData> window_data_;
};
