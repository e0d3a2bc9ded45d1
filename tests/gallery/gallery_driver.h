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
// Each event goes through the application's router as the graphics layer
// would hand it over, and the loop settles after it. Keycode lines go to
// the sink (ignored without one).
void replay(FXApp& app, const std::vector<eventsfile::Event>& events, const KeycodeSink& keycodes = {});

}  // namespace gallerydriver
