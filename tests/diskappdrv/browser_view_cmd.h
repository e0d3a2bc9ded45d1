#pragma once
// diskappdrv view: a graph view the size of the screen over a disk browser
// in check mode, the three colour legend entries under it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FXQuorvelApp;

namespace diskappdrv {

// Shows the window, runs the events (`replay`), writes the screen to `out`
// when given, and answers one "checked KIND DISK PARTITION FIRST COUNT"
// line per checked item. False with the reason when the picture cannot be
// written.
bool RunGraphView(FXQuorvelApp* app, uint32_t options, const std::string& out, const std::function<void()>& replay,
                  std::vector<std::string>* lines, std::string* error);

}  // namespace diskappdrv
