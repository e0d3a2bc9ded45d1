#include "graphics/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "graphics/screen.h"
#include "runtime/mutex.h"
#include "wait_state.h"

namespace {

GrEventCallback g_callback = nullptr;
GrLayerHooks g_hooks;

// The wait state: wake-ups posted and not yet consumed, and whether the last
// one asked the wait to give up. A leaf lock.
std::mutex g_wait_mutex;
std::condition_variable g_wait_condition;
int g_wake_count = 0;
bool g_interrupt = false;

Processor::Mutex* GraphicsLock() {
    static Processor::Mutex mutex;
    static bool ready = (Processor::init_mutex(&mutex), true);
    (void)ready;
    return &mutex;
}

// Nothing is exposed while the console is switched away; its return
// exposes everything.
bool ExposesShown() {
    return g_hooks.next_expose && (!GrScreen.open || GrScreen.console_active);
}

bool PopMouse(GrEvent* event) {
    if (!g_hooks.mouse_pending || !g_hooks.mouse_pending() || !g_hooks.mouse_pop) return false;
    *event = GrEvent{};
    if (!g_hooks.mouse_pop(&event->type, &event->x, &event->y, &event->zero)) return false;
    event->window = g_hooks.window_at ? g_hooks.window_at(event->x, event->y) : nullptr;
    if (!event->window && g_hooks.root_window) event->window = g_hooks.root_window();
    event->state = g_hooks.keyboard_state ? g_hooks.keyboard_state() : 0;
    return true;
}

// Scancodes that make no key event are consumed here; the rest of the
// queued input is still looked at before the wait sleeps.
bool ReadKey(GrEvent* event) {
    if (!g_hooks.keyboard_has_input || !g_hooks.keyboard_read) return false;
    // A switch that came in meanwhile goes first: keys read after it are
    // read with the state it leaves.
    while (!GrConsoleSwitchPending() && g_hooks.keyboard_has_input()) {
        *event = GrEvent{};
        g_hooks.keyboard_read(event);
        if (event->keysym != 0) return true;
    }
    return false;
}

// Told once, as an event without a window, when the keyboard's terminal
// is gone.
bool KeyboardGone(GrEvent* event) {
    if (!g_hooks.keyboard_gone || !g_hooks.keyboard_gone()) return false;
    *event = GrEvent{};
    event->type = kGrKeyboardGone;
    return true;
}

void Post(bool interrupt) {
    std::lock_guard<std::mutex> lock(g_wait_mutex);
    ++g_wake_count;
    if (interrupt) g_interrupt = true;
    g_wait_condition.notify_all();
}

}  // namespace

void GrSetLayerHooks(const GrLayerHooks& hooks) { g_hooks = hooks; }
const GrLayerHooks& GrGetLayerHooks() { return g_hooks; }

void GrSetEventHandler(GrEventCallback callback) { g_callback = callback; }
GrEventCallback GrGetEventHandler() { return g_callback; }

void GrSendEvent(GrEvent* event) {
    if (g_callback) g_callback(event);
}

// How often this thread took the lock through GrLock and still holds it.
static thread_local int32_t g_graphics_lock_depth = 0;

void GrLock() {
    Processor::lock_mutex(GraphicsLock());
    ++g_graphics_lock_depth;
}

void GrUnlock(bool interrupt) {
    if (interrupt) GrInterruptEventWait();
    --g_graphics_lock_depth;
    Processor::unlock_mutex(GraphicsLock());
}

bool GrLockHeldHere() { return g_graphics_lock_depth > 0; }

void GrResetEventWait() {
    std::lock_guard<std::mutex> lock(g_wait_mutex);
    g_wake_count = 0;
    g_interrupt = false;
}

void GrWakeEventLoop() { Post(false); }
void GrInterruptEventWait() { Post(true); }

bool GrEventsPending() {
    if (GrConsoleSwitchPending()) return true;
    if (ExposesShown() && g_hooks.next_expose(nullptr)) return true;
    if (g_hooks.mouse_pending && g_hooks.mouse_pending()) return true;
    return g_hooks.keyboard_has_input && g_hooks.keyboard_has_input();
}

bool GrWaitEvent(GrEvent* event, const GrTimeout* timeout) {
    // A console switch is a reason to come back: the caller's loop then
    // finds the exposes of a returned console.
    if (GrProcessConsoleSwitch()) return false;
    if (ExposesShown() && g_hooks.next_expose(event)) return true;

    // One deadline for the whole call: wake-ups that find nothing do not
    // stretch the time-out.
    auto deadline = std::chrono::steady_clock::now();
    if (timeout)
        deadline += std::chrono::seconds(timeout->seconds) +
                    std::chrono::milliseconds(timeout->milliseconds % 1000);
    const bool poll = timeout && timeout->seconds == 0 && timeout->milliseconds % 1000 == 0;

    for (;;) {
        if (PopMouse(event) || ReadKey(event) || KeyboardGone(event)) return true;
        if (GrProcessConsoleSwitch()) return false;
        // A poll leaves the wake-ups alone: one it took would be missing
        // from the wait that follows it, which would then sleep through it.
        // Workers waiting for the lock still get their moment.
        if (poll) {
            Processor::unlock_mutex(GraphicsLock());
            Processor::lock_mutex(GraphicsLock());
            GrProcessConsoleSwitch();
            return false;
        }

        Processor::unlock_mutex(GraphicsLock());
        bool give_up = true;
        {
            std::unique_lock<std::mutex> lock(g_wait_mutex);
            if (g_wake_count == 0) {
                auto posted = [] { return g_wake_count > 0; };
                bool woken = timeout ? g_wait_condition.wait_until(lock, deadline, posted)
                                     : (g_wait_condition.wait(lock, posted), true);
                if (woken) give_up = g_interrupt;
            }
            // This return answers every wake-up posted so far: the caller
            // looks at everything again before it waits next.
            g_wake_count = 0;
            g_interrupt = false;
        }
        Processor::lock_mutex(GraphicsLock());
        if (GrProcessConsoleSwitch() || give_up) return false;
    }
}
