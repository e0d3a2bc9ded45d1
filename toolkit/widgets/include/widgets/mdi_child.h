#pragma once
// A framed window inside an MDI client: a border, a title bar with the
// title and up to five buttons, and one content window. The user moves it
// by its title bar, resizes it by its edges and corners, minimises it to a
// title bar, maximises it over the client, restores and closes it. The
// theme may size, lay out and draw the frame instead.
#include <cstdint>

#include "toolkit/composite.h"
#include "toolkit/wstring.h"

class FXFont;
class FXIcon;
class FXMDIClient;
class FXMDIDeleteButton;
class FXMDIMaximizeButton;
class FXMDIMinimizeButton;
class FXMDIRestoreButton;
class FXMDIWindowButton;
class FXPopup;

// The state among a child's options.
inline constexpr uint32_t MDI_NORMAL = 0;
inline constexpr uint32_t MDI_MAXIMIZED = 0x100;      // over the client, the client's menu bar has its controls
inline constexpr uint32_t MDI_MINIMIZED = 0x200;
inline constexpr uint32_t MDI_TOP_MAXIMIZED = 0x400;  // a top-level host maximised
inline constexpr uint32_t MDI_TOP_HOST = 0x800;       // frames a top-level window: decorations as given

// Decorations.
inline constexpr uint32_t DECOR_TITLE = 0x20000;
inline constexpr uint32_t DECOR_MINIMIZE = 0x40000;
inline constexpr uint32_t DECOR_MAXIMIZE = 0x80000;
inline constexpr uint32_t DECOR_CLOSE = 0x100000;
inline constexpr uint32_t DECOR_BORDER = 0x200000;
inline constexpr uint32_t DECOR_RESIZE = 0x400000;
inline constexpr uint32_t DECOR_MENU = 0x800000;
inline constexpr uint32_t DECOR_ALL = 0xFE0000;
inline constexpr uint32_t MDI_ALT_TITLE_FONT = 0x1000000;

// The hit areas of the frame; a corner is two edges together.
enum : uint8_t {
    MDI_AREA_NONE = 0,
    MDI_AREA_TOP = 1,
    MDI_AREA_BOTTOM = 2,
    MDI_AREA_LEFT = 4,
    MDI_AREA_RIGHT = 8,
    MDI_AREA_TITLE = 15,
    MDI_AREA_BAND = 0x10,  // the rubber band is on the screen
};

// The flag of a mouse drag on the frame.
inline constexpr uint32_t FLAG_MDI_DRAGGING = 0x2000;

class FXMDIChild : public FXComposite {
    FX_OBJECT_CLASS(FXMDIChild)

public:
    FXMDIChild(FXMDIClient* client, const FXWString& title, FXIcon* icon = nullptr, FXPopup* menu = nullptr,
               uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t width = 0, int32_t height = 0);
    ~FXMDIChild() override;

    long onDefault(FXObject* sender, FXSelector selector, void* data) override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void resize(int32_t width, int32_t height) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    void move(int32_t x, int32_t y) override;
    void position(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void getShapeRegion(FXClipRegion& region) override;

    // The frame around a content size.
    virtual int32_t getOuterWidth(int32_t width);
    virtual int32_t getOuterHeight(int32_t height);
    virtual int32_t getMinWidth();
    virtual int32_t getMinHeight();
    virtual bool maximize(bool notify = false);
    virtual bool minimize(bool notify = false);
    virtual bool restore(bool notify = false);

    long onMotion(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onMiddleBtnPress(FXObject*, FXSelector, void*);
    long onMiddleBtnRelease(FXObject*, FXSelector, void*);
    long onRightBtnPress(FXObject*, FXSelector, void*);
    long onRightBtnRelease(FXObject*, FXSelector, void*);
    long onClose(FXObject*, FXSelector, void*);
    long onCloseQuery(FXObject*, FXSelector, void*);
    long onDelete(FXObject*, FXSelector, void*);
    long onMinimized(FXObject*, FXSelector, void*);
    long onRestored(FXObject*, FXSelector, void*);
    long onMaximized(FXObject*, FXSelector, void*);
    long onSelected(FXObject*, FXSelector, void*);
    long onDeselected(FXObject*, FXSelector, void*);
    long onFocusSelf(FXObject*, FXSelector, void*);
    long onUpdMaximize(FXObject*, FXSelector, void*);
    long onUpdMinimize(FXObject*, FXSelector, void*);
    long onUpdRestore(FXObject*, FXSelector, void*);
    long onUpdClose(FXObject*, FXSelector, void*);
    long onUpdWindow(FXObject*, FXSelector, void*);
    long onUpdMenuWindow(FXObject*, FXSelector, void*);
    long onUpdMenuMinimizeRestore(FXObject*, FXSelector, void*);
    long onUpdMenuClose(FXObject*, FXSelector, void*);
    long onCmdMaximize(FXObject*, FXSelector, void*);
    long onCmdMinimize(FXObject*, FXSelector, void*);
    long onCmdRestore(FXObject*, FXSelector, void*);
    long onCmdClose(FXObject*, FXSelector, void*);
    long onCmdDelete(FXObject*, FXSelector, void*);
    long onCmdSetStringValue(FXObject*, FXSelector, void*);
    long onCmdWindowMenu(FXObject*, FXSelector, void*);

    FXMDIClient* getClient() const;
    // The child after the buttons; none without one.
    FXWindow* contentWindow() const;
    FXMDIChild* getMDINext() const { return mdinext_; }
    FXMDIChild* getMDIPrev() const { return mdiprev_; }

    bool isMaximized() const { return (options_ & (MDI_MAXIMIZED | MDI_TOP_MAXIMIZED)) != 0; }
    bool isMinimized() const { return (options_ & MDI_MINIMIZED) != 0; }
    bool isTopMaximized() const { return (options_ & MDI_TOP_MAXIMIZED) != 0; }
    bool isTopHost() const { return (options_ & MDI_TOP_HOST) != 0; }

    // Shows or hides the title-bar buttons for the state and decorations.
    void updateButtons();
    // Which frame area the point (in the child) is in.
    uint8_t hitTest(int32_t x, int32_t y);

    void setTitle(const FXWString& title);
    const FXWString& getTitle() const { return title_; }
    // A null font is a programming error.
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setBaseColor(FXColor colour);
    void setHiliteColor(FXColor colour);
    void setShadowColor(FXColor colour);
    void setBorderColor(FXColor colour);
    void setTitleColor(FXColor colour);
    void setTitleBackColor(FXColor colour);
    FXColor getBaseColor() const { return base_color_; }
    FXColor getHiliteColor() const { return hilite_color_; }
    FXColor getShadowColor() const { return shadow_color_; }
    FXColor getBorderColor() const { return border_color_; }
    FXColor getTitleColor() const { return title_color_; }
    FXColor getTitleBackColor() const { return title_back_color_; }
    FXIcon* getWindowIcon() const;
    void setWindowIcon(FXIcon* icon);
    FXPopup* getWindowMenu() const;
    void setWindowMenu(FXPopup* menu);
    void setOptions(uint32_t options);
    int32_t getBorder() const { return border_; }
    FXRect getNormalRect() const;
    FXRect getIconRect() const;

    FXMDIWindowButton* windowButton() const { return windowbtn_; }
    FXMDIMinimizeButton* minimizeButton() const { return minimizebtn_; }
    FXMDIRestoreButton* restoreButton() const { return restorebtn_; }
    FXMDIMaximizeButton* maximizeButton() const { return maximizebtn_; }
    FXMDIDeleteButton* deleteButton() const { return deletebtn_; }

    // The content rectangle of a top-level host, in the client; nothing
    // happens while maximised in the client or minimised.
    void moveContentTo(int32_t x, int32_t y);
    void resizeContentTo(int32_t width, int32_t height);
    void positionContent(int32_t x, int32_t y, int32_t width, int32_t height);
    void addFrameSize(FXRect& rect);

    // The geometry of the drag in progress, relative to the child.
    struct Action {
        int32_t offset_x = 0, offset_y = 0;
        int32_t x = 0, y = 0, width = 0, height = 0;
        uint8_t mode = MDI_AREA_NONE;
    };
    const Action& getAction() const { return action_; }

protected:
    friend class FXMDIClient;
    FXMDIChild();

    // Title heights: the frame's (hook 6 less the border, for the hit test
    // and the frame sizes), the bar's (hook 6 as it is, for the layout) and
    // the one drawn without the theme.
    int32_t frameTitleHeight();
    int32_t barTitleHeight();
    int32_t plainTitleHeight();
    void drawRubberBand(int32_t x, int32_t y, int32_t width, int32_t height);
    // Outlines from rectangle a to b, in the client's coordinates.
    void animate(const FXRect& from, const FXRect& to);
    FXRect currentRect() const;
    void setCursorsFor(uint8_t area);
    void repaintTitle();

    FXWString title_;
    FXMDIWindowButton* windowbtn_ = nullptr;
    FXMDIMinimizeButton* minimizebtn_ = nullptr;
    FXMDIRestoreButton* restorebtn_ = nullptr;
    FXMDIMaximizeButton* maximizebtn_ = nullptr;
    FXMDIDeleteButton* deletebtn_ = nullptr;
    FXFont* font_ = nullptr;  // not owned
    FXColor base_color_ = 0;
    FXColor hilite_color_ = 0;
    FXColor shadow_color_ = 0;
    FXColor border_color_ = 0;
    FXColor title_color_ = 0;
    FXColor title_back_color_ = 0;
    int32_t icon_pos_[4] = {0, 0, 0, 0};
    int32_t normal_pos_[4] = {0, 0, 0, 0};
    Action action_;
    int32_t border_ = 5;
    FXMDIChild* mdinext_ = nullptr;
    FXMDIChild* mdiprev_ = nullptr;
};
