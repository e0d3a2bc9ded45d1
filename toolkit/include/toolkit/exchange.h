#pragma once
// What the application keeps of the data exchange between windows: the
// owners of the selection and the clipboard with the types they offer, the
// drag in progress, and the slot through which an owner hands its data to
// the window that asked.
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/rect.h"

class FXWindow;
class GrWindow;

// A registered drag type's number: 0 the empty name, 1 "*** STRING ***".
using FXDragType = uint32_t;

// Where exchanged data comes from.
enum FXDNDOrigin : uint32_t {
    FROM_SELECTION = 0,
    FROM_CLIPBOARD = 1,
    FROM_DRAGNDROP = 2,
};

// What a drop does: 2 to 5 are what a drag source proposes; a drop target
// refuses (0), accepts what is proposed (1) or names its own.
enum FXDragAction : uint32_t {
    DRAG_REJECT = 0,
    DRAG_ACCEPT = 1,
    DRAG_COPY = 2,
    DRAG_MOVE = 3,
    DRAG_LINK = 4,
    DRAG_PRIVATE = 5,
};

struct FXDataExchange {
    FXWindow* selection_owner = nullptr;
    std::vector<FXDragType> selection_types;
    FXWindow* clipboard_owner = nullptr;
    std::vector<FXDragType> clipboard_types;

    FXWindow* drag_source = nullptr;
    std::vector<FXDragType> drag_types;
    FXWindow* drop_target = nullptr;   // the toolkit window of drop_window
    GrWindow* drop_window = nullptr;   // under the pointer during the drag
    uint32_t drag_action = DRAG_REJECT;
    uint32_t accepted_action = DRAG_REJECT;
    bool motion_sent = false;          // to the current drop window
    FXRect drag_rect;                  // screen; no motion messages inside

    // What the owner put there while it answered a request.
    std::optional<std::vector<uint8_t>> transfer;

    // No drag in progress any more.
    void clearDrag() {
        drag_source = nullptr;
        drag_types.clear();
        drop_target = nullptr;
        drop_window = nullptr;
        drag_action = accepted_action = DRAG_REJECT;
        motion_sent = false;
        drag_rect = FXRect();
    }
};
