#pragma once
// The frame of a top-level window on the desktop: an MDI child that draws
// its title bar, border and buttons, and the content window inside it
// whose graphics-layer window the top-level window adopts.
#include <cstdint>

#include "widgets/mdi_child.h"

class FXRootMDIClient;
class FXTopWindow;

class FXTopMDIChild : public FXMDIChild {
    FX_OBJECT_CLASS(FXTopMDIChild)

public:
    // Starts hidden; only the decorations and the title font of the
    // options are kept, with the top-level-host option.
    FXTopMDIChild(FXRootMDIClient* client, FXTopWindow* top, const FXWString& title, FXIcon* icon,
                  FXPopup* menu, uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height);
    ~FXTopMDIChild() override;

    void create() override;
    void setFocus() override;
    void killFocus() override;
    void raise() override;
    int32_t getMinWidth() override;
    int32_t getMinHeight() override;

    FXTopWindow* getTopWindow() const;
    // The rectangle restore goes back to, and the one placements keep.
    void setNormalRect(const FXRect& rect);

    long onClose(FXObject*, FXSelector, void*);
    long onCloseQuery(FXObject*, FXSelector, void*);
    long onRestored(FXObject*, FXSelector, void*);
    long onMinimized(FXObject*, FXSelector, void*);
    long onSelected(FXObject*, FXSelector, void*);
    long onDeselected(FXObject*, FXSelector, void*);

protected:
    FXTopMDIChild() = default;
};

class FXDummyContentWindow : public FXWindow {
    FX_OBJECT_CLASS(FXDummyContentWindow)

public:
    FXDummyContentWindow(FXTopMDIChild* host, FXTopWindow* top);
    ~FXDummyContentWindow() override;

    // The graphics-layer window is the top window's, which deletes it.
    void destroy() override;

    FXTopWindow* getTopWindow() const { return top_window_; }

    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);

protected:
    FXDummyContentWindow() = default;

private:
    FXTopWindow* top_window_ = nullptr;
};
