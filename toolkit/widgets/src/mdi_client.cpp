// The MDI client's list of children and its active child, the window menu's
// entries and commands, closing documents, and the messages it passes on.
#include "widgets/mdi_client.h"

#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/mdi_child.h"

namespace {

// The range rows need their ids to be consecutive, and the window entries also need
// ID_MDI_WINDOW_1 to come first, because their handlers subtract it to get a position in the list.
// The maximise to close range has only update rows here; its commands are not handled by this
// table.
const FXMapEntry kMDIClientMap[] = {
    fxMapRow(SEL_CHANGED, 0, &FXMDIClient::onChanged),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_TILEHORIZONTAL, &FXMDIClient::onCmdTileHorizontal),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_TILEHORIZONTAL, &FXMDIClient::onUpdAnyChild),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_TILEVERTICAL, &FXMDIClient::onCmdTileVertical),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_TILEVERTICAL, &FXMDIClient::onUpdAnyChild),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_CASCADE, &FXMDIClient::onCmdCascade),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_CASCADE, &FXMDIClient::onUpdAnyChild),
    fxMapRange(SEL_UPDATE, FXWindow::ID_MDI_MAXIMIZE, FXWindow::ID_MDI_CLOSE, &FXMDIClient::onUpdActiveChild),
    fxMapRange(SEL_UPDATE, FXWindow::ID_MDI_MENUWINDOW, FXWindow::ID_MDI_MENUCLOSE,
               &FXMDIClient::onUpdActiveChildShown),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_NEXT, &FXMDIClient::onCmdActivateNext),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_NEXT, &FXMDIClient::onUpdActivateNext),
    fxMapRow(SEL_COMMAND, FXWindow::ID_MDI_PREV, &FXMDIClient::onCmdActivatePrev),
    fxMapRow(SEL_UPDATE, FXWindow::ID_MDI_PREV, &FXMDIClient::onUpdActivatePrev),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CLOSE_DOCUMENT, &FXMDIClient::onCmdClose),
    fxMapRow(SEL_UPDATE, FXWindow::ID_CLOSE_DOCUMENT, &FXMDIClient::onUpdClose),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CLOSE_ALL_DOCUMENTS, &FXMDIClient::onCmdCloseAll),
    fxMapRow(SEL_UPDATE, FXWindow::ID_CLOSE_ALL_DOCUMENTS, &FXMDIClient::onUpdAnyChild),
    fxMapRow(SEL_UPDATE, FXMDIClient::ID_MDI_WINDOW_SEPARATOR, &FXMDIClient::onUpdWindowSeparator),
    fxMapRange(SEL_COMMAND, FXMDIClient::ID_MDI_WINDOW_1, FXMDIClient::ID_MDI_WINDOW_10,
               &FXMDIClient::onCmdWindowSelect),
    fxMapRange(SEL_UPDATE, FXMDIClient::ID_MDI_WINDOW_1, FXMDIClient::ID_MDI_WINDOW_10,
               &FXMDIClient::onUpdWindowSelect),
};

// Sends a command to a control, or to a child when closing. The control must not be null, and the
// sender is the object the message appears to come from.
void mdi_client_tell(FXObject* control, FXObject* sender, uint32_t id, void* data = nullptr) {
    control->dispatchMessage(sender, fxsel(SEL_COMMAND, id), data);
}

}  // namespace

FX_CLASS_RECORD(FXMDIClient, FXScrollArea, kMDIClientMap, std::size(kMDIClientMap))

FXMDIClient::FXMDIClient() = default;

FXMDIClient::FXMDIClient(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height)
    : FXScrollArea(parent, options, x, y, width, height) {
    if (FXApp* app = getApp()) back_color_ = app->getShadowColor();
}

// The children go first, while the list they leave is still whole.
FXMDIClient::~FXMDIClient() {
    while (mdifirst_) delete mdifirst_;
    active_ = nullptr;
}

// Appends the child, and the list's order then decides tiling, the numbers in the window menu, and
// what next and previous mean. The child must not be in a list already, since both its links are
// overwritten. Linking does not make it active.
void FXMDIClient::linkChild(FXMDIChild* child) {
    child->mdiprev_ = mdilast_;
    child->mdinext_ = nullptr;
    if (mdilast_)
        mdilast_->mdinext_ = child;
    else
        mdifirst_ = child;
    mdilast_ = child;
}

// Closes the gap by mending either a neighbour's link or the end of the list. Call it only for a
// child of this list: one with both links null is taken for the only child, and both ends become
// null.
void FXMDIClient::unlinkChild(FXMDIChild* child) {
    if (child->mdiprev_)
        child->mdiprev_->mdinext_ = child->mdinext_;
    else
        mdifirst_ = child->mdinext_;
    if (child->mdinext_)
        child->mdinext_->mdiprev_ = child->mdiprev_;
    else
        mdilast_ = child->mdiprev_;
    child->mdinext_ = child->mdiprev_ = nullptr;
    // No other child is chosen and no deselect message is sent; the client is simply left without
    // an active child.
    if (active_ == child) active_ = nullptr;
    recalc();
}

long FXMDIClient::onDefault(FXObject* sender, FXSelector selector, void* data) {
    return active_ ? active_->dispatchMessage(sender, selector, data) : 0;
}

// load() reads the same fields in the same order, so a change to one must be made in both.
void FXMDIClient::save(FXStream& store) const {
    FXWindow::save(store);
    store.saveObject(mdifirst_);
    store.saveObject(mdilast_);
    store.saveObject(active_);
    store.save(cascadex_).save(cascadey_).save(xmin_).save(xmax_).save(ymin_).save(ymax_);
}

void FXMDIClient::load(FXStream& store) {
    FXWindow::load(store);
    store.loadObject(mdifirst_);
    store.loadObject(mdilast_);
    store.loadObject(active_);
    store.load(cascadex_).load(cascadey_).load(xmin_).load(xmax_).load(ymin_).load(ymax_);
}

// Hands the active state from one child to another, and the maximised state with it: if A is
// maximised, switching to B restores A and maximises B. A null child leaves none active. Returns
// false, with no messages sent, when nothing changes.
bool FXMDIClient::setActiveChild(FXMDIChild* child, bool notify) {
    if (child == active_) return false;
    FXMDIChild* old = active_;
    bool was_maximized = false;
    if (old) {
        was_maximized = (old->getOptions() & MDI_MAXIMIZED) != 0;
        old->dispatchMessage(this, fxsel(SEL_DESELECTED, 0), child);
        if (was_maximized) old->restore(notify);
    }
    if (child) {
        child->dispatchMessage(this, fxsel(SEL_SELECTED, 0), old);
        if (was_maximized) child->maximize(notify);
    }
    // Assigned after the messages, so code that runs in answer to them still finds the old child
    // in active_.
    active_ = child;
    recalc();
    return true;
}

// The data is the child to make active, or null. The target is told even when that child was
// active already, because the result of setActiveChild() is not used.
long FXMDIClient::onChanged(FXObject*, FXSelector, void* data) {
    auto* child = static_cast<FXMDIChild*>(data);
    setActiveChild(child, true);
    if (target_) target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), child);
    return 1;
}

long FXMDIClient::forallWindows(FXObject* sender, FXSelector selector, void* data) {
    long handled = 0;
    for (FXMDIChild* child = mdifirst_; child;) {
        // The next child is read before the message goes out, since handling it may delete this
        // one.
        FXMDIChild* next = child->getMDINext();
        if (child->dispatchMessage(sender, selector, data)) handled = 1;
        child = next;
    }
    return handled;
}

// Reaches only the children whose target is the document. A null document is turned away first, or
// it would match every child that has no target.
long FXMDIClient::forallDocWindows(FXObject* document, FXObject* sender, FXSelector selector, void* data) {
    if (!document) return 0;
    long handled = 0;
    for (FXMDIChild* child = mdifirst_; child;) {
        FXMDIChild* next = child->getMDINext();
        if (child->getTarget() == document && child->dispatchMessage(sender, selector, data)) handled = 1;
        child = next;
    }
    return handled;
}

long FXMDIClient::onUpdAnyChild(FXObject* sender, FXSelector, void*) {
    mdi_client_tell(sender, this, mdifirst_ ? ID_ENABLE : ID_DISABLE);
    return 1;
}

// The active child answers for itself and sets the control's state; the client steps in only when
// there is none, and disables the control.
long FXMDIClient::onUpdActiveChild(FXObject* sender, FXSelector selector, void* data) {
    if (active_) return active_->dispatchMessage(sender, selector, data);
    mdi_client_tell(sender, this, ID_DISABLE);
    return 1;
}

// Works like onUpdActiveChild(), but without an active child the control disappears instead of
// turning grey.
long FXMDIClient::onUpdActiveChildShown(FXObject* sender, FXSelector selector, void* data) {
    if (active_) return active_->dispatchMessage(sender, selector, data);
    mdi_client_tell(sender, this, ID_HIDE);
    return 1;
}

// Searches forward from the active child, skipping those that are hidden or may not take input,
// and does not wrap round at the end. The change goes through SEL_CHANGED so that the client's
// target hears of it as well.
long FXMDIClient::onCmdActivateNext(FXObject*, FXSelector, void*) {
    FXApp* app = getApp();
    for (FXMDIChild* child = active_ ? active_->getMDINext() : nullptr; child; child = child->getMDINext())
        if (child->shown() && (!app || app->allowsInput(child))) {
            dispatchMessage(this, fxsel(SEL_CHANGED, 0), child);
            break;
        }
    return 1;
}

long FXMDIClient::onCmdActivatePrev(FXObject*, FXSelector, void*) {
    FXApp* app = getApp();
    for (FXMDIChild* child = active_ ? active_->getMDIPrev() : nullptr; child; child = child->getMDIPrev())
        if (child->shown() && (!app || app->allowsInput(child))) {
            dispatchMessage(this, fxsel(SEL_CHANGED, 0), child);
            break;
        }
    return 1;
}

long FXMDIClient::onUpdActivateNext(FXObject* sender, FXSelector, void*) {
    mdi_client_tell(sender, this, active_ && active_->getMDINext() ? ID_ENABLE : ID_DISABLE);
    return 1;
}

long FXMDIClient::onUpdActivatePrev(FXObject* sender, FXSelector, void*) {
    mdi_client_tell(sender, this, active_ && active_->getMDIPrev() ? ID_ENABLE : ID_DISABLE);
    return 1;
}

long FXMDIClient::onCmdWindowSelect(FXObject*, FXSelector selector, void*) {
    FXMDIChild* child = mdifirst_;
    // Counts along the list from zero: the third entry gives n = 2 and takes two steps. A number
    // past the end yields null, but onUpdWindowSelect() hides such entries.
    for (uint32_t n = fxselid(selector) - ID_MDI_WINDOW_1; n > 0 && child; --n) child = child->getMDINext();
    setActiveChild(child, true);
    return 1;
}

// Keeps one numbered entry in step with the list: its label, its visibility and the check mark on
// the active child.
long FXMDIClient::onUpdWindowSelect(FXObject* sender, FXSelector selector, void*) {
    const uint32_t n = fxselid(selector) - ID_MDI_WINDOW_1;
    FXMDIChild* child = mdifirst_;
    for (uint32_t i = 0; i < n && child; ++i) child = child->getMDINext();
    if (!child) {
        mdi_client_tell(sender, this, ID_HIDE);
        return 1;
    }
    FXWString label;
    // The ampersand marks the shortcut key. Position 0 gives "&1" and position 8 gives "&9";
    // position 9 is the tenth entry and gives "1&0", so its key is 0.
    if (n + 1 < 10) {
        label.append(u'&').append(static_cast<UChar>(u'0' + n + 1));
    } else {
        label.append(icu::UnicodeString(u"1&0"));
    }
    label.append(u' ').append(child->getTitle());
    // The control gets a pointer to a local string, which is valid only during this call.
    mdi_client_tell(sender, this, ID_SETSTRINGVALUE, &label);
    mdi_client_tell(sender, this, ID_SHOW);
    mdi_client_tell(sender, this, child == active_ ? ID_CHECK : ID_UNCHECK);
    return 1;
}

long FXMDIClient::onUpdWindowSeparator(FXObject* sender, FXSelector, void*) {
    mdi_client_tell(sender, this, mdifirst_ ? ID_SHOW : ID_HIDE);
    return 1;
}

// Asks the active child first, and an answer of zero cancels the close. If the child has a
// document as its target, every child showing that document is deleted, not just the active one.
long FXMDIClient::onCmdClose(FXObject* sender, FXSelector, void* data) {
    if (!active_ || !active_->dispatchMessage(this, fxsel(SEL_CLOSEDOCUMENT, 0), nullptr)) return 0;
    FXObject* document = active_->getTarget();
    if (!document) {
        mdi_client_tell(active_, sender, ID_DELETE, data);
        return 1;
    }
    for (FXMDIChild* child = mdifirst_; child;) {
        FXMDIChild* next = child->getMDINext();
        if (child->getTarget() == document) mdi_client_tell(child, sender, ID_DELETE, data);
        child = next;
    }
    return 1;
}

long FXMDIClient::onUpdClose(FXObject* sender, FXSelector, void*) {
    mdi_client_tell(sender, this, active_ ? ID_ENABLE : ID_DISABLE);
    return 1;
}

// Works in two passes so that one refusal leaves all children open. With A and B on one document
// and C on another, only A and C are asked; if C refuses, nothing has been deleted yet.
long FXMDIClient::onCmdCloseAll(FXObject* sender, FXSelector, void* data) {
    for (FXMDIChild* child = mdifirst_; child; child = child->getMDINext()) {
        FXObject* document = child->getTarget();
        // A document is asked only through its first child in the list, while each child without a
        // document is asked for itself.
        bool asked = false;
        if (document)
            for (FXMDIChild* earlier = mdifirst_; earlier != child; earlier = earlier->getMDINext())
                if (earlier->getTarget() == document) asked = true;
        if (!asked && !child->dispatchMessage(this, fxsel(SEL_CLOSEDOCUMENT, 0), nullptr)) return 0;
    }
    for (FXMDIChild* child = mdifirst_; child;) {
        FXMDIChild* next = child->getMDINext();
        mdi_client_tell(child, sender, ID_DELETE, data);
        child = next;
    }
    return 1;
}
