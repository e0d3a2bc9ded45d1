#pragma once
// A menu entry that opens a sub-pane to its right: after the menu pause
// while the pointer stays on it, on a click, or on Return or Right.
#include <cstdint>

#include "widgets/menu_caption.h"

class FXApp;
class FXPopup;
struct FXTimer;

class FXMenuCascade : public FXMenuCaption {
    FX_OBJECT_CLASS(FXMenuCascade)

public:
    // With MENU_OWNS_PANE the cascade destroys and deletes the pane.
    FXMenuCascade(FXWindow* parent, const FXWString& text, FXIcon* icon = nullptr, FXPopup* pane = nullptr,
                  uint32_t options = 0);
    ~FXMenuCascade() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    void layout() override;
    void draw(FXDC& dc, const FXRect& rect) override;
    // The point in the parent's coordinates; the shown pane counts too.
    bool contains(int32_t x, int32_t y) const override;
    int32_t getIconSpaceWidth() override;

    void setMenu(FXPopup* pane) { pane_ = pane; }
    FXPopup* getMenu() const { return pane_; }
    const FXRect& getArrowRect() const { return arrow_rect_; }

    // The shared arrow: the number of created cascades, and whether the
    // picture exists now.
    static int32_t arrowUsers();
    static bool arrowLoaded();

    enum : uint32_t { ID_MENUTIMER = FXWindow::ID_LAST };

    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onActivate(FXObject*, FXSelector, void*);
    long onDeactivate(FXObject*, FXSelector, void*);
    long onTimeout(FXObject*, FXSelector, void*);
    long onButtonPress(FXObject*, FXSelector, void*);
    long onButtonRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);
    long onCmdPost(FXObject*, FXSelector, void*);
    long onCmdUnpost(FXObject*, FXSelector, void*);

protected:
    FXMenuCascade();
    void removeTimer();
    // The shared picture, made with the first created cascade.
    static FXImage* arrowMark(FXApp* app);

    FXPopup* pane_ = nullptr;
    FXTimer* timer_ = nullptr;
    FXRect arrow_rect_{0, 0, 0, 0};
};
