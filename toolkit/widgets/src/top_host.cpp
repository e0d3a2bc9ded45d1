// The frame of a top-level window and its content window: the frame passes
// focus, closing, minimising and restoring to the top window, and is raised
// only above windows its top window does not own.
#include "widgets/top_host.h"

#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "toolkit/popup.h"
#include "widgets/root_desktop.h"
#include "widgets/top_window.h"

namespace {

// Maximising is the one message sent straight to the base class handler; the others go through
// this class.
const FXMapEntry kTopMDIChildMap[] = {
    fxMapRow(SEL_CLOSE, 0, &FXTopMDIChild::onClose),
    fxMapRow(SEL_CLOSEDOCUMENT, 0, &FXTopMDIChild::onCloseQuery),
    fxMapRow(SEL_RESTORE, 0, &FXTopMDIChild::onRestored),
    fxMapRow(SEL_MAXIMIZE, 0, &FXMDIChild::onMaximized),
    fxMapRow(SEL_MINIMIZE, 0, &FXTopMDIChild::onMinimized),
    fxMapRow(SEL_SELECTED, 0, &FXTopMDIChild::onSelected),
    fxMapRow(SEL_DESELECTED, 0, &FXTopMDIChild::onDeselected),
};

const FXMapEntry kDummyContentMap[] = {
    fxMapRow(SEL_FOCUSIN, 0, &FXDummyContentWindow::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXDummyContentWindow::onFocusOut),
};

// Every other option bit of the top window is dropped before it reaches the frame.
constexpr uint32_t kHostKeptOptions = DECOR_ALL | MDI_ALT_TITLE_FONT;

// The action travels as a number inside the data pointer, so the receiver must convert it back and
// never follow it. A missing top window makes the call do nothing.
void host_tell_owned(FXTopWindow* top, FXObject* sender, FXShell::OwnedAction action) {
    if (top)
        top->dispatchMessage(sender, fxsel(SEL_COMMAND, FXWindow::ID_SHELLACTION),
                             reinterpret_cast<void*>(static_cast<intptr_t>(action)));
}

}  // namespace

FX_CLASS_RECORD(FXTopMDIChild, FXMDIChild, kTopMDIChildMap, std::size(kTopMDIChildMap))
FX_CLASS_RECORD(FXDummyContentWindow, FXWindow, kDummyContentMap, std::size(kDummyContentMap))

FXTopMDIChild::FXTopMDIChild(FXRootMDIClient* client, FXTopWindow* top, const FXWString& title, FXIcon* icon,
                             FXPopup* menu, uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height)
    : FXMDIChild(client, title, icon, menu, (options & kHostKeptOptions) | MDI_TOP_HOST, x, y, width, height) {
    owner_ = top;
    // The frame starts hidden, whatever the base constructor set, and has to be shown explicitly.
    flags_ &= ~FLAG_SHOWN;
}

FXTopMDIChild::~FXTopMDIChild() {
    // The link is cleared only if it still points here, so destroying an old frame does not cut
    // the top window off from a newer one.
    if (FXTopWindow* top = getTopWindow(); top && top->host_ == this) top->forgetHost();
}

// Gives null for a missing owner and for one that is not a top window, which is why the callers
// test the result.
FXTopWindow* FXTopMDIChild::getTopWindow() const { return dynamic_cast<FXTopWindow*>(owner_); }

// Created under the desktop whether or not the top window exists yet.
void FXTopMDIChild::create() {
    // While the base class creates the window, getTopWindow() returns null; the owner is put back
    // straight afterwards.
    FXWindow* owner = owner_;
    owner_ = nullptr;
    FXMDIChild::create();
    owner_ = owner;
    if (surface()) GrSetWindowShadow(surface(), true);
    if (FXIcon* icon = app_ ? app_->getWindowIcon() : nullptr) {
        icon->create();
        setWindowIcon(icon);
    }
}

// The frame keeps no focus of its own: this and killFocus() hand the request on without calling
// the base class.
void FXTopMDIChild::setFocus() {
    if (FXTopWindow* top = getTopWindow()) top->setFocus();
}

void FXTopMDIChild::killFocus() {
    if (FXTopWindow* top = getTopWindow()) top->killFocus();
}

// Windows the top window owns may stay above its frame; anything else
// above it makes it come up, with the owned windows above it again.
void FXTopMDIChild::raise() {
    GrWindow* mine = surface();
    FXTopWindow* top = getTopWindow();
    if (!mine) return;
    bool only_owned = true;
    // Walks up from this frame and stops at the first window the top window does not own. With
    // nothing above, the flag stays true and no raise happens. An owned dialog above is accepted,
    // but an unrelated frame anywhere higher still forces the raise.
    for (GrWindow* above = mine->previous; above && only_owned; above = above->previous) {
        // A window that is not the frame of a top window ends with a null owner and so counts as
        // foreign.
        auto* host = dynamic_cast<FXTopMDIChild*>(static_cast<FXWindow*>(above->user_data));
        FXTopWindow* other = host ? host->getTopWindow() : nullptr;
        FXWindow* owner = other ? other->getOwner() : nullptr;
        // The owner may be the top window itself or a widget inside it, which the shell comparison
        // covers.
        only_owned = top && owner && (owner == top || owner->getShell() == top);
    }
    if (only_owned) return;
    FXWindow::raise();
    // Has to follow the frame's own raise, or the owned windows would end up beneath it.
    host_tell_owned(top, this, FXShell::OWNED_RAISE);
}

// Converts the top window's minimum into a frame size, so the limit applies to the content;
// without a top window the content counts as 0.
int32_t FXTopMDIChild::getMinWidth() {
    FXTopWindow* top = getTopWindow();
    return getOuterWidth(top ? top->getMinWidth() : 0);
}

int32_t FXTopMDIChild::getMinHeight() {
    FXTopWindow* top = getTopWindow();
    return getOuterHeight(top ? top->getMinHeight() : 0);
}

// Records the position and size only; the frame is not moved here.
void FXTopMDIChild::setNormalRect(const FXRect& rect) {
    normal_pos_[0] = rect.x;
    normal_pos_[1] = rect.y;
    normal_pos_[2] = rect.w;
    normal_pos_[3] = rect.h;
}

// The top window decides what closing means. The result is 0 whatever it does, and the frame
// deletes nothing itself.
long FXTopMDIChild::onClose(FXObject*, FXSelector, void*) {
    if (FXTopWindow* top = getTopWindow()) top->dispatchMessage(top, fxsel(SEL_CLOSE, 0), nullptr);
    return 0;
}

// The desktop's close commands never delete a top window's frame.
long FXTopMDIChild::onCloseQuery(FXObject*, FXSelector, void*) { return 0; }

// Owned windows come back with the frame, as onMinimized() hides them with it.
long FXTopMDIChild::onRestored(FXObject*, FXSelector, void*) {
    host_tell_owned(getTopWindow(), this, FXShell::OWNED_SHOW);
    return 0;
}

long FXTopMDIChild::onMinimized(FXObject*, FXSelector, void*) {
    host_tell_owned(getTopWindow(), this, FXShell::OWNED_HIDE);
    return 0;
}

long FXTopMDIChild::onSelected(FXObject* sender, FXSelector selector, void* data) {
    return FXMDIChild::onSelected(sender, selector, data);
}

// While a popup of the top window is up, the frame stays active when the
// popup is what becomes active.
long FXTopMDIChild::onDeselected(FXObject* sender, FXSelector selector, void* data) {
    FXTopWindow* top = getTopWindow();
    auto* next = static_cast<FXWindow*>(data);
    // Each condition is needed: a popup belonging to another top window, or no next window at all,
    // falls through to the normal deactivation.
    if (top && (top->getFlags() & FLAG_TOP_POPUP_OPEN) && next && (next->getFlags() & FLAG_POPUP) &&
        next->getOwner() && next->getOwner()->getShell() == top)
        return 0;
    return FXMDIChild::onDeselected(sender, selector, data);
}

FXDummyContentWindow::FXDummyContentWindow(FXTopMDIChild* host, FXTopWindow* top)
    : FXWindow(host, 0, 0, 0, 0, 0), top_window_(top) {
    flags_ |= FLAG_ENABLED | FLAG_DEFAULT;
}

FXDummyContentWindow::~FXDummyContentWindow() = default;

// Only forgets the handle and clears the created flag; the base class is not called, so nothing is
// released here.
void FXDummyContentWindow::destroy() {
    resource_ = nullptr;
    flags_ &= ~FLAG_CREATED;
}

long FXDummyContentWindow::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXWindow::onFocusIn(sender, selector, data);
    // The focus test stops the message from being sent to a top window that already has focus.
    // onFocusOut() reverses the order: the top window is told first, then the base class runs.
    if (top_window_ && !top_window_->hasFocus())
        top_window_->dispatchMessage(top_window_, fxsel(SEL_FOCUSIN, 0), nullptr);
    return 0;
}

long FXDummyContentWindow::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    if (top_window_ && top_window_->hasFocus())
        top_window_->dispatchMessage(top_window_, fxsel(SEL_FOCUSOUT, 0), nullptr);
    FXWindow::onFocusOut(sender, selector, data);
    return 0;
}
