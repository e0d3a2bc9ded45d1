// What the application asks of the window tree: the modality test and the
// window at a point.
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"

// Inside the modal window, its shells and the shells it owns; popups,
// menus, tooltips and the root take input always.
bool FXApp::allowsInput(FXObject* window) const {
    const FXInvocation* inner = invocation_;
    if (!inner || inner->modality == MODAL_FOR_NONE || !inner->window) return true;
    // A target that is no window casts to null and has no shell, so under a modal window it passes
    // only by being the modal object itself.
    auto* candidate = dynamic_cast<FXWindow*>(window);
    FXWindow* shell = candidate ? candidate->getShell() : nullptr;
    if (inner->modality == MODAL_FOR_WINDOW) {
        if (window == inner->window) return true;
        if (auto* modal = dynamic_cast<FXWindow*>(inner->window); modal && candidate) {
            if (modal->containsChild(candidate) || shell == modal || (shell && shell->getOwner() == modal))
                return true;
        }
    }
    // Modalities other than MODAL_FOR_WINDOW come straight here, so this is the only way in for
    // them.
    return shell && shell->doesOverrideRedirect();
}

// Null when the surface at the point belongs to no toolkit window. A window flagged
// FLAG_CHILDLOOKUP is searched further in its own coordinates and answers itself when no child is
// there.
FXWindow* FXApp::findWindowAt(int32_t x, int32_t y) const {
    GrWindow* surface = GrWindowAt(x, y, false);
    auto* window = surface ? dynamic_cast<FXWindow*>(static_cast<FXObject*>(surface->user_data)) : nullptr;
    if (!window || !(window->getFlags() & FLAG_CHILDLOOKUP)) return window;
    FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    window->rootToLocal(point);
    FXWindow* child = window->childAtPoint(point);
    return child ? child : window;
}

// Hands a press to the window at the event's root position. The event's window coordinates are
// rewritten in place for the receiver, which gets SEL_ENTER before the press. With no window
// there, or a skipped one, nothing is sent and the result is 1.
long FXApp::passPressOn(FXObject* sender, FXEvent* event, const FXWindow* skipped,
                        const FXWindow* also_skipped) const {
    FXWindow* window = findWindowAt(event->root_x, event->root_y);
    if (!window || window == skipped || window == also_skipped) return 1;
    FXPoint point{event->root_x, event->root_y};
    window->rootToLocal(point);
    event->win_x = point.x;
    event->win_y = point.y;
    window->dispatchMessage(sender, fxsel(SEL_ENTER, 0), event);
    return window->dispatchMessage(sender, fxsel(SEL_LEFTBUTTONPRESS, 0), event);
}

bool FXApp::showHelp(const FXHelpRequest&) { return false; }
