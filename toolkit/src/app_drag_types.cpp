// The drag-type names the application shares with every widget.
#include <array>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"

namespace {

// Numbers drag-type names by their place in one fixed table. registerDragType answers the index of
// a known name or appends a new one, and getDragTypeName turns the index back into the name.
constexpr uint32_t kDragTypeCapacity = 128;

struct DragTypes {
    std::array<FXWString, kDragTypeCapacity> names;
    // Entry 0 stays empty and entry 1 is preset, so the first new name gets 2 and 126 names fit.
    uint32_t count = 2;
    DragTypes() { names[1] = FXWString(u"*** STRING ***"); }
};

// Shared by the process; GUI thread only.
DragTypes& drag_types() {
    static DragTypes types;
    return types;
}

}  // namespace

FXDragType FXApp::registerDragType(const FXWString& name) const {
    if (!screen_open_) fxfatal("%s::registerDragType: Should open display first.\n", getClassName());
    DragTypes& types = drag_types();
    for (uint32_t i = 0; i < types.count; ++i)
        if (types.names[i] == name) return i;
    // A full table answers 0, the index of the empty name.
    if (types.count >= kDragTypeCapacity) return 0;
    types.names[types.count] = name;
    return types.count++;
}

FXWString FXApp::getDragTypeName(FXDragType type) const {
    if (!screen_open_) fxfatal("%s::getDragTypeName: Should open display first.\n", getClassName());
    const DragTypes& types = drag_types();
    return type < types.count ? types.names[type] : types.names[0];
}
