#pragma once
// What the gallery programs share: their command line, the clock that
// moves only when the events file says so, a wait that never blocks, the
// loop settling after each step, and the replay of an events file.
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/events_file.h"
#include "widgets/events_replay.h"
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
using eventsreplay::g_now;
inline int64_t read_clock() { return eventsreplay::ReadScriptedClock(); }
// Nothing outside comes in: the wait only polls the graphics layer.
bool poll_only(GrEvent* event, const GrTimeout* timeout);

// Our own options; the toolkit's are skipped. False on anything else,
// "--set" included unless allowed.
bool parse_options(int argc, char** argv, Options* options, bool allow_set = false);

// Fetch steps without blocking, each event routed, until a step neither
// fetched nor had anything left to do.
inline void settle(FXApp& app) { eventsreplay::Settle(app); }
void repaint_all(FXWindow* window);
// `--dump`: the window dump of scripted runs, on standard output.
void print_dump(const FXApp& app);

// The replay of an events file lives in the widgets library, where the
// programs find it too; the galleries keep their names for it.
using KeycodeSink = eventsreplay::KeycodeSink;
using EndAction = eventsreplay::EndAction;
using Replay = eventsreplay::Replay;
inline void replay(FXApp& app, const std::vector<eventsfile::Event>& events, const KeycodeSink& keycodes = {},
                   const EndAction& at_end = {}) {
    eventsreplay::ReplayAll(app, events, keycodes, at_end);
}

}  // namespace gallerydriver
