#pragma once
// What the gallery programs share: their command line, the clock that
// moves only when the events file says so, a wait that never blocks, the
// loop settling after each step, and the replay of an events file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "events_file.h"
#include "graphics/event.h"
#include "toolkit/platform.h"

class FXApp;
class FXWindow;

namespace gallerydriver {

struct Options {
    int bpp = 0;
    int width = 0;
    int height = 0;
    const char* scene = nullptr;
    const char* out = nullptr;
    const char* events = nullptr;
    const char* log = nullptr;
    bool plain = false;
    bool dump = false;
    // "--set NAME=VALUE", where the program takes them.
    std::vector<std::pair<std::string, std::string>> sets;
};

// The toolkit's clock: it moves only when the events file says so.
extern int64_t g_now;
int64_t read_clock();
// Nothing outside comes in: the wait only polls the graphics layer.
bool poll_only(GrEvent* event, const GrTimeout* timeout);

// Our own options; the toolkit's are skipped. False on anything else,
// "--set" included unless allowed.
bool parse_options(int argc, char** argv, Options* options, bool allow_set = false);

// Fetch steps without blocking, each event routed, until a step neither
// fetched nor had anything left to do.
void settle(FXApp& app);
void repaint_all(FXWindow* window);

// A Linux keycode pressed or released on the console.
using KeycodeSink = std::function<void(int32_t keycode, bool pressed)>;
// What a program does once the events are over: its picture, its dump.
using EndAction = std::function<void()>;

// The replay of an events file. Each event goes through the application's
// router as the graphics layer would hand it over, and the loop settles
// after it. Keycode lines go to the sink (ignored without one).
//
// While it lives it is the event wait, so a modal loop that an event opens
// (a key that runs a dialog) gets the events after it, as it would from
// the keyboard. When the events run out inside such a loop, the end action
// runs there, with the dialog on the screen, and then the modal windows
// are hidden and their loops ended as cancelled, innermost first;
// otherwise it runs after the last event has settled. It runs once either
// way.
class Replay {
public:
    Replay(FXApp& app, const std::vector<eventsfile::Event>& events, KeycodeSink keycodes = {},
           EndAction at_end = {});
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // The events left, at the outer level, then the end. Modal loops opened
    // before (a scene that opens its dialog as it is shown) take events
    // from the replay as soon as it exists.
    void run();
    bool ended() const { return ended_; }

private:
    enum class Step { kNone, kEvent, kDone };
    static bool wait(GrEvent* event, const GrTimeout* timeout);
    // The next event: kEvent with `raw` filled for the router, kDone when
    // it acted by itself (the clock, a keycode), kNone when none is left.
    Step next(GrEvent* raw);
    void end();

    FXApp& app_;
    const std::vector<eventsfile::Event>& events_;
    size_t next_ = 0;
    KeycodeSink keycodes_;
    EndAction at_end_;
    bool ended_ = false;
    FXEventWait previous_wait_ = nullptr;
    Replay* previous_ = nullptr;
};

// Replay(...).run() in one call.
void replay(FXApp& app, const std::vector<eventsfile::Event>& events, const KeycodeSink& keycodes = {},
            const EndAction& at_end = {});

}  // namespace gallerydriver
