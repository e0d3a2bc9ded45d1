// The application's side of a data request: the owner of the origin is
// asked, with the requested type in the event, and answers through the
// transfer slot.
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"

bool FXApp::requestData(FXDNDOrigin origin, FXDragType type, std::vector<uint8_t>& data) {
    FXWindow* owner = nullptr;
    uint32_t request = 0;
    switch (origin) {
        case FROM_SELECTION:
            owner = exchange_.selection_owner;
            request = SEL_SELECTION_REQUEST;
            break;
        case FROM_CLIPBOARD:
            owner = exchange_.clipboard_owner;
            request = SEL_CLIPBOARD_REQUEST;
            break;
        case FROM_DRAGNDROP:
            owner = exchange_.drag_source;
            request = SEL_DND_REQUEST;
            break;
    }
    if (!owner) return false;
    exchange_.transfer.reset();
    event_.type = static_cast<int32_t>(request);
    event_.target = type;
    owner->dispatchMessage(this, fxsel(request, 0), &event_);
    std::optional<std::vector<uint8_t>> answer = std::move(exchange_.transfer);
    exchange_.transfer.reset();
    if (!answer) return false;
    data = std::move(*answer);
    return true;
}
