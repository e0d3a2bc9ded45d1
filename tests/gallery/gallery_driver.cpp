#include "gallery_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "graphics/mouse.h"
#include "graphics/window.h"
#include "toolkit/app.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"

namespace gallerydriver {
namespace {

// Steps of the loop before it counts as settled even when work remains
// (a repeating timer would otherwise keep it going for ever).
constexpr int kSettleSteps = 10000;
constexpr int kMaxScreenSide = 4096;

bool parse_size(const char* text, int* width, int* height) {
    char tail = 0;
    return std::sscanf(text, "%dx%d%c", width, height, &tail) == 2 && *width > 0 && *height > 0 &&
           *width <= kMaxScreenSide && *height <= kMaxScreenSide;
}

int32_t button_event(eventsfile::Button button, bool press) {
    switch (button) {
        case eventsfile::Button::kLeft: return press ? kGrLeftDown : kGrLeftUp;
        case eventsfile::Button::kMiddle: return press ? kGrMiddleDown : kGrMiddleUp;
        case eventsfile::Button::kRight: return press ? kGrRightDown : kGrRightUp;
    }
    return kGrMotion;
}

}  // namespace

int64_t g_now = 1'000'000;

int64_t read_clock() { return g_now; }

bool poll_only(GrEvent* event, const GrTimeout* timeout) {
    if (timeout && timeout->seconds == 0 && timeout->milliseconds == 0) return GrWaitEvent(event, timeout);
    return false;
}

bool parse_options(int argc, char** argv, Options* options, bool allow_set) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (std::strcmp(arg, "--plain") == 0) {
            options->plain = true;
        } else if (std::strcmp(arg, "--dump") == 0) {
            options->dump = true;
        } else if (std::strcmp(arg, "--bpp") == 0 && has_value) {
            options->bpp = std::atoi(argv[++i]);
        } else if (std::strcmp(arg, "--size") == 0 && has_value) {
            if (!parse_size(argv[++i], &options->width, &options->height)) return false;
        } else if (std::strcmp(arg, "--scene") == 0 && has_value) {
            options->scene = argv[++i];
        } else if (std::strcmp(arg, "--out") == 0 && has_value) {
            options->out = argv[++i];
        } else if (std::strcmp(arg, "--events") == 0 && has_value) {
            options->events = argv[++i];
        } else if (std::strcmp(arg, "--log") == 0 && has_value) {
            options->log = argv[++i];
        } else if (allow_set && std::strcmp(arg, "--set") == 0 && has_value) {
            const std::string pair = argv[++i];
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) return false;
            options->sets.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (std::strcmp(arg, "-tracelevel") == 0 || std::strcmp(arg, "-maxcolors") == 0) {
            ++i;  // the toolkit's, read by its start-up
        } else {
            return false;
        }
    }
    return (options->bpp == 8 || options->bpp == 16 || options->bpp == 32) && options->width > 0 &&
           options->scene && options->out;
}

void settle(FXApp& app) {
    for (int step = 0; step < kSettleSteps; ++step) {
        GrEvent raw;
        const bool fetched = app.fetchEvent(&raw, false);
        if (fetched) app.routeEvent(&raw);
        if (!fetched && !app.peekEvent() && !app.hasChores()) break;
    }
}

void repaint_all(FXWindow* window) {
    window->resetBuffer();
    for (FXWindow* child = window->getFirst(); child; child = child->getNext()) repaint_all(child);
}

namespace {

Replay* g_replay = nullptr;

}  // namespace

Replay::Replay(FXApp& app, const std::vector<eventsfile::Event>& events, KeycodeSink keycodes, EndAction at_end)
    : app_(app), events_(events), keycodes_(std::move(keycodes)), at_end_(std::move(at_end)) {
    previous_ = g_replay;
    g_replay = this;
    previous_wait_ = fxseteventwait(&Replay::wait);
}

Replay::~Replay() {
    fxseteventwait(previous_wait_);
    g_replay = previous_;
}

// Polls go to the graphics layer. A wait that would block comes from a
// loop with nothing left to do: there the next event comes in, as from
// the keyboard or the mouse. With none left the end is taken there, and
// the innermost modal window is hidden and its loop ended as cancelled;
// the loops around it come back here and go the same way, and so do
// dialogs opened while unwinding.
bool Replay::wait(GrEvent* event, const GrTimeout* timeout) {
    if (timeout && timeout->seconds == 0 && timeout->milliseconds == 0) return GrWaitEvent(event, timeout);
    Replay* self = g_replay;
    if (!self) return false;
    switch (self->next(event)) {
        case Step::kEvent: return true;
        case Step::kDone: return false;
        case Step::kNone: break;
    }
    self->end();
    if (auto* modal = dynamic_cast<FXWindow*>(self->app_.getModalWindow())) modal->hide();
    self->app_.stopInnerModal(0);
    return false;
}

Replay::Step Replay::next(GrEvent* raw) {
    using eventsfile::Kind;
    if (next_ >= events_.size()) return Step::kNone;
    const eventsfile::Event& event = events_[next_++];
    *raw = GrEvent{};
    raw->state = event.state;
    switch (event.kind) {
        case Kind::kAdvance:
            g_now += event.milliseconds;
            return Step::kDone;
        case Kind::kKeycode:
            if (keycodes_) keycodes_(event.keycode, event.pressed);
            return Step::kDone;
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
            raw->type = event.kind == Kind::kMove ? kGrMotion : button_event(event.button, event.kind == Kind::kButtonPress);
            raw->x = event.x;
            raw->y = event.y;
            raw->window = GrWindowAt(event.x, event.y, false);
            if (!raw->window) return Step::kDone;  // off the screen
            // The pointer stays where the mouse reader would leave it,
            // for those who ask the layer (auto-scrolling).
            GrPushMouseEvent(kGrMotion, 0, event.x, event.y);
            return Step::kEvent;
    }
    return Step::kDone;
}

void Replay::end() {
    if (ended_) return;
    ended_ = true;
    if (at_end_) at_end_();
}

void Replay::run() {
    for (;;) {
        GrEvent raw;
        const Step step = next(&raw);
        if (step == Step::kNone) break;
        if (step == Step::kEvent) app_.routeEvent(&raw);
        settle(app_);
    }
    settle(app_);
    end();
}

void replay(FXApp& app, const std::vector<eventsfile::Event>& events, const KeycodeSink& keycodes,
            const EndAction& at_end) {
    Replay(app, events, keycodes, at_end).run();
}

}  // namespace gallerydriver
