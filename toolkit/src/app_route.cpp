// Routing: one graphics-layer event becomes toolkit messages in the
// application's event record.
#include <cstdlib>

#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"

namespace {

constexpr uint32_t kButtonBits = FX_STATE_LEFTBUTTON | FX_STATE_MIDDLEBUTTON | FX_STATE_RIGHTBUTTON;

struct ButtonEvent {
    int32_t raw;
    uint32_t bit;
    int32_t type;
    uint32_t code;
    bool press;
};

constexpr ButtonEvent kButtons[] = {
    {kGrLeftDown, FX_STATE_LEFTBUTTON, SEL_LEFTBUTTONPRESS, 1, true},
    {kGrLeftUp, FX_STATE_LEFTBUTTON, SEL_LEFTBUTTONRELEASE, 1, false},
    {kGrMiddleDown, FX_STATE_MIDDLEBUTTON, SEL_MIDDLEBUTTONPRESS, 2, true},
    {kGrMiddleUp, FX_STATE_MIDDLEBUTTON, SEL_MIDDLEBUTTONRELEASE, 2, false},
    {kGrRightDown, FX_STATE_RIGHTBUTTON, SEL_RIGHTBUTTONPRESS, 3, true},
    {kGrRightUp, FX_STATE_RIGHTBUTTON, SEL_RIGHTBUTTONRELEASE, 3, false},
};

bool modifier_key(int32_t keysym) {
    return (keysym >= 0xffe1 && keysym <= 0xffe4) || keysym == 0xffe9 || keysym == 0xffea;
}

FXObject* toolkit_window(const GrWindow* window) {
    return window ? static_cast<FXObject*>(window->user_data) : nullptr;
}

}  // namespace

bool FXApp::allowsInput(FXObject* window) const {
    const FXInvocation* inner = invocation_;
    if (!inner || inner->modality == MODAL_FOR_NONE || !inner->window) return true;
    return inner->modality == MODAL_FOR_WINDOW && window == inner->window;
}

void FXApp::routeEvent(GrEvent* raw) {
    if (raw->type == kGrLayoutChanged) {
        event_.type = SEL_KEYBOARDLAYOUT;
        if (send(root_window_, fxsel(SEL_KEYBOARDLAYOUT, 0), const_cast<char16_t*>(raw->data))) refresh_ = true;
        beep();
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
        case kGrKeyPress:
        case kGrKeyRelease:
            routeKey(raw);
            return;
        case kGrWindowCreated:
        case kGrWindowConfigured: {
            event_.type = raw->type == kGrWindowCreated ? SEL_CREATED : SEL_CONFIGURE;
            const GrWindow* parent = raw->window->parent;
            event_.rect.x = static_cast<int16_t>(raw->x1 - (parent ? parent->x1 : 0));
            event_.rect.y = static_cast<int16_t>(raw->y1 - (parent ? parent->y1 : 0));
            event_.rect.w = static_cast<int16_t>(raw->x2 - raw->x1);
            event_.rect.h = static_cast<int16_t>(raw->y2 - raw->y1);
            if (send(window, fxsel(event_.type, 0), &event_)) refresh_ = true;
            return;
        }
        case kGrWindowDestroyed:
            if (pointer_window_ == window) pointer_window_ = nullptr;
            event_.type = SEL_DESTROYED;
            if (send(window, fxsel(SEL_DESTROYED, 0), &event_)) refresh_ = true;
            return;
        case kGrWindowMapped:
        case kGrWindowUnmapped:
            event_.type = raw->type == kGrWindowMapped ? SEL_MAPPED : SEL_UNMAPPED;
            if (send(window, fxsel(event_.type, 0), &event_)) refresh_ = true;
            return;
        default:
            return;
    }
}

void FXApp::routePointer(GrEvent* raw, FXObject* window) {
    event_.root_x = static_cast<int16_t>(raw->x);
    event_.root_y = static_cast<int16_t>(raw->y);
    const GrWindow* surface = raw->window;
    if (mouse_grab_) window = mouse_grab_;
    const int32_t x = raw->x - surface->x1;
    const int32_t y = raw->y - surface->y1;
    event_.win_x = static_cast<int16_t>(x);
    event_.win_y = static_cast<int16_t>(y);
    const bool allowed = mouse_grab_ || allowsInput(window);

    if (raw->type == kGrMotion) {
        event_.time = 0;
        pointer_window_ = window;
        event_.type = SEL_MOTION;
        event_.state = (event_.state & kButtonBits) | static_cast<uint32_t>(raw->state);
        event_.code = 0;
        if (std::abs(x - event_.click_x) >= drag_delta_ || std::abs(y - event_.click_y) >= drag_delta_)
            event_.moved = true;
        if (allowed && send(window, fxsel(SEL_MOTION, 0), &event_)) refresh_ = true;
        event_.last_x = x;
        event_.last_y = y;
        return;
    }

    const ButtonEvent* button = nullptr;
    for (const ButtonEvent& candidate : kButtons)
        if (candidate.raw == raw->type) button = &candidate;
    if (button->press)
        event_.state |= button->bit;
    else
        event_.state &= ~button->bit;
    event_.state = (event_.state & kButtonBits) | static_cast<uint32_t>(raw->state);
    event_.type = button->type;
    event_.code = button->code;
    if (!button->press) {
        event_.time = 0;
        if (allowed && send(window, fxsel(event_.type, 0), &event_)) refresh_ = true;
        return;
    }
    // The mouse stamps nothing: the press gets the toolkit's own time, so
    // presses far apart are never one double click.
    event_.time = static_cast<uint32_t>(fxclock());
    if (!event_.moved && event_.time - event_.click_time < click_speed_ && event_.code == event_.click_button)
        ++event_.click_count;
    else
        event_.click_count = 1;
    event_.click_x = x;
    event_.click_y = y;
    event_.click_button = event_.code;
    event_.click_time = event_.time;
    const uint32_t down = event_.state & kButtonBits;
    if (down && (down & (down - 1)) == 0) event_.moved = false;
    if (!allowed) {
        beep();
        return;
    }
    if (send(window, fxsel(event_.type, 0), &event_)) refresh_ = true;
}

void FXApp::routeKey(GrEvent* raw) {
    const bool after_press = event_.type == SEL_KEYPRESS;
    event_.time = static_cast<uint32_t>(fxclock());
    event_.win_x = event_.win_y = event_.root_x = event_.root_y = 0;
    event_.state = static_cast<uint32_t>(raw->state);
    event_.code = static_cast<uint32_t>(raw->keysym);
    if (after_press && modifier_key(raw->keysym)) event_.state |= FX_STATE_MODIFIER_AFTER_PRESS;
    event_.text.remove();
    for (int32_t i = 0; i < raw->text_count && i < 2; ++i) event_.text.append(static_cast<char16_t>(raw->text[i]));
    event_.type = raw->type == kGrKeyPress ? SEL_KEYPRESS : SEL_KEYRELEASE;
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
    if (send(key_window_, fxsel(event_.type, 0), &event_)) refresh_ = true;
}
