#pragma once
// dedrv open: the editor window on a disk or partition, built as the
// wiper's disk viewer builds it, run through an events file.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "widgets/events_replay.h"

class FXApp;
class fx_de_window;

namespace dedrvopen {

struct Request {
    std::string target;  // DISK[:PARTITION] as dedrv list numbers them; "none" names no disk
    std::vector<std::pair<std::string, std::string>> named;  // --sector, --offset, --find, --find-hex, --window-width
    bool automatic = false;  // --auto: the view chosen by the sector
    bool main_window = false;
    bool report = false;
};

// Builds and runs the window; prints the report at the end of the events
// (through `end_report`, which the driver's end action calls) and the
// answer of execute. A usage error answers 2.
int Run(FXApp& app, const Request& request, eventsreplay::Replay& replay, std::function<void()>& end_report);

// The --report lines of an editor window ("window closed" when it is not).
void Report(fx_de_window* window);

// Hexadecimal digit pairs, blanks between them allowed, as bytes; false on
// anything else.
bool hex_bytes(const std::string& text, std::vector<std::uint8_t>* out);

}  // namespace dedrvopen
