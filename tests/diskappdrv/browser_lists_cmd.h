#pragma once
// diskappdrv lists: the disk list over the computer and the recursive
// partition list under it, both in the details style over one disk
// browser, their column settings kept under named sections.
#include <functional>
#include <string>

class FXQuorvelApp;

namespace diskappdrv {

// Shows the window, runs the events (`replay`) and writes the screen to
// `out` when given; false with the reason when the picture cannot be
// written.
bool RunDiskLists(FXQuorvelApp* app, const std::string& out, const std::function<void()>& replay,
                  std::string* error);

}  // namespace diskappdrv
