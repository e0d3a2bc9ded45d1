// Shells: size, shadow and initial focus at create, the focus shell,
// owners raised first, configure events, the help table and the windows a
// shell owns.
#include "toolkit/shell.h"

#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/help_request.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"

namespace {

const FXMapEntry FXShellMap[] = {
    fxMapRow(SEL_CONFIGURE, 0, &FXShell::onConfigure),
    fxMapRow(SEL_KEYPRESS, 0, &FXShell::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXShell::onKeyRelease),
    fxMapRow(SEL_FOCUS_NEXT, 0, &FXShell::onFocusNext),
    fxMapRow(SEL_FOCUS_PREV, 0, &FXShell::onFocusPrev),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SHELLACTION, &FXShell::onCmdOwnedWindows),
    fxMapRow(SEL_MODALSTATE, 0, &FXShell::onModalState),
    fxMapRow(SEL_CHANGED, FXWindow::ID_CHANGES, &FXShell::onDocumentChanged),
    fxMapRow(SEL_COMMAND, FXShell::ID_HELP_KEY, &FXShell::onCmdHelp),
    fxMapRow(SEL_COMMAND, FXWindow::ID_HELP, &FXShell::onCmdNothing),
    fxMapRow(SEL_COMMAND, FXWindow::ID_QUERY_HELPTOPIC, &FXShell::onQueryHelpTopic),
};
// A row added or removed has to be matched by this count, or the build stops here.
static_assert(std::size(FXShellMap) == 11);

}  // namespace

FX_CLASS_RECORD(FXShell, FXComposite, FXShellMap, std::size(FXShellMap))

FXShell::FXShell() = default;

FXShell::FXShell(FXApp* app, uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height)
    : FXComposite(app, nullptr, options, x, y, width, height) {}

FXShell::FXShell(FXWindow* owner, uint32_t options, int32_t x, int32_t y, int32_t width, int32_t height)
    : FXComposite(owner->getApp(), owner, options, x, y, width, height) {}

FXShell::~FXShell() = default;

// The first call sets decorations, size, shadow and focus. A repeated call goes no further than
// the base class, so a size or focus changed since then is kept.
void FXShell::create() {
    const bool was_created = created();
    FXComposite::create();
    if (was_created) return;
    applyDecorations();
    // A size below 2 counts as not set: width 1 is replaced by the default, width 2 is kept. The
    // default height is worked out from the width chosen here, not from width_, so the width has
    // to come first.
    const int32_t width = width_ < 2 ? getDefaultWidth() : width_;
    const int32_t height = height_ < 2 ? getDefaultHeight(width) : height_;
    if (surface()) GrSetWindowShadow(surface(), true);
    resize(width, height);
    // Focus that a child already holds is left alone. Otherwise findInitialWindow decides, and if
    // it names no window, the first child in list order that can take the focus gets it.
    if (focus_) return;
    FXWindow* initial = findInitialWindow();
    for (FXWindow* child = first_; child && !initial; child = child->next_)
        if (child->canFocus()) initial = child;
    if (initial) initial->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), nullptr);
}

void FXShell::applyDecorations() {}

// The shell does not pass the request up: its own walk is enough.
void FXShell::recalc() {
    if (app_) app_->refreshFrom(this);
    flags_ |= FLAG_DIRTY;
}

void FXShell::setFocus() {
    if (shown() && app_) app_->setFocusWindow(this);
    flags_ |= FLAG_HELP;
}

// The focus goes back to the owner's shell.
void FXShell::killFocus() {
    if (focus_) focus_->killFocus();
    // The handover needs both: this shell is the application's focus window, and it has an owner.
    // The application's focus is emptied before the owner's shell asks for it.
    if (app_ && app_->getFocusWindow() == this && owner_) {
        app_->setFocusWindow(nullptr);
        if (FXWindow* shell = owner_->getShell()) shell->setFocus();
    }
    flags_ = (flags_ & ~FLAG_HELP) | FLAG_UPDATE;
}

// Owned shells stay above their owners.
void FXShell::raise() {
    // The call climbs from owner to owner before anything is raised. For a dialog owned by a
    // dialog of the main shell the order is main shell, first dialog, second dialog. The test
    // against this stops a shell from calling itself without end.
    if (owner_)
        if (FXWindow* shell = owner_->getShell(); shell && shell != this) shell->raise();
    FXComposite::raise();
}

// Follows focus_ down to the innermost window of the chain. The result is null when no child is
// set, or when that innermost window does not have the focus itself.
FXWindow* FXShell::getFocusWindow() const {
    FXWindow* window = focus_;
    if (!window) return nullptr;
    while (window->focus_) window = window->focus_;
    return window->hasFocus() ? window : nullptr;
}

// onQueryHelpTopic returns this number, which makes it the topic that onCmdHelp shows. Zero means
// that no help is shown.
void FXShell::setWindowDataOwner(int32_t topic) { window_data_owner_ = topic; }

// There is one entry for a key: setting the same key again replaces both window and value. The
// table is made on first use, so readers test it for null.
void FXShell::setWindowData(int32_t key, FXWindow* window, int32_t value) {
    if (!window_data_) window_data_ = std::make_unique<WindowData>();
    (*window_data_)[key] = {window, value};
}

void FXShell::changeWindowData(int32_t key, int32_t value) {
    if (!window_data_) return;
    if (auto entry = window_data_->find(key); entry != window_data_->end()) entry->second.second = value;
}

long FXShell::getWindowData(FXWindow* window) {
    if (window_data_)
        for (const auto& [key, entry] : *window_data_)
            if (entry.first == window) return entry.second;
    if (window) window->dispatchMessage(this, fxsel(SEL_COMMAND, ID_QUERY_TIP), nullptr);
    return 0;
}

long FXShell::onConfigure(FXObject* sender, FXSelector selector, void* data) {
    FXComposite::onForward(sender, selector, data);
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 1;
    x_ = event->rect.x;
    y_ = event->rect.y;
    // A plain move stores the new position and stops there. The children are laid out again only
    // when the width or height differs.
    if (event->rect.w != width_ || event->rect.h != height_) {
        width_ = event->rect.w;
        height_ = event->rect.h;
        layout();
    }
    return 1;
}

// Return and keypad Enter that nobody took go to the default window; the
// shell still answers that it did not handle them.
long FXShell::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    if (FXComposite::onKeyPress(sender, selector, data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    // A default window that is the shell itself is skipped, since dispatching to it would enter
    // this handler again without end.
    if (event && (event->code == FX_KEYSYM_RETURN || event->code == FX_KEYSYM_KP_ENTER))
        if (FXWindow* window = findDefaultWindow(); window && window != this)
            window->dispatchMessage(sender, selector, data);
    return 0;
}

long FXShell::onKeyRelease(FXObject* sender, FXSelector selector, void* data) {
    if (FXComposite::onKeyRelease(sender, selector, data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    if (event && (event->code == FX_KEYSYM_RETURN || event->code == FX_KEYSYM_KP_ENTER))
        if (FXWindow* window = findDefaultWindow(); window && window != this)
            window->dispatchMessage(sender, selector, data);
    return 0;
}

// Focus movement wraps around: after the last child comes the first.
long FXShell::onFocusNext(FXObject* sender, FXSelector selector, void* data) {
    // With children A, B and C and the focus on B, C is tried first. Then B gives up the focus and
    // the walk tries A, B and C from the start. The answer is 0 when no child takes it.
    if (focus_) {
        for (FXWindow* child = focus_->next_; child; child = child->next_)
            if (focusInto(child, sender, selector, data)) return 1;
        focus_->killFocus();
    }
    for (FXWindow* child = first_; child; child = child->next_)
        if (focusInto(child, sender, selector, data)) return 1;
    return 0;
}

long FXShell::onFocusPrev(FXObject* sender, FXSelector selector, void* data) {
    if (focus_) {
        for (FXWindow* child = focus_->prev_; child; child = child->prev_)
            if (focusInto(child, sender, selector, data)) return 1;
        focus_->killFocus();
    }
    for (FXWindow* child = last_; child; child = child->prev_)
        if (focusInto(child, sender, selector, data)) return 1;
    return 0;
}

// The windows this shell owns follow it: hidden, shown, destroyed, raised,
// selected or deselected with it.
long FXShell::onCmdOwnedWindows(FXObject*, FXSelector, void* data) {
    FXWindow* root = app_ ? app_->getRootWindow() : nullptr;
    if (!root) return 0;
    const auto action = reinterpret_cast<intptr_t>(data);
    // Owned windows are looked for among the root's children. The owner's shell is compared, not
    // the owner itself, so a window owned by a button inside this shell counts too.
    for (FXWindow* window = root->first_; window; window = window->next_) {
        if (!window->owner_ || window->owner_->getShell() != this) continue;
        switch (action) {
            case OWNED_HIDE:
                // Only a window that is hidden here gets the mark, and OWNED_SHOW brings back only
                // marked ones. A dialog that was already hidden before therefore stays hidden when
                // the shell returns.
                if (window->shown()) {
                    window->hide();
                    window->flags_ |= FLAG_OWNERHIDDEN;
                }
                break;
            case OWNED_SHOW:
                if (window->flags_ & FLAG_OWNERHIDDEN) {
                    window->flags_ &= ~FLAG_OWNERHIDDEN;
                    window->show();
                }
                break;
            case OWNED_DESTROY:
                window->destroy();
                break;
            case OWNED_RAISE:
                window->raise();
                break;
            case OWNED_SELECT:
                window->dispatchMessage(this, fxsel(SEL_SELECTED, 0), nullptr);
                break;
            case OWNED_DESELECT:
                window->dispatchMessage(this, fxsel(SEL_DESELECTED, 0), nullptr);
                break;
            default:
                break;
        }
    }
    return 0;
}

// When a modal loop ends, the owner's shell comes back to the front.
long FXShell::onModalState(FXObject*, FXSelector, void* data) {
    if (!owner_ || data) return 1;
    FXWindow* shell = owner_->getShell();
    if (shell && shell->surface() && (!app_ || shell != app_->getRootWindow())) shell->raise();
    return 1;
}

long FXShell::onDocumentChanged(FXObject* sender, FXSelector selector, void* data) {
    // In the deferred case data is not a pointer to anything: its low 32 bits are the value handed
    // to sendUpdate.
    if (!(flags_ & FLAG_DEFERRED)) return FXComposite::onChanges(sender, selector, data);
    sendUpdate(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
    return 1;
}

long FXShell::onCmdHelp(FXObject*, FXSelector, void*) {
    // The topic is asked for by message, not by a direct call, so another handler mapped to
    // ID_QUERY_HELPTOPIC can answer in place of onQueryHelpTopic.
    const long topic = dispatchMessage(this, fxsel(SEL_COMMAND, ID_QUERY_HELPTOPIC), nullptr);
    if (topic && app_) {
        FXHelpRequest request;
        request.shell = getShell();
        request.topic = static_cast<int32_t>(topic);
        app_->showHelp(request);
    }
    return 0;
}

long FXShell::onCmdNothing(FXObject*, FXSelector, void*) { return 0; }

long FXShell::onQueryHelpTopic(FXObject*, FXSelector, void*) { return window_data_owner_; }
