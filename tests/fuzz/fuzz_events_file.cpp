// An events file as the scripted runs read it: every line turned into a
// record, or the whole file refused with the line at fault. A refused file
// adds no record; an accepted one holds only values the replay can use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/events_file.h"

namespace {

using eventsfile::Event;
using eventsfile::Kind;

bool in_range(const Event& event) {
    const auto point = [&] { return event.x >= -32767 && event.x <= 32767 && event.y >= -32767 && event.y <= 32767; };
    switch (event.kind) {
    case Kind::kKeyPress:
    case Kind::kKeyRelease: return event.keysym >= 0 && event.keysym <= 0xFFFF && event.state >= 0 && event.state <= 0xFFFF;
    case Kind::kMove:
    case Kind::kButtonPress:
    case Kind::kButtonRelease: return point() && event.state >= 0 && event.state <= 0xFFFF;
    case Kind::kAdvance: return event.milliseconds >= 0 && event.milliseconds <= 24LL * 3600 * 1000;
    case Kind::kKeycode: return event.keycode >= 1 && event.keycode <= 255;
    case Kind::kCommand: return event.command >= 0 && event.command <= 0xFFFF;
    case Kind::kWaitEnabled:
        if (!point()) return false;
        [[fallthrough]];
    case Kind::kWaitShown:
    case Kind::kWaitHidden:
    case Kind::kWaitIdle:
    case Kind::kWaitPage: return event.milliseconds >= 0 && event.milliseconds <= 3600 * 1000;
    case Kind::kShot:
    case Kind::kDump: return !event.word.empty();
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Event> events(1);  // one record from before, kept either way
    std::string error;
    const bool read = eventsfile::ParseEvents(text, &events, &error);
    if (read != error.empty() || events.empty() || events[0].line != 0) __builtin_trap();
    if (!read && (events.size() != 1 || error.rfind("line ", 0) != 0)) __builtin_trap();
    for (std::size_t i = 1; i < events.size(); ++i) {
        const Event& event = events[i];
        if (!in_range(event) || event.line < 1 || event.text.empty() || event.line <= events[i - 1].line) __builtin_trap();
    }
    return 0;
}
