#pragma once
// The base of every window and widget: a node of the window tree with a
// position, a size, a target and message id, flags and options, and once
// created one graphics-layer window whose user data points back to it. A
// windowless window has no graphics-layer window and draws into its
// parent's.
#include <cstdint>
#include <functional>
#include <optional>

#include <vector>

#include "toolkit/clip_region.h"
#include "toolkit/drawable.h"
#include "toolkit/exchange.h"
#include "toolkit/shapes.h"
#include "toolkit/types.h"
#include "toolkit/wstring.h"

class FXAccelTable;
class FXCursor;
class FXDC;
class FXDCWindow;
class FXImage;
class GrWindow;

// Bits of the flags word; the bits not named here belong to the widgets.
enum FXWindowFlag : uint32_t {
    FLAG_SHOWN = 0x1,
    FLAG_ENABLED = 0x2,
    FLAG_UPDATE = 0x4,          // forwards GUI updates to the target
    FLAG_DROPOK = 0x8,
    FLAG_FOCUSED = 0x10,
    FLAG_DIRTY = 0x20,          // needs layout
    FLAG_RECALC = 0x40,         // cached measures must be computed again
    FLAG_TIP = 0x80,
    FLAG_HELP = 0x100,
    FLAG_DEFAULT = 0x200,
    FLAG_INITIAL = 0x400,
    FLAG_SHELL = 0x800,
    FLAG_ACTIVE = 0x1000,
    FLAG_OWNRETURN = 0x200000,     // acts on Return itself: the default window does not get it too
    FLAG_WINDOWLESS = 0x1000000,
    FLAG_BUFFERED = 0x2000000,
    FLAG_CHILDLOOKUP = 0x4000000,  // pointer input goes to the child under the pointer
    FLAG_OWNERHIDDEN = 0x8000000,  // hidden with its owner, shown again with it
    FLAG_UPDATEHELD = 0x10000000,
    FLAG_DEFERRED = 0x20000000,    // the target is updated only on request
    FLAG_CREATED = 0x80000000,
};

// The layout hints among the options.
inline constexpr uint32_t LAYOUT_MASK = 0xFBF;

class FXWindow : public FXDrawable {
    FX_OBJECT_CLASS(FXWindow)

public:
    // Window-level message ids; every class's own ids start at ID_LAST.
    enum : uint32_t {
        ID_NONE = 0,
        ID_HIDE,
        ID_SHOW,
        ID_TOGGLESHOWN,
        ID_LOWER,
        ID_RAISE,
        ID_DELETE,
        ID_DISABLE,
        ID_ENABLE,
        ID_UNCHECK,
        ID_CHECK,
        ID_UNCHECK_RADIO,
        ID_CHECK_RADIO,
        ID_UNKNOWN,
        ID_UPDATE,
        ID_AUTOSCROLL,
        ID_BLINK,
        ID_HSCROLLED,
        ID_VSCROLLED,
        ID_SETVALUE,
        ID_SETINTVALUE,
        ID_SETREALVALUE,
        ID_SETSTRINGVALUE,
        ID_SETINTRANGE,
        ID_SETREALRANGE,
        ID_GETINTVALUE,
        ID_GETREALVALUE,
        ID_GETSTRINGVALUE,
        ID_GETINTRANGE,
        ID_GETREALRANGE,
        ID_QUERY_TIP,
        ID_QUERY_HELP,
        ID_QUERY_HELPTOPIC,
        ID_QUERY_HELPVALUE,
        ID_CONTEXTMENU = 35,
        ID_HELP,
        ID_HOTKEY,
        ID_ACCEL,
        ID_UNPOST,
        ID_POST,
        ID_MDI_TILEHORIZONTAL,
        ID_MDI_TILEVERTICAL,
        ID_MDI_CASCADE,
        ID_MDI_MAXIMIZE,
        ID_MDI_MINIMIZE,
        ID_MDI_RESTORE,
        ID_MDI_CLOSE,
        ID_MDI_WINDOW,
        ID_MDI_MENUWINDOW,
        ID_MDI_MENUMINIMIZE,
        ID_MDI_MENURESTORE,
        ID_MDI_MENUCLOSE,
        ID_MDI_NEXT,
        ID_MDI_PREV,
        ID_CLOSE_DOCUMENT,
        ID_CLOSE_ALL_DOCUMENTS,
        ID_SHELLACTION = 58,
        ID_CHANGES,
        ID_HOLDUPDATE,
        ID_LAST,
    };

    // Which drawing operation paint calls; one choice for the process.
    enum PaintHook { PAINT_DRAW, PAINT_DRAWFACE };
    static void setPaintHook(PaintHook hook);
    static PaintHook getPaintHook();

    // The root form.
    FXWindow(FXApp* app, FXVisual* visual);
    // The top-level form: a child of the application's root window.
    FXWindow(FXApp* app, FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height);
    // The child form.
    FXWindow(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t width = 0,
             int32_t height = 0);
    ~FXWindow() override;
    FXWindow(const FXWindow&) = delete;
    FXWindow& operator=(const FXWindow&) = delete;

    // Virtual operations, in the order every window class keeps.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    GrContext* getContext() override;
    void releaseContext(GrContext* context) override;
    void resize(int32_t width, int32_t height) override;
    virtual bool doesSaveUnder() const;
    virtual void layout();
    // context: none makes one for the call.
    virtual void paint(const FXRect& rect, FXDCWindow* context);
    virtual void resetBuffer();
    virtual int32_t getDefaultWidth();
    virtual int32_t getDefaultHeight(int32_t width = 0);
    virtual int32_t getWidthForHeight(int32_t height);
    virtual bool canFocus() const;
    virtual void setFocus();
    virtual void killFocus();
    virtual void setDefault(int32_t state);
    virtual void draw(FXDC& dc, const FXRect& rect);
    virtual void drawFace(FXDC& dc, const FXRect& rect);
    virtual void enable();
    virtual void disable();
    virtual void raise();
    virtual void lower();
    virtual void move(int32_t x, int32_t y);
    virtual void position(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void recalc();
    virtual void sendUpdate(uint32_t mask);
    virtual void reparent(FXWindow* parent);
    virtual void update(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void updateWhole();
    virtual void show();
    virtual void hide();
    virtual bool isComposite() const;
    // The point in the parent's coordinates.
    virtual bool contains(int32_t x, int32_t y) const;
    virtual void setBackColor(FXColor colour);
    virtual bool doesOverrideRedirect() const;
    virtual void getShapeRegion(FXClipRegion& region);
    virtual FXWindow* getFocusWindow() const;
    virtual void setFlag23(bool on);
    virtual void saveToRegistry();
    // 1 when the window has a registry section.
    virtual int32_t loadFromRegistry();
    virtual FXWindow* childAtPoint(const FXPoint& point);
    virtual long getWindowData(FXWindow* window);

    // Message handlers.
    long onUpdate(FXObject*, FXSelector, void*);
    long onUpdToggleShown(FXObject*, FXSelector, void*);
    long onUpdDelete(FXObject*, FXSelector, void*);
    long onCmdHide(FXObject*, FXSelector, void*);
    long onCmdShow(FXObject*, FXSelector, void*);
    long onCmdToggleShown(FXObject*, FXSelector, void*);
    long onCmdLower(FXObject*, FXSelector, void*);
    long onCmdRaise(FXObject*, FXSelector, void*);
    long onCmdDelete(FXObject*, FXSelector, void*);
    long onCmdDisable(FXObject*, FXSelector, void*);
    long onCmdEnable(FXObject*, FXSelector, void*);
    long onCmdUpdate(FXObject*, FXSelector, void*);
    long onQueryHelpTopic(FXObject*, FXSelector, void*);
    long onQueryHelpValue(FXObject*, FXSelector, void*);
    long onCmdContextMenu(FXObject*, FXSelector, void*);
    long onCmdHelp(FXObject*, FXSelector, void*);
    long onCmdSuspendUpdate(FXObject*, FXSelector, void*);
    long onChanges(FXObject*, FXSelector, void*);
    long onMotion(FXObject*, FXSelector, void*);
    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onBtnPress(FXObject*, FXSelector, void*);
    long onBtnRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onMouseWheel(FXObject*, FXSelector, void*);
    long onForward(FXObject*, FXSelector, void*);
    long onForwardTrue(FXObject*, FXSelector, void*);
    long onUnmap(FXObject*, FXSelector, void*);
    long onDestroy(FXObject*, FXSelector, void*);
    long onFocusIn(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onFocusSelf(FXObject*, FXSelector, void*);
    long onBroadcastRelayout(FXObject*, FXSelector, void*);
    long onKeyboardLayout(FXObject*, FXSelector, void*);

    // The tree.
    FXWindow* getParent() const { return parent_; }
    FXWindow* getOwner() const { return owner_; }
    FXWindow* getFirst() const { return first_; }
    FXWindow* getLast() const { return last_; }
    FXWindow* getNext() const { return next_; }
    FXWindow* getPrev() const { return prev_; }
    FXWindow* getFocus() const { return focus_; }
    int32_t getKey() const { return key_; }
    FXWindow* getShell() const;
    FXWindow* getRoot() const;
    bool containsChild(const FXWindow* window) const;
    bool isDescendantOf(const FXWindow* window) const;
    int32_t numChildren() const;
    int32_t indexOfChild(const FXWindow* child) const;
    FXWindow* childAtIndex(int32_t index) const;
    static FXWindow* commonAncestor(FXWindow* a, FXWindow* b);
    void linkBefore(FXWindow* sibling);
    void linkAfter(FXWindow* sibling);
    FXWindow* activeChild() const;
    FXWindow* getChildAt(int32_t x, int32_t y) const;

    // State.
    uint32_t getFlags() const { return flags_; }
    uint32_t getOptions() const { return options_; }
    bool shown() const { return (flags_ & FLAG_SHOWN) != 0; }
    bool isEnabled() const { return (flags_ & (FLAG_ENABLED | FLAG_SHOWN)) == (FLAG_ENABLED | FLAG_SHOWN); }
    bool isActive() const { return (flags_ & FLAG_ACTIVE) != 0; }
    bool isDirty() const { return (flags_ & FLAG_DIRTY) != 0; }
    bool isShell() const { return (flags_ & FLAG_SHELL) != 0; }
    bool hasFocus() const { return (flags_ & FLAG_FOCUSED) != 0; }
    bool underCursor() const;
    bool created() const { return (flags_ & FLAG_CREATED) != 0; }
    // The graphics-layer window, none while not created or windowless.
    GrWindow* surface() const { return static_cast<GrWindow*>(resource_); }
    FXObject* getTarget() const { return target_; }
    void setTarget(FXObject* target) { target_ = target; }
    uint32_t getSelector() const { return message_; }
    void setSelector(uint32_t message) { message_ = message; }
    FXColor getBackColor() const { return back_color_; }
    FXAccelTable* getAccelTable() const { return accel_; }
    void setAccelTable(FXAccelTable* table) { accel_ = table; }
    uint32_t getPendingUpdates() const { return pending_updates_; }

    // Geometry, in the parent's coordinates.
    int32_t getX() const { return x_; }
    int32_t getY() const { return y_; }
    void setX(int32_t x);
    void setY(int32_t y);
    void setWidth(int32_t width);
    void setHeight(int32_t height);
    void setLayoutHints(uint32_t hints);
    uint32_t getLayoutHints() const { return options_ & LAYOUT_MASK; }
    void localToRoot(FXPoint& point) const;
    void rootToLocal(FXPoint& point) const;
    // ancestor none: the parent.
    void translateToAncestor(const FXWindow* ancestor, FXPoint& point) const;
    void translateFromAncestor(const FXWindow* ancestor, FXPoint& point) const;
    bool getCursorPosition(int32_t& x, int32_t& y, uint32_t& buttons) const;

    void invalidate(int32_t x, int32_t y, int32_t width, int32_t height);
    void invalidateWhole();
    // No pixels move: the rectangle is only painted again.
    void scroll(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy);
    void forceRefresh();
    void setDeferredUpdate();
    void makeWindowless();

    // The default window (gets Return) and the initial window (gets the
    // focus when the shell is created) of the window's shell.
    bool isDefaultWindow() const { return (flags_ & FLAG_DEFAULT) != 0; }
    // The first window with the default flag below this one, depth first,
    // this one first; none when there is none.
    FXWindow* findDefaultWindow() const;
    bool isInitialWindow() const { return (flags_ & FLAG_INITIAL) != 0; }
    void setInitialWindow(bool on);
    // The window with the initial flag below this one, else the first that
    // can take the focus; none when there is neither.
    FXWindow* findInitialWindow();

    // Grabs: pointer input, and keys, go to the grabbing window.
    void grab();
    void ungrab();
    bool grabbed() const;
    void grabKeyboard();
    void ungrabKeyboard();
    bool grabbedKeyboard() const;

    // Hot keys: entries of the nearest accelerator table up the parent
    // chain that send this window SEL_KEYPRESS / SEL_KEYRELEASE ID_HOTKEY.
    void addHotKey(FXHotKey key);
    void removeHotKey(FXHotKey key);

    // The standard drag types, registered by the widgets that use them;
    // 0 until then.
    static const char16_t deleteTypeName[];
    static const char16_t textTypeName[];
    static const char16_t colorTypeName[];
    static const char16_t urilistTypeName[];
    static FXDragType deleteType;
    static FXDragType textType;
    static FXDragType colorType;
    static FXDragType urilistType;
    // The built-in "*** STRING ***" type (1) that text widgets exchange
    // UTF-16 characters with; no registration needed.
    static FXDragType stringType;

    // Selection and clipboard ownership; a new owner makes the old one
    // lose it first. False while the window is not created.
    bool acquireSelection(const FXDragType* types, uint32_t count);
    bool releaseSelection();
    bool hasSelection() const;
    bool acquireClipboard(const FXDragType* types, uint32_t count);
    bool releaseClipboard();
    bool hasClipboard() const;

    // Data of a type from the owner of the origin; false when none came.
    bool getDNDData(FXDNDOrigin origin, FXDragType type, std::vector<uint8_t>& data) const;
    // An owner answers a request with this; the data goes to the asker.
    bool setDNDData(FXDNDOrigin origin, FXDragType type, std::vector<uint8_t> data) const;
    // The same for UTF-16 text, which travels with a terminating zero.
    bool getDNDText(FXDNDOrigin origin, FXDragType type, FXWString& text) const;
    bool setDNDText(FXDNDOrigin origin, FXDragType type, const FXWString& text) const;
    // The types the origin offers; the selection's and the clipboard's only
    // while they have an owner.
    bool inquireDNDTypes(FXDNDOrigin origin, std::vector<FXDragType>& types) const;
    bool offeredDNDType(FXDNDOrigin origin, FXDragType type) const;

    // Drag and drop, source side; positions on the screen.
    bool beginDrag(const FXDragType* types, uint32_t count);
    bool handleDrag(int32_t x, int32_t y, uint32_t action = DRAG_COPY);
    // Always false.
    bool endDrag(bool drop = true);
    bool isDragging() const;
    uint32_t inquireDNDAction() const;
    uint32_t didAccept() const;
    // Drop target side.
    void acceptDrop(uint32_t action = DRAG_ACCEPT);
    bool isDropTarget() const;
    // In the parent's coordinates: no motion messages while the pointer
    // stays inside.
    void setDragRectangle(int32_t x, int32_t y, int32_t w, int32_t h) const;
    void clearDragRectangle() const;
    void enableDrop() { flags_ |= FLAG_DROPOK; }
    void disableDrop() { flags_ &= ~FLAG_DROPOK; }
    bool isDropEnabled() const { return (flags_ & FLAG_DROPOK) != 0; }

    FXCursor* getDefaultCursor() const { return default_cursor_; }
    FXCursor* getDragCursor() const { return drag_cursor_; }
    void setDefaultCursor(FXCursor* cursor);
    void setDragCursor(FXCursor* cursor);

    // The registry section of the placement keys; none keeps nothing.
    void setRegistrySection(const FXWString* section);
    const FXWString* getRegistrySection() const { return section_ ? &*section_ : nullptr; }
    // The placement as keys and values, as saveToRegistry writes them and
    // loadFromRegistry reads them.
    using PlacementWriter = std::function<void(const char16_t* key, int32_t value)>;
    using PlacementReader = std::function<int32_t(const char16_t* key, int32_t value)>;
    void writePlacement(const PlacementWriter& write);
    void readPlacement(const PlacementReader& read);

    // Scratch values of composite layouts.
    int16_t layout_x = 0;
    int16_t layout_width = 0;

protected:
    FXWindow();
    // Sends the target the message with the window's id; the answer as a
    // truth value.
    long forward(uint32_t type, void* data);
    // The paint hook on a context.
    void paintThroughHook(FXDC& dc, const FXRect& rect);
    // The offscreen buffer of buffered windows.
    void paintBuffered(const FXRect& rect, FXDCWindow* context);
    void dropBuffer();

    FXWindow* parent_ = nullptr;
    FXWindow* owner_ = nullptr;
    FXWindow* first_ = nullptr;
    FXWindow* last_ = nullptr;
    FXWindow* next_ = nullptr;
    FXWindow* prev_ = nullptr;
    FXWindow* focus_ = nullptr;
    int32_t key_ = 0;
    FXCursor* default_cursor_ = nullptr;
    FXCursor* drag_cursor_ = nullptr;
    FXAccelTable* accel_ = nullptr;
    FXObject* target_ = nullptr;
    uint32_t message_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    FXColor back_color_ = 0;
    uint32_t flags_ = FLAG_ENABLED | FLAG_UPDATE | FLAG_DIRTY | FLAG_RECALC;
    uint32_t options_ = 0;
    std::optional<FXWString> section_;
    FXImage* offscreen_ = nullptr;
    FXDCWindow* offscreen_dc_ = nullptr;
    FXClipRegion valid_;
    uint32_t pending_updates_ = 0xFFFFFFFF;

private:
    // The GUI-update walk maps windows shown while waiting for layout;
    // composites and shells keep their children's and owned windows' state.
    friend class FXApp;
    friend class FXComposite;
    friend class FXShell;

    void linkAsLastChild();
    void unlink();
    void tellDefaultWindow();
    // The tree links of windows loaded from one stream, once all are set.
    static void checkLoadedLinks(FXStream& store, const std::vector<FXObject*>& objects);
    // The graphics layer's origin of the parent on the screen.
    void parentOrigin(int32_t& x, int32_t& y) const;
};
