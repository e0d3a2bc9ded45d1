#pragma once
// The event record, the event wait and the graphics lock. Every use of the
// layer happens under the recursive graphics lock, which the GUI thread
// takes when the screen opens and keeps except while it waits for events.
#include <cstdint>

#include "graphics/font.h"
#include "graphics/window.h"

enum : int32_t {
    kGrMotion = 1,
    kGrLeftDown = 2,
    kGrLeftUp = 4,
    kGrRightDown = 8,
    kGrRightUp = 16,
    kGrMiddleDown = 32,
    kGrMiddleUp = 64,
    kGrKeyPress = 0x100,
    kGrKeyRelease = 0x101,
    kGrWindowCreated = 258,
    kGrWindowDestroyed = 259,
    kGrWindowConfigured = 260,
    kGrWindowMapped = 261,
    kGrWindowUnmapped = 262,
    kGrExpose = 263,
    kGrLayoutChanged = 264,
    kGrKeyboardGone = 265,  // the keyboard's terminal hung up: no more keys
};

struct GrEvent {
    int32_t type = 0;
    GrWindow* window = nullptr;  // mouse: window under the pointer; window events: that window
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // screen coordinates; window-relative for exposes
    int32_t x = 0, y = 0;                    // pointer position
    int32_t keysym = 0;                      // 0: the scancode made no key event
    int32_t text_count = 0;                  // 0, 1 or 2 (dead key then an uncomposed character)
    uint16_t text[2] = {0, 0};
    int32_t autorepeat = 0;
    int32_t state = 0;                       // modifier bits
    int32_t zero = 0;
    const char16_t* data = nullptr;          // layout changed: the new layout's name
};

// Milliseconds count modulo 1000: whole seconds belong in `seconds`.
struct GrTimeout {
    int32_t seconds;
    int32_t milliseconds;
};

using GrEventCallback = void (*)(GrEvent* event);

void GrSetEventHandler(GrEventCallback callback);
GrEventCallback GrGetEventHandler();
// Sends a window event to the callback, when one is set.
void GrSendEvent(GrEvent* event);

// Fills the event and returns true, or returns false when the time-out
// passed, an interrupt came, or a wake-up was already pending. No time-out
// waits without limit; {0, 0} polls. The caller holds the graphics lock once.
bool GrWaitEvent(GrEvent* event, const GrTimeout* timeout);
bool GrEventsPending();

void GrLock();
// interrupt: first wake the GUI thread's wait so that it returns.
void GrUnlock(bool interrupt);
// Whether the calling thread holds the lock through GrLock: a worker in GUI
// context may draw then.
bool GrLockHeldHere();
void GrWakeEventLoop();
void GrInterruptEventWait();

// The console keyboard and the gpm mouse (keyboard.h, mouse.h).
[[nodiscard]] bool GrMouseOpen();
void GrMouseClose();
bool GrMousePending();
bool GrPopMouseEvent(int32_t* type, int32_t* x, int32_t* y, int32_t* word);
[[nodiscard]] bool GrKeyboardOpen();
bool GrKeyboardClose();
bool GrKeyboardHasInput();
void GrKeyboardReadInput(GrEvent* event);
int32_t GrKeyboardModifierState();
void GrKeyboardReset();
void GrKeyboardForgetKeys();
// True once after the console keyboard's reader lost its terminal.
bool GrTakeKeyboardGone();

// Seams filled by the parts of the layer that sit around the event wait
// (window tree, fonts, mouse, keyboard). A hook left empty means "none".
// All are filled from the start.
struct GrLayerHooks {
    // Window tree.
    void (*root_window_init)() = GrRootWindowInit;
    void (*root_window_done)() = GrRootWindowDone;
    bool (*next_expose)(GrEvent* event) = GrNextExpose;  // no record: only test
    // Without shadows; none outside.
    GrWindow* (*window_at)(int32_t x, int32_t y) = [](int32_t x, int32_t y) { return GrWindowAt(x, y, false); };
    GrWindow* (*root_window)() = GrRootWindow;
    // The console came back: repaint everything.
    void (*invalidate_screen)() = [] { GrInvalidateSubtree(GrRootWindow(), true); };
    // Font container.
    bool (*fonts_open)() = GrFontsInit;
    void (*fonts_close)() = GrFontsDone;
    // Mouse (mouse.h): gpm, when the platform names its folder.
    bool (*mouse_open)() = GrMouseOpen;
    void (*mouse_close)() = GrMouseClose;
    bool (*mouse_pending)() = GrMousePending;
    bool (*mouse_pop)(int32_t* type, int32_t* x, int32_t* y, int32_t* word) = GrPopMouseEvent;
    // Keyboard (keyboard.h); a keyboard exists when keyboard_has_input is set.
    bool (*keyboard_open)() = GrKeyboardOpen;
    bool (*keyboard_close)() = GrKeyboardClose;
    bool (*keyboard_has_input)() = GrKeyboardHasInput;
    void (*keyboard_read)(GrEvent* event) = GrKeyboardReadInput;
    int32_t (*keyboard_state)() = GrKeyboardModifierState;
    void (*keyboard_reset)() = GrKeyboardReset;  // the console came back
    void (*keyboard_forget)() = GrKeyboardForgetKeys;  // the console went away
    bool (*keyboard_gone)() = GrTakeKeyboardGone;
};

void GrSetLayerHooks(const GrLayerHooks& hooks);
const GrLayerHooks& GrGetLayerHooks();
