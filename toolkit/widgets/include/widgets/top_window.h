#pragma once
// A top-level window: a shell framed on the desktop by a host MDI child.
// It keeps its content rectangle in root coordinates and passes every
// change to the host, places itself when shown, lays its children out like
// a packer, moves the focus among them by position, answers the help and
// window-menu keys, keeps its placement under its registry section and
// lets the windows it owns follow it.
#include <cstdint>
#include <initializer_list>

#include "toolkit/rect.h"
#include "toolkit/shapes.h"
#include "toolkit/shell.h"
#include "toolkit/wstring.h"

class FXDummyContentWindow;
class FXIcon;
class FXPopup;
class FXTopMDIChild;

// Where showPlaced puts the window.
enum FXPlacementCode : uint32_t {
    PLACEMENT_DEFAULT = 0,    // where it is
    PLACEMENT_GIVEN = 1,      // its own position and size
    PLACEMENT_VISIBLE = 2,    // as given, kept inside the screen
    PLACEMENT_CURSOR = 3,     // under the pointer
    PLACEMENT_OWNER = 4,      // centred on the owner
    PLACEMENT_SCREEN = 5,     // centred on the screen
    PLACEMENT_MAXIMIZED = 6,  // over the whole screen
};

// The states of a placement.
enum FXTopState : int32_t {
    TOP_STATE_NONE = -1,  // no placement pending
    TOP_STATE_NORMAL = 0,
    TOP_STATE_MAXIMIZED = 6,
    TOP_STATE_MINIMIZED = 7,
};

// A placement: the host's normal rectangle and its state.
struct FXPlacement {
    int32_t state = TOP_STATE_NONE;
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// Packing hints of a top window.
inline constexpr uint32_t TOP_PACK_UNIFORM_HEIGHT = 0x8000;
inline constexpr uint32_t TOP_PACK_UNIFORM_WIDTH = 0x10000;
inline constexpr uint32_t TOP_PACK_MASK = 0x18000;
// The popup-open flag: a popup owned through this window is up.
inline constexpr uint32_t FLAG_TOP_POPUP_OPEN = 0x800000;

class FXTopWindow : public FXShell {
    FX_OBJECT_CLASS(FXTopWindow)

public:
    enum : uint32_t {
        ID_MINIMIZE = FXShell::ID_HELP_KEY + 1,
        ID_RESTORE,
        ID_TOPWINDOW_LAST,
    };

    // The minimum size of a created window.
    static constexpr int32_t kMinWidth = 50;
    static constexpr int32_t kMinHeight = 20;

    FXTopWindow(FXApp* app, const FXWString& title, FXIcon* icon = nullptr, FXIcon* mini_icon = nullptr,
                uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t width = 0, int32_t height = 0,
                int32_t pad_left = 0, int32_t pad_right = 0, int32_t pad_top = 0, int32_t pad_bottom = 0,
                int32_t hspacing = 0, int32_t vspacing = 0);
    FXTopWindow(FXWindow* owner, const FXWString& title, FXIcon* icon = nullptr, FXIcon* mini_icon = nullptr,
                uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t width = 0, int32_t height = 0,
                int32_t pad_left = 0, int32_t pad_right = 0, int32_t pad_top = 0, int32_t pad_bottom = 0,
                int32_t hspacing = 0, int32_t vspacing = 0);
    ~FXTopWindow() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    void resize(int32_t width, int32_t height) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void setFocus() override;
    void killFocus() override;
    void raise() override;
    void lower() override;
    void move(int32_t x, int32_t y) override;
    void position(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void show() override;
    void hide() override;
    void setFlag23(bool on) override;
    void saveToRegistry() override;
    int32_t loadFromRegistry() override;
    void applyDecorations() override;

    virtual void addFrameSize(FXRect& rect);
    virtual FXPopup* getWindowMenu();
    virtual void showPlaced(uint32_t placement);
    virtual void minimize();
    virtual void restore();
    virtual void getPlacement(FXPlacement& placement);
    virtual void setPlacement(const FXPlacement& placement, bool apply);
    virtual int32_t getMinWidth();
    virtual int32_t getMinHeight();

    bool isMinimized() const;
    bool isMaximized() const;
    void setDecorations(uint32_t decorations);
    uint32_t getDecorations() const;

    void setTitle(const FXWString& title);
    const FXWString& getTitle() const { return title_; }
    void setIcon(FXIcon* icon);
    FXIcon* getIcon() const { return icon_; }
    void setMiniIcon(FXIcon* icon);
    FXIcon* getMiniIcon() const { return mini_icon_; }
    void setPadTop(int32_t pad);
    void setPadBottom(int32_t pad);
    void setPadLeft(int32_t pad);
    void setPadRight(int32_t pad);
    void setHSpacing(int32_t spacing);
    void setVSpacing(int32_t spacing);
    int32_t getPadTop() const { return pad_top_; }
    int32_t getPadBottom() const { return pad_bottom_; }
    int32_t getPadLeft() const { return pad_left_; }
    int32_t getPadRight() const { return pad_right_; }
    int32_t getHSpacing() const { return hspacing_; }
    int32_t getVSpacing() const { return vspacing_; }
    void setPackingHints(uint32_t hints);
    uint32_t getPackingHints() const;

    // None before create and after destroy.
    FXTopMDIChild* getHost() const { return host_; }
    FXDummyContentWindow* getContent() const { return content_; }
    // The placement read from the settings and not yet applied.
    const FXPlacement& getPendingPlacement() const { return placement_; }
    // The window's origin on the screen, from its frame once created: the
    // frame keeps it inside the screen where the asked position is not.
    FXPoint rootPosition() const;

    long onClose(FXObject*, FXSelector, void*);
    long onConfigure(FXObject*, FXSelector, void*);
    long onFocusUp(FXObject*, FXSelector, void*);
    long onFocusDown(FXObject*, FXSelector, void*);
    long onFocusLeft(FXObject*, FXSelector, void*);
    long onFocusRight(FXObject*, FXSelector, void*);
    long onCmdSetStringValue(FXObject*, FXSelector, void*);
    long onCmdMinimize(FXObject*, FXSelector, void*);
    long onCmdRestore(FXObject*, FXSelector, void*);
    long onCmdWindowMenu(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);

protected:
    FXTopWindow();
    // Positions the window by a placement code (showPlaced's first step).
    void place(uint32_t placement);
    // For a created window whose frame is higher than the screen: hides the
    // windows in turn, the least needed first, sizing the window to its
    // content after each, until it fits. Placing then shrinks what still
    // does not.
    void leaveOutUntilItFits(std::initializer_list<FXWindow*> optional);

    FXWString title_;
    FXIcon* icon_ = nullptr;       // not owned
    FXIcon* mini_icon_ = nullptr;  // not owned
    int32_t pad_top_ = 0;
    int32_t pad_bottom_ = 0;
    int32_t pad_left_ = 0;
    int32_t pad_right_ = 0;
    int32_t hspacing_ = 0;
    int32_t vspacing_ = 0;
    FXPlacement placement_;
    FXTopMDIChild* host_ = nullptr;
    FXDummyContentWindow* content_ = nullptr;

private:
    friend class FXTopMDIChild;
    // The frame went while the window still used it.
    void forgetHost();
    void addStandardHotKeys();
    // Limits a placed window whose frame would not fit the screen.
    void fitFrameToScreen(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t screen_w, int32_t screen_h);
    // Focus by position along one axis; forward: towards larger values.
    long focusByPosition(FXSelector selector, void* data, bool vertical, bool forward);
    // Lets the desktop lay its frames out again.
    void desktopRecalc();
};
