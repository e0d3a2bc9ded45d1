// Routing: one graphics-layer event becomes toolkit messages in the
// application's event record.
#include <cstdlib>
#include <vector>

#include "graphics/cursor.h"
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/cursor.h"
#include "toolkit/diagnostics.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"

namespace {

// Picks the button bits out of a state word. The routing code keeps these from the event record
// and takes the other bits from the raw event.
constexpr uint32_t kButtonBits = FX_STATE_LEFTBUTTON | FX_STATE_MIDDLEBUTTON | FX_STATE_RIGHTBUTTON;

// One row ties a raw button event to its state bit, the message to send, the button number put in
// the event code, and whether it is a press.
struct ButtonEvent {
    int32_t raw;
    uint32_t bit;
    int32_t type;
    uint32_t code;
    bool press;
};

// Must hold a row for each button event that routeEvent passes on, because routePointer uses the
// row it finds without testing for null.
constexpr ButtonEvent kButtons[] = {
    {kGrLeftDown, FX_STATE_LEFTBUTTON, SEL_LEFTBUTTONPRESS, 1, true},
    {kGrLeftUp, FX_STATE_LEFTBUTTON, SEL_LEFTBUTTONRELEASE, 1, false},
    {kGrMiddleDown, FX_STATE_MIDDLEBUTTON, SEL_MIDDLEBUTTONPRESS, 2, true},
    {kGrMiddleUp, FX_STATE_MIDDLEBUTTON, SEL_MIDDLEBUTTONRELEASE, 2, false},
    {kGrRightDown, FX_STATE_RIGHTBUTTON, SEL_RIGHTBUTTONPRESS, 3, true},
    {kGrRightUp, FX_STATE_RIGHTBUTTON, SEL_RIGHTBUTTONRELEASE, 3, false},
};

bool modifier_key(int32_t keysym) {
    const uint32_t key = static_cast<uint32_t>(keysym);
    return (key >= FX_KEYSYM_SHIFT_L && key <= FX_KEYSYM_CONTROL_R) || key == FX_KEYSYM_ALT_L || key == FX_KEYSYM_ALT_R;
}

// The layer window carries its toolkit object as an untyped pointer, so it must have been stored
// as an FXObject pointer for this cast to hold. Null comes back for no window or no object, and
// routeEvent then drops the event.
FXObject* toolkit_window(const GrWindow* window) {
    return window ? static_cast<FXObject*>(window->user_data) : nullptr;
}

// Gives null both for a null object and for one that is not a window, so callers test the result
// once.
FXWindow* as_window(FXObject* object) { return dynamic_cast<FXWindow*>(object); }

// The root position in the receiver's coordinates; a receiver that is not
// a window takes the layer window's.
void to_local(FXObject* receiver, const GrWindow* surface, int32_t root_x, int32_t root_y, int32_t& x, int32_t& y) {
    if (FXWindow* window = as_window(receiver)) {
        FXPoint point{static_cast<int16_t>(root_x), static_cast<int16_t>(root_y)};
        window->rootToLocal(point);
        x = point.x;
        y = point.y;
        return;
    }
    // With the surface's left edge at 100, root x 130 becomes 30.
    x = root_x - surface->x1;
    y = root_y - surface->y1;
}

// The far edges lie outside: a width of 10 takes x from 0 to 9.
bool inside(const FXWindow* window, int32_t x, int32_t y) {
    return 0 <= x && x < window->getWidth() && 0 <= y && y < window->getHeight();
}

}  // namespace

// Events without a window are handled first, then the toolkit object is looked up and the rest go
// by type. All of them fill the one shared event_ record, so what one event leaves there is seen
// by the next. A non-zero answer from send() means that something handled the message, and a
// refresh follows.
void FXApp::routeEvent(GrEvent* raw) {
    // No key comes again; the program goes on with the mouse alone.
    if (raw->type == kGrKeyboardGone) {
        // The flag keeps the warning to one, however often the event comes.
        if (!keyboard_gone_) fxwarn("FXApp::routeEvent: the keyboard is gone.\n");
        keyboard_gone_ = true;
        return;
    }
    if (raw->type == kGrLayoutChanged) {
        event_.type = SEL_KEYBOARDLAYOUT;
        // The receiver gets the raw layout data here, not the event record as with most other
        // messages.
        if (send(root_window_, fxsel(SEL_KEYBOARDLAYOUT, 0), const_cast<char16_t*>(raw->data))) refresh();
        beep();
        return;
    }
    // A drag over it must not keep the freed layer window.
    if (raw->type == kGrWindowDestroyed && raw->window == exchange_.drop_window) {
        // Done ahead of the object lookup, so it also covers a layer window that has no toolkit
        // object.
        exchange_.drop_window = nullptr;
        exchange_.drop_target = nullptr;
    }
    // Keys come without a window: they go to the grab, focus or main window.
    if (raw->type == kGrKeyPress || raw->type == kGrKeyRelease) {
        routeKey(raw);
        return;
    }
    FXObject* window = toolkit_window(raw->window);
    if (!window) return;
    switch (raw->type) {
        case kGrMotion:
        case kGrLeftDown:
        case kGrLeftUp:
        case kGrMiddleDown:
        case kGrMiddleUp:
        case kGrRightDown:
        case kGrRightUp:
            routePointer(raw, window);
            return;
        case kGrWindowCreated:
        case kGrWindowConfigured: {
            event_.type = raw->type == kGrWindowCreated ? SEL_CREATED : SEL_CONFIGURE;
            const GrWindow* parent = raw->window->parent;
            // Raw corners are turned into a position relative to the parent and a size: x1 130 and
            // x2 180 under a parent at 100 give x 30 and width 50.
            event_.rect.x = static_cast<int16_t>(raw->x1 - (parent ? parent->x1 : 0));
            event_.rect.y = static_cast<int16_t>(raw->y1 - (parent ? parent->y1 : 0));
            event_.rect.w = static_cast<int16_t>(raw->x2 - raw->x1);
            event_.rect.h = static_cast<int16_t>(raw->y2 - raw->y1);
            if (send(window, fxsel(event_.type, 0), &event_)) refresh();
            return;
        }
        case kGrWindowDestroyed:
            // Forgotten before the message goes out; otherwise the next motion would start its
            // leave messages from a window that is gone.
            if (pointer_window_ == window) pointer_window_ = nullptr;
            event_.type = SEL_DESTROYED;
            if (send(window, fxsel(SEL_DESTROYED, 0), &event_)) refresh();
            return;
        case kGrExpose: {
            // Laid out first when it waits for it, then painted; nothing is sent.
            event_.synthetic = true;
            event_.rect.x = static_cast<int16_t>(raw->x1);
            event_.rect.y = static_cast<int16_t>(raw->y1);
            event_.rect.w = static_cast<int16_t>(raw->x2 - raw->x1);
            event_.rect.h = static_cast<int16_t>(raw->y2 - raw->y1);
            // A window without an id is skipped. Layout must precede paint, or the old arrangement
            // would be drawn.
            if (FXWindow* exposed = as_window(window); exposed && exposed->id()) {
                if (exposed->isDirty()) exposed->layout();
                exposed->paint(FXRect(event_.rect.x, event_.rect.y, event_.rect.w, event_.rect.h), nullptr);
            }
            return;
        }
        case kGrWindowMapped:
        case kGrWindowUnmapped:
            event_.type = raw->type == kGrWindowMapped ? SEL_MAPPED : SEL_UNMAPPED;
            if (send(window, fxsel(event_.type, 0), &event_)) refresh();
            return;
        default:
            return;
    }
}

// Leave from the previous pointer window up to the common ancestor (the
// root never gets it), then enter down to the new one.
void FXApp::crossWindows(FXObject* entered) {
    // Works from pointer_window_, which must still hold the previous window, so routeMotion
    // updates it only after this call. Going from c inside b to d, where b and d share a parent, c
    // and then b get leave, and d gets enter; the shared parent gets neither.
    FXWindow* to = as_window(entered);
    FXWindow* from = as_window(pointer_window_);
    if (!to) return;
    event_.code = 0;
    // With no previous window the root stands in as the common ancestor, so every window below it
    // down to the new one is entered.
    FXWindow* common = from ? FXWindow::commonAncestor(to, from) : to->getRoot();
    if (from) {
        event_.type = SEL_LEAVE;
        for (FXWindow* window = from; window && window != common; window = window->getParent())
            if (window->getParent()) send(window, fxsel(SEL_LEAVE, 0), &event_);
    }
    // Tested after the leave messages, whose handlers may have taken the grab. While another
    // object holds it, nobody is entered.
    if (!mouse_grab_ || mouse_grab_ == entered) {
        std::vector<FXWindow*> chain;
        // Collected from the inside out and sent in reverse, so an outer window is entered before
        // the ones it holds.
        for (FXWindow* window = to; window && window != common; window = window->getParent()) chain.push_back(window);
        event_.type = SEL_ENTER;
        for (auto window = chain.rbegin(); window != chain.rend(); ++window) send(*window, fxsel(SEL_ENTER, 0), &event_);
    }
    refresh();
}

// Finds the receiver, reports crossings, then sends the motion itself. Under a grab the receiver
// is fixed; otherwise a child may take the event, or the root when input is not allowed.
void FXApp::routeMotion(GrEvent* raw, FXObject* window) {
    int32_t x = 0, y = 0;
    event_.time = 0;
    if (mouse_grab_) {
        window = mouse_grab_;
        to_local(window, raw->window, raw->x, raw->y, x, y);
        // Only the grab window learns of crossings: its own border.
        if (FXWindow* grab = as_window(window); grab && inside(grab, x, y) != inside(grab, event_.last_x, event_.last_y)) {
            // The last position, saved at the end of the previous motion, shows whether the border
            // was crossed: in a grab window 100 wide, going from x 99 to x 100 is a leave.
            event_.type = inside(grab, x, y) ? SEL_ENTER : SEL_LEAVE;
            event_.code = 0;
            event_.win_x = static_cast<int16_t>(x);
            event_.win_y = static_cast<int16_t>(y);
            send(grab, fxsel(event_.type, 0), &event_);
            refresh();
        }
    } else {
        to_local(window, raw->window, raw->x, raw->y, x, y);
        // For motion the child lookup runs only when the window asks for it by flag; a button
        // event looks for the child regardless.
        if (FXWindow* parent = as_window(window); parent && (parent->getFlags() & FLAG_CHILDLOOKUP)) {
            FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            FXWindow* child = parent->childAtPoint(point);
            if (child && child != parent) {
                child->translateFromAncestor(parent, point);
                window = child;
                x = point.x;
                y = point.y;
            }
        }
        // A window that may not take input is replaced by the root, and the position goes back to
        // root coordinates. The crossing below then leaves the old window as usual.
        if (!allowsInput(window) && root_window_) {
            window = root_window_;
            x = raw->x;
            y = raw->y;
        }
        // Set ahead of the crossing, so that enter and leave messages carry the new position.
        event_.win_x = static_cast<int16_t>(x);
        event_.win_y = static_cast<int16_t>(y);
        // Cursor and crossing work is done only when the receiver changes. The cursor is left
        // alone while wait_count_ is not zero, so the wait cursor is not replaced.
        if (window != pointer_window_) {
            // The pointer takes the cursor of the window it is over.
            if (FXWindow* over = as_window(window);
                wait_count_ == 0 && over && over->getDefaultCursor() && over->getDefaultCursor()->handle())
                GrSetCursor(over->getDefaultCursor()->handle());
            crossWindows(window);
        }
    }
    // Under a grab this becomes the grab window, so the first motion after the grab ends crosses
    // from there.
    pointer_window_ = window;
    event_.type = SEL_MOTION;
    event_.win_x = static_cast<int16_t>(x);
    event_.win_y = static_cast<int16_t>(y);
    event_.state = (event_.state & kButtonBits) | static_cast<uint32_t>(raw->state);
    event_.code = 0;
    // Measured from the last press, in the receiver's coordinates. With drag_delta_ at 6, an
    // offset of 5 still counts as standing still and 6 as moved. The flag then stays set until
    // routePointer clears it, even if the pointer comes back.
    if (std::abs(x - event_.click_x) >= drag_delta_ || std::abs(y - event_.click_y) >= drag_delta_) event_.moved = true;
    if ((mouse_grab_ || allowsInput(window)) && send(window, fxsel(SEL_MOTION, 0), &event_)) refresh();
    // Saved after the send, since the next motion under a grab compares itself with this position.
    event_.last_x = x;
    event_.last_y = y;
}

// Stores the root position for both kinds of event, hands motion on, and treats the rest as a
// button event: update the state, find the receiver, count the clicks, send.
void FXApp::routePointer(GrEvent* raw, FXObject* window) {
    event_.root_x = static_cast<int16_t>(raw->x);
    event_.root_y = static_cast<int16_t>(raw->y);
    if (raw->type == kGrMotion) {
        routeMotion(raw, window);
        return;
    }

    const ButtonEvent* button = nullptr;
    for (const ButtonEvent& candidate : kButtons)
        if (candidate.raw == raw->type) button = &candidate;
    // The bit is changed before the message goes out, so a press shows its own button as down and
    // a release shows it as up, unless the raw state adds it.
    if (button->press)
        event_.state |= button->bit;
    else
        event_.state &= ~button->bit;
    event_.state = (event_.state & kButtonBits) | static_cast<uint32_t>(raw->state);
    event_.type = button->type;
    event_.code = button->code;

    // A grab takes the event as it is: neither the child lookup nor the input test applies to it.
    if (mouse_grab_) window = mouse_grab_;
    int32_t x = 0, y = 0;
    to_local(window, raw->window, raw->x, raw->y, x, y);
    if (FXWindow* parent = as_window(window); parent && !mouse_grab_) {
        FXPoint point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        FXWindow* child = parent->childAtPoint(point);
        if (child && child != parent) {
            // Moves the point from the parent's coordinates to the child's, so that win_x and
            // win_y fit the window that gets the message.
            child->translateFromAncestor(parent, point);
            window = child;
            x = point.x;
            y = point.y;
        }
    }
    event_.win_x = static_cast<int16_t>(x);
    event_.win_y = static_cast<int16_t>(y);
    const bool allowed = mouse_grab_ || allowsInput(window);

    if (!button->press) {
        // A release carries no time and leaves the click fields alone, so the next press is still
        // compared with the last press.
        event_.time = 0;
        if (allowed && send(window, fxsel(event_.type, 0), &event_)) refresh();
        return;
    }
    // The mouse stamps nothing: the press gets the toolkit's own time, so
    // presses far apart are never one double click.
    event_.time = static_cast<uint32_t>(fxclock());
    // A press adds to the count only if the pointer has not moved, the button is the same and the
    // time is short enough. With click_speed_ at 400, presses at 1000 and 1300 count as two; a
    // second one at 1500 starts again at one. The unsigned difference stays right when the clock
    // wraps.
    if (!event_.moved && event_.time - event_.click_time < click_speed_ && event_.code == event_.click_button)
        ++event_.click_count;
    else
        event_.click_count = 1;
    event_.click_x = x;
    event_.click_y = y;
    event_.rootclick_x = raw->x;
    event_.rootclick_y = raw->y;
    event_.click_button = event_.code;
    event_.click_time = event_.time;
    const uint32_t down = event_.state & kButtonBits;
    // Taking away one and masking leaves zero only for a single bit: 4 & 3 is 0, but 6 & 5 is 4.
    // So the first button down starts a new measurement, while a further button pressed during a
    // drag keeps the moved flag. This must follow the click count, which reads the old flag.
    if (down && (down & (down - 1)) == 0) event_.moved = false;
    // A refused press has already been recorded as a click; only the message and the focus change
    // are withheld.
    if (!allowed) {
        beep();
        return;
    }
    // The shell gets the focus before the press is sent, so the handler already finds it focused.
    if (FXWindow* target = as_window(window))
        if (FXWindow* shell = target->getShell(); shell && !shell->hasFocus()) shell->setFocus();
    if (send(window, fxsel(event_.type, 0), &event_)) refresh();
}
void FXApp::routeKey(GrEvent* raw) {
    // Read before the type is overwritten below. It holds only if the record's last type was a key
    // press; a motion in between, for instance, resets it.
    const bool after_press = event_.type == SEL_KEYPRESS;
    event_.time = static_cast<uint32_t>(fxclock());
    // Keys have no position, so values left by the last mouse event are cleared.
    event_.win_x = event_.win_y = event_.root_x = event_.root_y = 0;
    event_.state = static_cast<uint32_t>(raw->state);
    event_.code = static_cast<uint32_t>(raw->keysym);
    if (after_press && modifier_key(raw->keysym)) event_.state |= FX_STATE_MODIFIER_AFTER_PRESS;
    // Emptied first, as the record is reused. Two units are enough for one character in UTF-16,
    // even one that needs a surrogate pair.
    event_.text.remove();
    for (int32_t i = 0; i < raw->text_count && i < 2; ++i) event_.text.append(static_cast<char16_t>(raw->text[i]));
    event_.type = raw->type == kGrKeyPress ? SEL_KEYPRESS : SEL_KEYRELEASE;
    // The grab comes before the focus window. With neither, the main window is asked to take the
    // focus and gets this same key.
    if (keyboard_grab_)
        key_window_ = keyboard_grab_;
    else if (focus_window_)
        key_window_ = focus_window_;
    else {
        send(main_window_, fxsel(SEL_FOCUS_SELF, 0), nullptr);
        key_window_ = main_window_;
    }
    if (!key_window_) return;
    if (!allowsInput(key_window_)) {
        beep();
        return;
    }
    if (send(key_window_, fxsel(event_.type, 0), &event_)) refresh();
}
