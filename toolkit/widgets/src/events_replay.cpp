#include "widgets/events_replay.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "graphics/mouse.h"
#include "graphics/screen.h"
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"
#include "widgets/window_dump.h"

namespace eventsreplay {
namespace {

// Steps of the loop before it counts as settled even when work remains
// (a repeating timer would otherwise keep it going for ever).
constexpr int kSettleSteps = 10000;
// How long the loop waits for input at a time while a line holds.
constexpr int64_t kHoldPollMilliseconds = 10;
constexpr int kStatusLineNotFollowed = 2;

int32_t replay_button_event(eventsfile::Button button, bool press) {
    switch (button) {
        case eventsfile::Button::kLeft: return press ? kGrLeftDown : kGrLeftUp;
        case eventsfile::Button::kMiddle: return press ? kGrMiddleDown : kGrMiddleUp;
        case eventsfile::Button::kRight: return press ? kGrRightDown : kGrRightUp;
    }
    return kGrMotion;
}

int64_t replay_real_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

bool replay_is_poll(const GrTimeout* timeout) {
    return timeout && timeout->seconds == 0 && timeout->milliseconds == 0;
}

// What becomes of a line once the program's own loop is over.
enum class AfterLoop { kRun, kPass, kStop };

AfterLoop replay_after_loop(eventsfile::Kind kind) {
    using eventsfile::Kind;
    switch (kind) {
        // The key or button that ended the loop is let go of: nothing is
        // left to take that.
        case Kind::kKeyRelease:
        case Kind::kButtonRelease: return AfterLoop::kPass;
        case Kind::kKeyPress:
        case Kind::kMove:
        case Kind::kButtonPress:
        case Kind::kKeycode:
        case Kind::kCommand: return AfterLoop::kStop;
        default: return AfterLoop::kRun;
    }
}

Replay* g_replay = nullptr;
BusyProbe g_busy_probe = nullptr;

}  // namespace

int64_t g_now = 1'000'000;

int64_t ReadScriptedClock() { return g_now; }

void SetBusyProbe(BusyProbe probe) { g_busy_probe = probe; }

void Settle(FXApp& app) {
    for (int step = 0; step < kSettleSteps; ++step) {
        GrEvent raw;
        const bool fetched = app.fetchEvent(&raw, false);
        if (fetched) app.routeEvent(&raw);
        // The application's own chores (a model's changes on their way to
        // its views) run only where the loop would block: here too.
        if (!fetched && app.runExtraChore()) continue;
        if (!fetched && !app.peekEvent() && !app.hasChores()) break;
    }
}

Replay::Replay(FXApp& app, const std::vector<eventsfile::Event>& events, KeycodeSink keycodes, EndAction at_end,
               Clock clock)
    : app_(app), events_(events), keycodes_(std::move(keycodes)), at_end_(std::move(at_end)), clock_(clock) {
    previous_ = g_replay;
    g_replay = this;
    previous_wait_ = fxseteventwait(&Replay::wait);
}

Replay::~Replay() {
    fxseteventwait(previous_wait_);
    g_replay = previous_;
}

// Polls go to the wait there was before. A wait that would block comes
// from a loop with nothing left to do: there the next line is taken, as
// input from the keyboard or the mouse. A line that holds (a wait, a real
// advance) lets the loop wait a little for its own input and wake-ups.
// With no line left the end is taken there; with the scripted clock the
// innermost modal window is then hidden and its loop ended as cancelled,
// and the loops around it come back here and go the same way.
bool Replay::wait(GrEvent* event, const GrTimeout* timeout) {
    Replay* self = g_replay;
    if (!self) return GrWaitEvent(event, timeout);
    if (replay_is_poll(timeout)) return self->previous_wait_(event, timeout);
    switch (self->next(event)) {
        case Step::kEvent: return true;
        case Step::kDone: return false;
        case Step::kHold: {
            int64_t slice = std::min(kHoldPollMilliseconds, self->hold_until_ - replay_real_milliseconds());
            if (timeout) slice = std::min<int64_t>(slice, int64_t{timeout->seconds} * 1000 + timeout->milliseconds);
            if (slice <= 0) return false;
            const GrTimeout wait_for{static_cast<int32_t>(slice / 1000), static_cast<int32_t>(slice % 1000)};
            return self->previous_wait_(event, &wait_for);
        }
        case Step::kNone: break;
    }
    self->end();
    if (self->clock_ == Clock::kReal) {
        if (self->after_end_) self->after_end_();
        return self->previous_wait_(event, timeout);
    }
    if (auto* modal = dynamic_cast<FXWindow*>(self->app_.getModalWindow())) modal->hide();
    self->app_.stopInnerModal(0);
    return false;
}

bool Replay::conditionHolds(const eventsfile::Event& event) const {
    using eventsfile::Kind;
    if (event.kind == Kind::kWaitIdle) return !g_busy_probe || !g_busy_probe();
    if (event.kind == Kind::kWaitEnabled) {
        // The window a click at the point would reach.
        const FXWindow* window = app_.findWindowAt(event.x, event.y);
        return window && window->isEnabled();
    }
    if (event.kind == Kind::kWaitPage) return page_probe_() == event.page;
    bool found = false;
    if (const FXWindow* root = app_.getRootWindow())
        for (const FXWindow* window = root->getFirst(); window && !found; window = window->getNext())
            found = window->shown() && event.word == window->getClassName();
    return event.kind == Kind::kWaitShown ? found : !found;
}

void Replay::fail(const eventsfile::Event& event, const std::string& what) const {
    std::fflush(stdout);
    std::fprintf(stderr, "events line %d (%s): %s\n", event.line, event.text.c_str(), what.c_str());
    std::fflush(stderr);
    // Workers may be in the middle of their work: leave without unwinding.
    std::_Exit(kStatusLineNotFollowed);
}

Replay::Step Replay::next(GrEvent* raw) {
    using eventsfile::Kind;
    if (next_ >= events_.size()) return Step::kNone;
    const eventsfile::Event& event = events_[next_];
    const int64_t now = replay_real_milliseconds();
    switch (event.kind) {
        case Kind::kWaitShown:
        case Kind::kWaitHidden:
        case Kind::kWaitIdle:
        case Kind::kWaitPage:
        case Kind::kWaitEnabled:
            if (event.kind == Kind::kWaitPage && !page_probe_) fail(event, "this program has no pages");
            if (conditionHolds(event)) {
                ++next_;
                hold_until_ = 0;
                return Step::kDone;
            }
            if (hold_until_ == 0) hold_until_ = now + event.milliseconds;
            if (now >= hold_until_) {
                // What the screen held then tells why it never came.
                std::fprintf(stderr, "%s", windowdump::DumpWindows(app_).c_str());
                fail(event, "the wait ran out");
            }
            // Polled again after the slice, well before the limit.
            return Step::kHold;
        case Kind::kAdvance:
            if (clock_ == Clock::kScripted) {
                g_now += event.milliseconds;
                ++next_;
                return Step::kDone;
            }
            if (hold_until_ == 0) hold_until_ = now + event.milliseconds;
            if (now < hold_until_) return Step::kHold;
            ++next_;
            hold_until_ = 0;
            return Step::kDone;
        default:
            break;
    }
    ++next_;
    *raw = GrEvent{};
    raw->state = event.state;
    switch (event.kind) {
        case Kind::kKeycode:
            if (keycodes_) keycodes_(event.keycode, event.pressed);
            return Step::kDone;
        case Kind::kCommand:
            if (!command_sink_) fail(event, "this program takes no commands");
            command_sink_(event.command);
            return Step::kDone;
        case Kind::kShot:
            if (!GrWriteScreenPng(event.word.c_str())) fail(event, "the picture cannot be written");
            return Step::kDone;
        case Kind::kDump: {
            std::string text = windowdump::DumpWindows(app_);
            if (dump_lines_) text += dump_lines_();
            std::ofstream file(event.word, std::ios::binary | std::ios::trunc);
            file << text;
            file.close();
            if (!file) fail(event, "the dump cannot be written");
            return Step::kDone;
        }
        case Kind::kKeyPress:
        case Kind::kKeyRelease:
            raw->type = event.kind == Kind::kKeyPress ? kGrKeyPress : kGrKeyRelease;
            raw->keysym = event.keysym;
            if (const uint32_t c = fxkeysymtochar(static_cast<uint32_t>(event.keysym), static_cast<uint32_t>(event.state))) {
                raw->text[0] = static_cast<uint16_t>(c);
                raw->text_count = 1;
            }
            return Step::kEvent;
        case Kind::kMove:
        case Kind::kButtonPress:
        case Kind::kButtonRelease:
            raw->type = event.kind == Kind::kMove ? kGrMotion
                                                  : replay_button_event(event.button, event.kind == Kind::kButtonPress);
            raw->x = event.x;
            raw->y = event.y;
            raw->window = GrWindowAt(event.x, event.y, false);
            if (!raw->window) return Step::kDone;  // off the screen
            // The pointer stays where the mouse reader would leave it,
            // for those who ask the layer (auto-scrolling).
            GrPushMouseEvent(kGrMotion, 0, event.x, event.y);
            return Step::kEvent;
        default:
            break;
    }
    return Step::kDone;
}

void Replay::end() {
    if (ended_) return;
    ended_ = true;
    if (at_end_) at_end_();
}

void Replay::run() { runLines(false); }

size_t Replay::runUntilInput() {
    runLines(true);
    return next_;
}

void Replay::runLines(bool stop_at_input) {
    for (;;) {
        if (stop_at_input && next_ < events_.size()) {
            const AfterLoop after = replay_after_loop(events_[next_].kind);
            if (after == AfterLoop::kStop) break;
            if (after == AfterLoop::kPass) {
                ++next_;
                continue;
            }
        }
        GrEvent raw;
        const Step step = next(&raw);
        if (step == Step::kNone) break;
        if (step == Step::kEvent) app_.routeEvent(&raw);
        if (step == Step::kHold) {
            // The loop runs meanwhile; the workers get the time.
            const timespec slice{0, kHoldPollMilliseconds * 1'000'000};
            nanosleep(&slice, nullptr);
        }
        Settle(app_);
    }
    Settle(app_);
    end();
}

void ReplayAll(FXApp& app, const std::vector<eventsfile::Event>& events, const KeycodeSink& keycodes,
               const EndAction& at_end) {
    Replay(app, events, keycodes, at_end).run();
}

}  // namespace eventsreplay
