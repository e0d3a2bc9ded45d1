// A top-level window's life on the desktop: construction with its hot
// keys, create with its frame and content window, destroy, showing and
// hiding, geometry passed to the frame, its states, title and icons, and
// the messages of its map.
#include "widgets/top_window.h"

#include <algorithm>

#include "graphics/window.h"
#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/event.h"
#include "toolkit/icon.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/root_window.h"
#include "toolkit/stream.h"
#include "widgets/mdi_menu.h"
#include "widgets/root_desktop.h"
#include "widgets/top_host.h"

namespace {

// Runs a top-level window as a pair: the window itself, which holds the children and layout
// values, and a frame (host_) on the root MDI client that goes around it. create builds the frame
// with a content window inside and adopts that content window's surface, so the two share one
// graphics-layer window until destroy. Before create, geometry, title and icons are only kept in
// fields; afterwards changes are passed on to the frame, which is why so many methods test
// created() and host_ first. Messages reach the window through the map below, and size changes
// made by the frame come back as SEL_CONFIGURE.
const FXMapEntry kTopWindowMap[] = {
    fxMapRow(SEL_CLOSE, 0, &FXTopWindow::onClose),
    fxMapRow(SEL_CONFIGURE, 0, &FXTopWindow::onConfigure),
    fxMapRow(SEL_FOCUS_UP, 0, &FXTopWindow::onFocusUp),
    fxMapRow(SEL_FOCUS_DOWN, 0, &FXTopWindow::onFocusDown),
    fxMapRow(SEL_FOCUS_LEFT, 0, &FXTopWindow::onFocusLeft),
    fxMapRow(SEL_FOCUS_RIGHT, 0, &FXTopWindow::onFocusRight),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE, &FXTopWindow::onCmdSetStringValue),
    fxMapRow(SEL_COMMAND, FXTopWindow::ID_MINIMIZE, &FXTopWindow::onCmdMinimize),
    fxMapRow(SEL_COMMAND, FXTopWindow::ID_RESTORE, &FXTopWindow::onCmdRestore),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CONTEXTMENU, &FXTopWindow::onCmdWindowMenu),
    fxMapRow(SEL_KEYPRESS, FXWindow::ID_HOTKEY, &FXTopWindow::onHotKeyPress),
    fxMapRow(SEL_KEYRELEASE, FXWindow::ID_HOTKEY, &FXTopWindow::onHotKeyRelease),
};

// A hot key carries its modifier above bit 15 and its key symbol below; a plain key such as F1 is
// registered with no modifier part.
constexpr FXHotKey kTopAltSpace = (FX_KEY_ALT << 16) | FX_KEYSYM_SPACE;

// Gives null both without an application and when its root window is of another class, so callers
// have one test for the two cases.
FXRootWindow* top_root_of(FXApp* app) { return app ? dynamic_cast<FXRootWindow*>(app->getRootWindow()) : nullptr; }

}  // namespace

FX_CLASS_RECORD(FXTopWindow, FXShell, kTopWindowMap, std::size(kTopWindowMap))

FXTopWindow::FXTopWindow() = default;

FXTopWindow::FXTopWindow(FXApp* app, const FXWString& title, FXIcon* icon, FXIcon* mini_icon, uint32_t options,
                         int32_t x, int32_t y, int32_t width, int32_t height, int32_t pad_left, int32_t pad_right,
                         int32_t pad_top, int32_t pad_bottom, int32_t hspacing, int32_t vspacing)
    : FXShell(app, options, x, y, width, height),
      title_(title),
      icon_(icon),
      mini_icon_(mini_icon),
      pad_top_(pad_top),
      pad_bottom_(pad_bottom),
      pad_left_(pad_left),
      pad_right_(pad_right),
      hspacing_(hspacing),
      vspacing_(vspacing) {
    // The window owns this table and deletes it in its destructor.
    accel_ = new FXAccelTable;
    addStandardHotKeys();
}

// The owned form also answers the Menu key, which onHotKeyPress turns into the window menu like
// any key other than F1.
FXTopWindow::FXTopWindow(FXWindow* owner, const FXWString& title, FXIcon* icon, FXIcon* mini_icon,
                         uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pad_left,
                         int32_t pad_right, int32_t pad_top, int32_t pad_bottom, int32_t hspacing, int32_t vspacing)
    : FXShell(owner, options, x, y, width, height),
      title_(title),
      icon_(icon),
      mini_icon_(mini_icon),
      pad_top_(pad_top),
      pad_bottom_(pad_bottom),
      pad_left_(pad_left),
      pad_right_(pad_right),
      hspacing_(hspacing),
      vspacing_(vspacing) {
    accel_ = new FXAccelTable;
    addHotKey(FX_KEYSYM_MENU);
    addStandardHotKeys();
}

// Both keys arrive at onHotKeyPress, which tells them apart by key code: F1 asks for help,
// Alt+Space opens the window menu.
void FXTopWindow::addStandardHotKeys() {
    addHotKey(kTopAltSpace);
    addHotKey(FX_KEYSYM_F1);
}

// A window deleted while created takes its frame with it: the frame would
// otherwise keep a pointer to it and the graphics-layer window it adopted.
FXTopWindow::~FXTopWindow() {
    // The call is qualified because virtual dispatch in a destructor stops at this class; a
    // derived class's destroy does not run from here.
    if (surface()) FXTopWindow::destroy();
    delete accel_;
    accel_ = nullptr;
    // The icons are not owned: the pointers are dropped without a delete.
    icon_ = mini_icon_ = nullptr;
}

// The menu is shared through the root: the first call makes it and leaves it there, later calls
// find it. destroy depends on this when it compares a frame's menu with the shared one before
// deleting it.
FXPopup* FXTopWindow::getWindowMenu() {
    FXRootWindow* root = top_root_of(app_);
    if (!root) return nullptr;
    if (auto* menu = dynamic_cast<FXPopup*>(root->getSharedWindowMenu())) return menu;
    auto* menu = new FXMDIMenu(root, FXRootMDIClient::of(app_));
    root->setSharedWindowMenu(menu);
    return menu;
}

// Asks the desktop for a new layout after a frame has moved, changed size, been hidden or gone;
// without a root or a desktop it does nothing.
void FXTopWindow::desktopRecalc() {
    FXRootWindow* root = top_root_of(app_);
    if (FXWindow* desktop = root ? root->getDesktop() : nullptr) desktop->recalc();
}

void FXTopWindow::create() {
    // A second call leaves the frame alone and runs only the composite's create, which reaches the
    // children.
    if (surface()) {
        FXComposite::create();
        return;
    }
    // This only fills placement_. showPlaced applies it at the first show, when there is a frame
    // to move.
    loadFromRegistry();
    FXPopup* menu = getWindowMenu();
    FXRootMDIClient* desktop = FXRootMDIClient::of(app_);
    if (!desktop) fxfatal("%s::create: there is no root window to put the window on.\n", getClassName());
    host_ = new FXTopMDIChild(desktop, this, title_, mini_icon_, nullptr, options_, x_, y_, width_, height_);
    content_ = new FXDummyContentWindow(host_, this);
    host_->setWindowMenu(menu);
    host_->create();
    // The window makes no surface of its own, so the created flag and resource_ are set by hand
    // once the frame's create has given the content window its surface. forgetHost clears the same
    // state again.
    flags_ |= FLAG_CREATED;
    resource_ = content_->surface();
    surface()->user_data = this;
    // The window may have taken the focus before it had a frame, when setFocus could not tell one;
    // the frame hears of it now.
    if (hasFocus()) host_->dispatchMessage(this, fxsel(SEL_FOCUSIN, 0), nullptr);
    // The shell's part; its own create would stop at the created flag.
    FXComposite::create();
    applyDecorations();
    // A side of 0 or 1 is replaced by the default: width 0 becomes the default width, while 300
    // stays 300. The width is settled first because the default height depends on it.
    const int32_t width = width_ < 2 ? getDefaultWidth() : width_;
    const int32_t height = height_ < 2 ? getDefaultHeight(width) : height_;
    // The frame was made at the content's rectangle: it goes around it now.
    flags_ |= FLAG_DIRTY;
    // With position and size unchanged, position would return at once; the dirty flag set above
    // gets it past that test and also makes it lay out the children.
    position(x_, y_, width, height);
    // The window found by findInitialWindow is preferred; otherwise the first direct child that
    // can take the focus gets it. A focus child chosen before create is left as it is.
    if (!focus_) {
        FXWindow* initial = findInitialWindow();
        for (FXWindow* child = first_; child && !initial; child = child->getNext())
            if (child->canFocus()) initial = child;
        if (initial) initial->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), nullptr);
    }
    // The frame casts the shadow.
    GrSetWindowShadow(surface(), false);
    if (icon_) icon_->create();
    if (mini_icon_) mini_icon_->create();
    if (!title_.isEmpty()) host_->setTitle(title_);
    if (icon_) host_->setWindowIcon(icon_);
    // A window already marked as shown gets its frame shown here, since showPlaced had no frame to
    // show at the time.
    if (shown()) host_->show();
}

// Drops the frame, the content window and the surface together without destroying any of them, so
// that the tests of created() and host_ fail alike from then on.
void FXTopWindow::forgetHost() {
    host_ = nullptr;
    content_ = nullptr;
    resource_ = nullptr;
    flags_ &= ~FLAG_CREATED;
}

void FXTopWindow::detach() {
    FXComposite::detach();
    if (icon_) icon_->detach();
    if (mini_icon_) mini_icon_->detach();
}

void FXTopWindow::destroy() {
    if (!surface()) return;
    FXComposite::destroy();
    // The content window's handle went with ours.
    if (content_) content_->destroy();
    // Only a menu of the frame's own is deleted, and the frame lets go of it first so that it
    // holds no dead pointer. The shared menu stays, because other windows' frames use it too.
    if (FXTopMDIChild* host = host_) {
        FXRootWindow* root = top_root_of(app_);
        FXPopup* menu = host->getWindowMenu();
        if (menu && (!root || menu != root->getSharedWindowMenu())) {
            host->setWindowMenu(nullptr);
            menu->destroy();
            delete menu;
        }
        // The pointers are cleared before the frame is told to delete itself, so whatever calls
        // back into this window meanwhile finds no frame to use.
        host_ = nullptr;
        content_ = nullptr;
        host->dispatchMessage(this, fxsel(SEL_DELETE, 0), nullptr);
    }
    desktopRecalc();
}

void FXTopWindow::show() { showPlaced(PLACEMENT_OWNER); }

// A pending placement with a state other than TOP_STATE_NONE wins over the code passed in: show
// asks for PLACEMENT_OWNER, but a window whose TopState was read as normal goes to its kept
// rectangle instead. Without a frame the code is not used at all.
void FXTopWindow::showPlaced(uint32_t placement) {
    if (!host_) {
        FXComposite::show();
        return;
    }
    if (placement != PLACEMENT_DEFAULT && placement_.state == TOP_STATE_NONE) place(placement);
    if (!shown()) {
        host_->show();
        setFocus();
        if (placement_.state != TOP_STATE_NONE) {
            const FXPlacement pending = placement_;
            setPlacement(pending, true);
            // The pending placement is used up by one show; later shows follow the placement code
            // again.
            placement_.state = TOP_STATE_NONE;
        }
    }
    FXComposite::show();
    // This runs for a window that was already visible too, so showing it again brings it to the
    // front unless PLACEMENT_DEFAULT is asked for.
    if (placement != PLACEMENT_DEFAULT) raise();
}

void FXTopWindow::hide() {
    if (!shown()) return;
    // The focus goes first, while the window still counts as shown, so its SEL_FOCUSOUT is handled
    // before the flag drops and the frame disappears.
    killFocus();
    flags_ &= ~FLAG_SHOWN;
    if (created() && host_) {
        host_->hide();
        desktopRecalc();
    }
}

void FXTopWindow::raise() {
    if (created() && host_) host_->raise();
}

void FXTopWindow::lower() {
    if (host_) host_->lower();
}

void FXTopWindow::setFlag23(bool on) {
    if (on)
        flags_ |= FLAG_TOP_POPUP_OPEN;
    else
        flags_ &= ~FLAG_TOP_POPUP_OPEN;
}

// The application has one focus window at a time. The previous holder gives it up through its own
// killFocus, so its SEL_FOCUSOUT comes before this window's SEL_FOCUSIN, and the frame is told
// last.
void FXTopWindow::setFocus() {
    if (app_ && app_->getFocusWindow() == this) return;
    if (app_) {
        if (auto* current = dynamic_cast<FXWindow*>(app_->getFocusWindow())) current->killFocus();
        app_->setFocusWindow(this);
    }
    flags_ |= FLAG_HELP;
    dispatchMessage(this, fxsel(SEL_FOCUSIN, 0), nullptr);
    if (created() && host_) host_->dispatchMessage(this, fxsel(SEL_FOCUSIN, 0), nullptr);
}

// Does nothing unless this window holds the focus, so a late call cannot take it from another one.
// The application's pointer is cleared before the messages go out, so handlers already see the
// focus as free.
void FXTopWindow::killFocus() {
    if (!app_ || app_->getFocusWindow() != this) return;
    app_->setFocusWindow(nullptr);
    flags_ = (flags_ & ~FLAG_HELP) | FLAG_UPDATE;
    dispatchMessage(this, fxsel(SEL_FOCUSOUT, 0), nullptr);
    if (created() && host_) host_->dispatchMessage(this, fxsel(SEL_FOCUSOUT, 0), nullptr);
}

// Before create the floor is 1, so resize(0, 0) stores 1 by 1, which create then replaces with the
// default size. Once created, kMinWidth and kMinHeight hold.
int32_t FXTopWindow::getMinWidth() { return created() ? kMinWidth : 1; }
int32_t FXTopWindow::getMinHeight() { return created() ? kMinHeight : 1; }

// x and y place the content, not the frame's corner; the frame works out its own position from
// them.
void FXTopWindow::move(int32_t x, int32_t y) {
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    if (created() && host_) {
        host_->moveContentTo(x, y);
        desktopRecalc();
    }
}

// A dirty window goes on even at an unchanged size, so that its layout gets done. The fields are
// set before the test for a frame, which lets create pick up a size asked for earlier.
void FXTopWindow::resize(int32_t width, int32_t height) {
    if (!isDirty() && width == width_ && height == height_) return;
    width_ = std::max(width, getMinWidth());
    height_ = std::max(height, getMinHeight());
    if (!created() || !host_) return;
    host_->resizeContentTo(width_, height_);
    desktopRecalc();
    invalidateWhole();
    if (width_ > 1 && height_ > 0) layout();
}

void FXTopWindow::position(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!isDirty() && x == x_ && y == y_ && width == width_ && height == height_) return;
    width = std::max(width, getMinWidth());
    height = std::max(height, getMinHeight());
    // Compared after the minimum is applied and before the fields are overwritten. A pure move of
    // a window that is not dirty therefore skips the layout, as the children keep their places
    // inside it.
    const bool resized = width != width_ || height != height_;
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    if (!created() || !host_) return;
    host_->positionContent(x, y, width, height);
    desktopRecalc();
    if (width > 1 && height > 0 && (resized || isDirty())) layout();
}

// The frame moves and sizes the content window; the window takes the size
// and keeps the position it asked for, which may lie off the screen where
// the frame cannot.
long FXTopWindow::onConfigure(FXObject* sender, FXSelector selector, void* data) {
    FXComposite::onForward(sender, selector, data);
    const auto* event = static_cast<const FXEvent*>(data);
    // resize and position store the new size before they ask the frame, so a configure message
    // with that same size ends here and does not lay out the children a second time.
    if (!event || (event->rect.w == width_ && event->rect.h == height_)) return 1;
    width_ = event->rect.w;
    height_ = event->rect.h;
    layout();
    return 1;
}

// With a surface the answer is measured on the screen: a window at x1 120 under a root at x1 0
// gives 120. It can differ from x_, which keeps the position asked for. Without a surface the
// fields are all there is.
FXPoint FXTopWindow::rootPosition() const {
    if (const GrWindow* window = surface()) {
        const GrWindow* root = GrRootWindow();
        return FXPoint{static_cast<int16_t>(window->x1 - root->x1), static_cast<int16_t>(window->y1 - root->y1)};
    }
    return FXPoint{static_cast<int16_t>(x_), static_cast<int16_t>(y_)};
}

// Leaves the rectangle as it is while there is no frame, so fitFrameToScreen then reckons with a
// frame of no thickness.
void FXTopWindow::addFrameSize(FXRect& rect) {
    if (host_) host_->addFrameSize(rect);
}

// The frame changes its state and tells itself, which lets the owned
// windows follow.
void FXTopWindow::minimize() {
    if (created() && host_) host_->minimize(true);
}

void FXTopWindow::restore() {
    if (created() && host_) host_->restore(true);
}

bool FXTopWindow::isMinimized() const { return created() && host_ && host_->isMinimized(); }
bool FXTopWindow::isMaximized() const { return created() && host_ && host_->isTopMaximized(); }

void FXTopWindow::applyDecorations() {
    if (host_) host_->updateButtons();
}

// The decoration bits are kept twice, in this window's options and in the frame's, and are
// replaced in both; bits outside DECOR_ALL survive in each.
void FXTopWindow::setDecorations(uint32_t decorations) {
    options_ = (options_ & ~DECOR_ALL) | (decorations & DECOR_ALL);
    if (host_) host_->setOptions((host_->getOptions() & ~DECOR_ALL) | (decorations & DECOR_ALL));
}

uint32_t FXTopWindow::getDecorations() const { return options_ & DECOR_ALL; }

// An empty title is stored but not passed to the frame, here as in create.
void FXTopWindow::setTitle(const FXWString& title) {
    if (title == title_) return;
    title_ = title;
    if (created() && host_ && !title_.isEmpty()) host_->setTitle(title_);
}

void FXTopWindow::setIcon(FXIcon* icon) {
    if (icon == icon_) return;
    icon_ = icon;
    if (!created() || !host_ || !icon_) return;
    icon_->create();
    host_->setWindowIcon(icon_);
}

void FXTopWindow::setMiniIcon(FXIcon* icon) {
    if (icon == mini_icon_) return;
    mini_icon_ = icon;
    if (!created() || !host_) return;
    if (icon_) {
        icon_->create();
        host_->setWindowIcon(icon_);
    }
    if (mini_icon_) {
        mini_icon_->create();
        host_->setWindowIcon(mini_icon_);
    }
}

namespace {

// The field is a reference to one of the window's own members. An equal value returns early and
// costs neither a layout nor a repaint.
void top_set_layout_value(FXWindow* window, int32_t& field, int32_t value) {
    if (field == value) return;
    field = value;
    window->recalc();
    window->invalidateWhole();
}

}  // namespace

void FXTopWindow::setPadTop(int32_t pad) { top_set_layout_value(this, pad_top_, pad); }
void FXTopWindow::setPadBottom(int32_t pad) { top_set_layout_value(this, pad_bottom_, pad); }
void FXTopWindow::setPadLeft(int32_t pad) { top_set_layout_value(this, pad_left_, pad); }
void FXTopWindow::setPadRight(int32_t pad) { top_set_layout_value(this, pad_right_, pad); }
void FXTopWindow::setHSpacing(int32_t spacing) { top_set_layout_value(this, hspacing_, spacing); }
void FXTopWindow::setVSpacing(int32_t spacing) { top_set_layout_value(this, vspacing_, spacing); }

// Bits of hints outside TOP_PACK_MASK are ignored, so a caller cannot disturb other options
// through this method.
void FXTopWindow::setPackingHints(uint32_t hints) {
    const uint32_t options = (options_ & ~TOP_PACK_MASK) | (hints & TOP_PACK_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}

uint32_t FXTopWindow::getPackingHints() const { return options_ & TOP_PACK_MASK; }

// The order of the writes is the format: load reads the same values in the same sequence, so both
// must change together. The frame and the pending placement are not written.
void FXTopWindow::save(FXStream& store) const {
    FXWindow::save(store);
    store.saveWString(title_);
    store.saveObject(icon_);
    store.saveObject(mini_icon_);
    store.save(pad_top_).save(pad_bottom_).save(pad_left_).save(pad_right_);
    store.save(hspacing_).save(vspacing_);
}

// Fills the fields only; a frame that already exists is not told of the new title or icons.
void FXTopWindow::load(FXStream& store) {
    FXWindow::load(store);
    store.loadWString(title_);
    store.loadObject(icon_);
    store.loadObject(mini_icon_);
    store.load(pad_top_).load(pad_bottom_).load(pad_left_).load(pad_right_);
    store.load(hspacing_).load(vspacing_);
}

// A non-zero answer from the target means it has dealt with the close itself. Otherwise the window
// is hidden rather than destroyed, and can be shown again.
long FXTopWindow::onClose(FXObject*, FXSelector, void*) {
    if (!target_ || !target_->dispatchMessage(this, fxsel(SEL_CLOSE, message_), nullptr)) hide();
    return 1;
}

long FXTopWindow::onCmdSetStringValue(FXObject*, FXSelector, void* data) {
    if (!data) fxfatal("%s::onCmdSetStringValue: NULL pointer.\n", getClassName());
    setTitle(*static_cast<const FXWString*>(data));
    return 1;
}

long FXTopWindow::onCmdMinimize(FXObject*, FXSelector, void*) {
    minimize();
    return 1;
}

long FXTopWindow::onCmdRestore(FXObject*, FXSelector, void*) {
    restore();
    return 1;
}

// The focus child is offered the command first, except when the window sent it to itself, as
// onHotKeyPress does; that goes straight to the frame's menu. Without a frame the answer is 0, not
// handled.
long FXTopWindow::onCmdWindowMenu(FXObject* sender, FXSelector selector, void* data) {
    if (sender != this && FXComposite::onCmdToFocus(sender, selector, data)) return 1;
    return host_ ? host_->dispatchMessage(this, fxsel(SEL_COMMAND, ID_CONTEXTMENU), nullptr) : 0;
}

// F1 asks the deepest focused window for context help first, then the
// shell for its help topic; every other hot key opens the window menu.
long FXTopWindow::onHotKeyPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // A message without an event counts as a key other than F1 and so opens the window menu.
    if (!event || event->code != FX_KEYSYM_F1)
        return dispatchMessage(this, fxsel(SEL_COMMAND, ID_CONTEXTMENU), nullptr);
    if (focus_) {
        FXWindow* deepest = focus_;
        while (deepest->getFocus()) deepest = deepest->getFocus();
        if (deepest->dispatchMessage(this, fxsel(SEL_COMMAND, ID_HELP), nullptr)) return 1;
    }
    return dispatchMessage(this, fxsel(SEL_COMMAND, ID_HELP_KEY), nullptr);
}

// The press has done the work; the release is only reported as handled.
long FXTopWindow::onHotKeyRelease(FXObject*, FXSelector, void*) { return 1; }
