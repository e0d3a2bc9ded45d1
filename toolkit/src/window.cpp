// The window tree: construction, the links between windows, save and load.
#include "toolkit/window.h"

#include <unordered_map>
#include <unordered_set>

#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/composite.h"
#include "toolkit/cursor.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/visual.h"

namespace {

// The two constructors that make shells start from these bits. The one that takes a parent does
// not assign flags_ at all.
constexpr uint32_t kChildFlags = FLAG_ENABLED | FLAG_UPDATE | FLAG_DIRTY | FLAG_RECALC;

// Pairs a message type and an id with the method that handles it. Related types share a handler:
// the three button presses go to onBtnPress, the three releases to onBtnRelease, and the drag and
// drop events to onForward.
const FXMapEntry FXWindowMap[] = {
    fxMapRow(SEL_UPDATE, FXWindow::ID_NONE, &FXWindow::onUpdate),
    fxMapRow(SEL_UPDATE, FXWindow::ID_TOGGLESHOWN, &FXWindow::onUpdToggleShown),
    fxMapRow(SEL_UPDATE, FXWindow::ID_DELETE, &FXWindow::onUpdDelete),
    fxMapRow(SEL_COMMAND, FXWindow::ID_HIDE, &FXWindow::onCmdHide),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SHOW, &FXWindow::onCmdShow),
    fxMapRow(SEL_COMMAND, FXWindow::ID_TOGGLESHOWN, &FXWindow::onCmdToggleShown),
    fxMapRow(SEL_COMMAND, FXWindow::ID_LOWER, &FXWindow::onCmdLower),
    fxMapRow(SEL_COMMAND, FXWindow::ID_RAISE, &FXWindow::onCmdRaise),
    fxMapRow(SEL_COMMAND, FXWindow::ID_DELETE, &FXWindow::onCmdDelete),
    fxMapRow(SEL_COMMAND, FXWindow::ID_DISABLE, &FXWindow::onCmdDisable),
    fxMapRow(SEL_COMMAND, FXWindow::ID_ENABLE, &FXWindow::onCmdEnable),
    fxMapRow(SEL_COMMAND, FXWindow::ID_UPDATE, &FXWindow::onCmdUpdate),
    fxMapRow(SEL_COMMAND, FXWindow::ID_QUERY_HELPTOPIC, &FXWindow::onQueryHelpTopic),
    fxMapRow(SEL_COMMAND, FXWindow::ID_QUERY_HELPVALUE, &FXWindow::onQueryHelpValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_CONTEXTMENU, &FXWindow::onCmdContextMenu),
    fxMapRow(SEL_COMMAND, FXWindow::ID_HELP, &FXWindow::onCmdHelp),
    fxMapRow(SEL_COMMAND, FXWindow::ID_HOLDUPDATE, &FXWindow::onCmdSuspendUpdate),
    fxMapRow(SEL_CHANGED, FXWindow::ID_CHANGES, &FXWindow::onChanges),
    fxMapRow(SEL_MOTION, 0, &FXWindow::onMotion),
    fxMapRow(SEL_ENTER, 0, &FXWindow::onEnter),
    fxMapRow(SEL_LEAVE, 0, &FXWindow::onLeave),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &FXWindow::onBtnPress),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &FXWindow::onBtnPress),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &FXWindow::onBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &FXWindow::onBtnRelease),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &FXWindow::onBtnRelease),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &FXWindow::onBtnRelease),
    fxMapRow(SEL_KEYPRESS, 0, &FXWindow::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXWindow::onKeyRelease),
    fxMapRow(SEL_MOUSEWHEEL, 0, &FXWindow::onMouseWheel),
    fxMapRow(SEL_BEGINDRAG, 0, &FXWindow::onForward),
    fxMapRow(SEL_ENDDRAG, 0, &FXWindow::onForward),
    fxMapRow(SEL_DRAGGED, 0, &FXWindow::onForward),
    fxMapRow(SEL_MAPPED, 0, &FXWindow::onForward),
    fxMapRow(SEL_CONFIGURE, 0, &FXWindow::onForward),
    fxMapRow(SEL_UNMAPPED, 0, &FXWindow::onUnmap),
    fxMapRow(SEL_DESTROYED, 0, &FXWindow::onDestroy),
    fxMapRow(SEL_UNGRABBED, 0, &FXWindow::onForwardTrue),
    fxMapRow(SEL_FOCUSIN, 0, &FXWindow::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &FXWindow::onFocusOut),
    fxMapRow(SEL_FOCUS_SELF, 0, &FXWindow::onFocusSelf),
    fxMapRow(SEL_SELECTION_LOST, 0, &FXWindow::onForwardTrue),
    fxMapRow(SEL_SELECTION_GAINED, 0, &FXWindow::onForwardTrue),
    fxMapRow(SEL_CLIPBOARD_LOST, 0, &FXWindow::onForwardTrue),
    fxMapRow(SEL_CLIPBOARD_GAINED, 0, &FXWindow::onForwardTrue),
    fxMapRow(SEL_SELECTION_REQUEST, 0, &FXWindow::onForward),
    fxMapRow(SEL_CLIPBOARD_REQUEST, 0, &FXWindow::onForward),
    fxMapRow(SEL_DND_ENTER, 0, &FXWindow::onForward),
    fxMapRow(SEL_DND_LEAVE, 0, &FXWindow::onForward),
    fxMapRow(SEL_DND_DROP, 0, &FXWindow::onForward),
    fxMapRow(SEL_DND_MOTION, 0, &FXWindow::onForward),
    fxMapRow(SEL_DND_REQUEST, 0, &FXWindow::onForward),
    fxMapRow(SEL_RELAYOUT, 0, &FXWindow::onBroadcastRelayout),
    fxMapRow(SEL_KEYBOARDLAYOUT, 0, &FXWindow::onKeyboardLayout),
};
// Stops the build when a row is added or lost by accident; change the number together with the
// table.
static_assert(std::size(FXWindowMap) == 54);

}  // namespace

FX_CLASS_RECORD(FXWindow, FXDrawable, FXWindowMap, std::size(FXWindowMap))

FXWindow::FXWindow() = default;

// Builds a window without parent or owner, so it joins no child list. It is a shell, starts out
// shown at 1 by 1, and takes the fixed key 1. The app must not be null, since the cursor comes
// from it.
FXWindow::FXWindow(FXApp* app, FXVisual* visual) : FXDrawable(app, visual, 1, 1) {
    key_ = 1;
    flags_ = kChildFlags | FLAG_SHELL | FLAG_SHOWN;
    options_ = 0x33C;
    default_cursor_ = drag_cursor_ = app->getDefaultCursor(0);
}

FXWindow::FXWindow(FXApp* app, FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t width,
                   int32_t height)
    : FXDrawable(app, app->getDefaultVisual(), width, height) {
    // Parent and owner differ for this kind of window: it sits in the root window's child list,
    // while owner_ may name another window or none. getRoot climbs the first link and getShell the
    // second.
    parent_ = app->getRootWindow();
    owner_ = owner;
    x_ = x;
    y_ = y;
    options_ = options;
    flags_ = kChildFlags | FLAG_SHELL;
    default_cursor_ = drag_cursor_ = app->getDefaultCursor(0);
    back_color_ = app->getBaseColor();
    // Without a root window there is no list to join, and the window stays unlinked.
    if (parent_) linkAsLastChild();
}

FXWindow::FXWindow(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height)
    : FXDrawable(parent->getApp(), parent->getVisual(), width, height) {
    // Parent and owner are the same window here. The parent must not be null, because the app and
    // visual are read from it before this body runs.
    parent_ = parent;
    owner_ = parent;
    x_ = x;
    y_ = y;
    options_ = options;
    default_cursor_ = drag_cursor_ = app_->getDefaultCursor(0);
    back_color_ = app_->getBaseColor();
    linkAsLastChild();
}

FXWindow::~FXWindow() {
    // A graphics-layer window left behind would route events to freed memory.
    if (GrWindow* window = surface()) {
        // Both links between the two objects are cut before the delete, so nothing that runs
        // during it can find this half-destroyed window through them.
        window->user_data = nullptr;
        resource_ = nullptr;
        delete window;
    }
    // Composites delete their children first; any left keep no link to
    // freed memory.
    for (FXWindow* child = first_; child;) {
        // The next child is read first because the following line clears the link.
        FXWindow* next = child->next_;
        child->parent_ = child->prev_ = child->next_ = nullptr;
        // A child owned by some other window keeps that owner.
        if (child->owner_ == this) child->owner_ = nullptr;
        child = next;
    }
    // unlink needs parent_, which is why parent_ is cleared only at the end. The parent's recalc
    // waits until this window has left the list.
    unlink();
    if (parent_ && parent_->focus_ == this) parent_->focus_ = nullptr;
    if (app_) app_->windowDestroyed(this);
    if (parent_) parent_->recalc();
    dropBuffer();
    parent_ = owner_ = first_ = last_ = next_ = prev_ = focus_ = nullptr;
    target_ = nullptr;
}

void FXWindow::linkAsLastChild() {
    // Appending continues from the key of the last child: the first child gets 1, and after a last
    // child with key 4 the new one gets 5. Moving a window later does not change its key.
    key_ = parent_->last_ ? parent_->last_->key_ + 1 : 1;
    prev_ = parent_->last_;
    next_ = nullptr;
    if (prev_)
        prev_->next_ = this;
    else
        parent_->first_ = this;
    parent_->last_ = this;
}

void FXWindow::unlink() {
    // A window without a parent is on no list. parent_ itself is kept, so linkBefore and linkAfter
    // can put the window back under the same parent.
    if (!parent_) return;
    // A window with no previous sibling changes first_ only if it really is the first child. One
    // that was never linked therefore leaves the parent's list as it was, and the test on last_
    // does the same at the other end.
    if (prev_)
        prev_->next_ = next_;
    else if (parent_->first_ == this)
        parent_->first_ = next_;
    if (next_)
        next_->prev_ = prev_;
    else if (parent_->last_ == this)
        parent_->last_ = prev_;
    prev_ = next_ = nullptr;
}

FXWindow* FXWindow::getShell() const {
    // The climb starts at the window itself, so a shell returns itself. It follows owners, not
    // parents, and gives null if the chain ends without a shell.
    for (const FXWindow* window = this; window; window = window->owner_)
        if (window->isShell()) return const_cast<FXWindow*>(window);
    return nullptr;
}

FXWindow* FXWindow::getRoot() const {
    // A window without a parent is its own root, so the result is never null.
    const FXWindow* window = this;
    while (window->parent_) window = window->parent_;
    return const_cast<FXWindow*>(window);
}

bool FXWindow::containsChild(const FXWindow* window) const {
    // The window counts as containing itself, and a null argument gives false. commonAncestor
    // relies on the first of these.
    for (; window; window = window->parent_)
        if (window == this) return true;
    return false;
}

bool FXWindow::isDescendantOf(const FXWindow* window) const {
    // Starts at the parent, so unlike containsChild a window is not its own descendant.
    for (const FXWindow* above = parent_; above; above = above->parent_)
        if (above == window) return true;
    return false;
}

int32_t FXWindow::numChildren() const {
    int32_t count = 0;
    // Walks the whole list on each call, so the cost grows with the number of children.
    for (const FXWindow* child = first_; child; child = child->next_) ++count;
    return count;
}

int32_t FXWindow::indexOfChild(const FXWindow* child) const {
    // Null and children of other windows give -1. Otherwise the index counts from 0 at first_.
    if (!child || child->parent_ != this) return -1;
    int32_t index = 0;
    for (const FXWindow* at = first_; at && at != child; at = at->next_) ++index;
    return index;
}

FXWindow* FXWindow::childAtIndex(int32_t index) const {
    // A negative index gives null, and so does one past the end: with two children, index 2 steps
    // twice and runs off the list.
    if (index < 0) return nullptr;
    FXWindow* child = first_;
    while (child && index-- > 0) child = child->next_;
    return child;
}

FXWindow* FXWindow::commonAncestor(FXWindow* a, FXWindow* b) {
    // With one window missing the answer is the root of the other, and with both missing it is
    // null.
    if (!a) return b ? b->getRoot() : nullptr;
    if (!b) return a->getRoot();
    // Climbs from a and stops at the first window that contains b, which is the nearest shared
    // one. If a contains b, the answer is a itself. Windows in separate trees share none and give
    // null.
    for (FXWindow* above = a; above; above = above->parent_)
        if (above->containsChild(b)) return above;
    return nullptr;
}

void FXWindow::linkBefore(FXWindow* sibling) {
    // The sibling must have the same parent, since the links are joined to this parent's list. A
    // window cannot be placed before itself.
    if (!parent_ || sibling == this) return;
    // Unlinking comes before the sibling's links are read, as the two may be neighbours. With
    // children A, B, C, moving C before A first makes B the last child, then sets C as first,
    // giving C, A, B.
    unlink();
    if (sibling) {
        // last_ needs no change here, because the sibling still follows this window.
        next_ = sibling;
        prev_ = sibling->prev_;
        sibling->prev_ = this;
        if (prev_)
            prev_->next_ = this;
        else
            parent_->first_ = this;
    } else {
        // A null sibling means the end of the list, and an emptied list gets this window as its
        // first child too.
        prev_ = parent_->last_;
        if (prev_)
            prev_->next_ = this;
        else
            parent_->first_ = this;
        parent_->last_ = this;
    }
    recalc();
}

void FXWindow::linkAfter(FXWindow* sibling) {
    if (!parent_ || sibling == this) return;
    unlink();
    if (sibling) {
        prev_ = sibling;
        // first_ stays as it is, because the sibling still comes earlier. Only last_ may move,
        // when the sibling was the last child.
        next_ = sibling->next_;
        sibling->next_ = this;
        if (next_)
            next_->prev_ = this;
        else
            parent_->last_ = this;
    } else {
        // A null sibling means the front of the list, the opposite end from linkBefore.
        next_ = parent_->first_;
        if (next_)
            next_->prev_ = this;
        else
            parent_->last_ = this;
        parent_->first_ = this;
    }
    recalc();
}

FXWindow* FXWindow::activeChild() const {
    // If several children are active, the first in list order wins.
    for (FXWindow* child = first_; child; child = child->next_)
        if (child->isActive()) return child;
    return nullptr;
}

FXWindow* FXWindow::getChildAt(int32_t x, int32_t y) const {
    // The point is measured from this window's own corner: with a width of 100, x may run from 0
    // to 99.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
    // Goes from the last child backwards, so where shown children overlap the later one is found.
    // Only direct children are tried; the search does not go deeper.
    for (FXWindow* child = last_; child; child = child->prev_)
        if (child->shown() && child->contains(x, y)) return child;
    return nullptr;
}

bool FXWindow::underCursor() const { return app_ && app_->getCursorWindow() == this; }

void FXWindow::save(FXStream& store) const {
    // The base part, the seven links and the remaining fields go out in a fixed order that load
    // repeats. A change to the order or number of items has to be made in both methods.
    FXDrawable::save(store);
    for (const FXObject* link : {static_cast<const FXObject*>(parent_), static_cast<const FXObject*>(owner_),
                                 static_cast<const FXObject*>(first_), static_cast<const FXObject*>(last_),
                                 static_cast<const FXObject*>(next_), static_cast<const FXObject*>(prev_),
                                 static_cast<const FXObject*>(focus_)})
        store.saveObject(link);
    store.saveObject(default_cursor_);
    store.saveObject(drag_cursor_);
    // The table is written through a cast to the object type, and load casts it back the same way,
    // so the two casts belong together.
    store.saveObject(reinterpret_cast<const FXObject*>(accel_));
    store.saveObject(target_);
    store.save(message_).save(x_).save(y_).save(back_color_).save(options_).save(key_);
}

void FXWindow::load(FXStream& store) {
    FXDrawable::load(store);
    for (FXWindow** link : {&parent_, &owner_, &first_, &last_, &next_, &prev_, &focus_}) store.loadObject(*link);
    store.loadObject(default_cursor_);
    store.loadObject(drag_cursor_);
    FXObject* table = nullptr;
    store.loadObject(table);
    accel_ = reinterpret_cast<FXAccelTable*>(table);
    store.loadObject(target_);
    store.load(message_).load(x_).load(y_).load(back_color_).load(options_).load(key_);
    // A damaged stream must not leave a parent chain that comes back round:
    // every recalc climbs it. The link that closes such a loop is loaded
    // last by a window on the loop, so checking here finds every one.
    std::unordered_set<const FXWindow*> seen{this};
    // If A names B as parent and B names A, the walk from A meets B and then A, which is already
    // in the set. The stream is marked bad and A loses its parent, which opens the loop. A window
    // that names itself is caught at the first step.
    for (const FXWindow* up = parent_; up; up = up->parent_) {
        if (!seen.insert(up).second) {
            store.setError(STREAM_BAD_DATA);
            parent_ = nullptr;
            break;
        }
    }
    // The sibling links cannot be judged yet, since the neighbours may not be fully loaded, so
    // that check is handed to the stream for later.
    store.checkWhenLoaded(&FXWindow::checkLoadedLinks, this);
}

// A damaged stream can name children that do not name the window as their
// parent, or a parent whose children leave the window out; deleting either
// would free a child twice or unlink it from a list it is not on. Each
// window's child list must run from first to last with matching links (a
// child names one parent, so no two lists hold it); a window off its
// parent's list loses the parent.
void FXWindow::checkLoadedLinks(FXStream& store, const std::vector<FXObject*>& objects) {
    std::vector<FXWindow*> windows;
    for (FXObject* object : objects) windows.push_back(static_cast<FXWindow*>(object));
    for (FXWindow* window : windows) {
        // Collects the children of this window. A child seen twice fails the insert, which also
        // ends the walk on a list that loops.
        std::unordered_set<const FXWindow*> children;
        const FXWindow* prev = nullptr;
        bool sound = true;
        for (const FXWindow* child = window->first_; child && sound; prev = child, child = child->next_)
            sound = child->parent_ == window && child->prev_ == prev && children.insert(child).second;
        // A composite deletes its children: it owns them, so no other
        // owner may, and a load that fails frees them with it.
        if (sound && prev == window->last_ && dynamic_cast<FXComposite*>(window)) {
            // All children are tested before one is claimed, so a list refused halfway leaves no
            // claims behind.
            for (const FXWindow* child = window->first_; child && sound; child = child->next_)
                sound = store.claimable(child);
            for (const FXWindow* child = window->first_; child && sound; child = child->next_) store.claim(child);
        }
        if (!sound || prev != window->last_) {
            store.setError(STREAM_BAD_DATA);
            // Only the parent's ends are dropped here. The children still name this window as
            // parent, and the second pass below cuts them loose because it finds them on no list.
            window->first_ = window->last_ = nullptr;
            children.clear();
        }
        // The focus must be a direct child. A rejected list was cleared just above, so its focus
        // goes too.
        if (window->focus_ && !children.count(window->focus_)) {
            store.setError(STREAM_BAD_DATA);
            window->focus_ = nullptr;
        }
    }
    // This pass has to run after the first, as it reads the lists that pass may have emptied. Each
    // parent's children are gathered once and kept, so a hundred siblings need one walk of their
    // list and not a hundred.
    std::unordered_map<const FXWindow*, std::unordered_set<const FXWindow*>> lists;
    for (FXWindow* window : windows) {
        const FXWindow* parent = window->parent_;
        bool listed = false;
        if (parent) {
            auto [found, fresh] = lists.try_emplace(parent);
            if (fresh) {
                const FXWindow* child = parent->first_;
                while (child && found->second.insert(child).second) child = child->next_;
            }
            listed = found->second.count(window) != 0;
        }
        // A window without a parent is fine as long as it has no sibling links. One that names a
        // parent must be on that parent's list, or it loses the parent and both siblings.
        if (!listed && (parent || window->next_ || window->prev_)) {
            store.setError(STREAM_BAD_DATA);
            window->parent_ = window->next_ = window->prev_ = nullptr;
        }
    }
}

long FXWindow::forward(uint32_t type, void* data) {
    // The target gets its own message id combined with the given type, and this window as the
    // sender. A missing target gives 0, and a nonzero answer is reduced to 1.
    return target_ && target_->dispatchMessage(this, fxsel(type, message_), data) ? 1 : 0;
}
