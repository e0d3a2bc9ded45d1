// The colour well's exchanges: dragging its colour away, previewing and
// taking dropped colours, owning the primary selection and pasting from
// it. A colour travels as 8 bytes (four 16-bit channels) or as its name.
#include <cstring>

#include "toolkit/app.h"
#include "toolkit/color_names.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "widgets/color_well.h"

namespace {

// Cursors of a colour drag: accepted, refused, and the well's own.
constexpr int32_t kWellDragAccepted = 6;
// Shown by onDragged() whenever the place under the pointer has not accepted a copy.
constexpr int32_t kWellDragRefused = 12;
constexpr int32_t kWellDragDone = 1;

// Stretches an 8-bit channel over the whole 16-bit range: 255 * 257 = 65535 and 128 * 257 = 32896.
constexpr uint32_t kChannelScale = 257;

// A null event gives 0, which handOver() treats as a request for no type at all.
FXDragType well_request_type(const void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event ? event->target : 0;
}

}  // namespace

std::vector<uint8_t> fxcolortodragdata(FXColor colour) {
    uint16_t channels[4];
    // Channel 0 is the lowest byte of the colour. The 16-bit values are copied out below in the
    // machine's own byte order, and fxcolorfromdragdata() reads them back the same way.
    for (int i = 0; i < 4; ++i) channels[i] = static_cast<uint16_t>(((colour >> (8 * i)) & 0xFF) * kChannelScale);
    std::vector<uint8_t> data(kColorDragBytes);
    std::memcpy(data.data(), channels, kColorDragBytes);
    return data;
}

// Short data is refused before colour is written, so the caller's value stays as it was. Bytes
// beyond kColorDragBytes are ignored.
bool fxcolorfromdragdata(const std::vector<uint8_t>& data, FXColor& colour) {
    if (data.size() < kColorDragBytes) return false;
    uint16_t channels[4];
    std::memcpy(channels, data.data(), kColorDragBytes);
    colour = 0;
    // Adding 128 rounds to the nearest step: 32896 gives 33024 / 257 = 128, and 65535 gives 255,
    // so a channel cannot spill into its neighbour.
    for (int i = 0; i < 4; ++i) colour |= static_cast<FXColor>((channels[i] + 128u) / kChannelScale) << (8 * i);
    return true;
}

// Answers a request of either exchange: the colour as data, or its name.
bool FXColorWell::handOver(FXDNDOrigin origin, const void* data) const {
    const FXDragType type = well_request_type(data);
    const FXDragType text = origin == FROM_DRAGNDROP ? textType : stringType;
    // The test against 0 keeps an empty request from matching a type id that is itself still 0.
    if (type != 0 && type == colorType) {
        setDNDData(origin, colorType, fxcolortodragdata(rgba_));
        return true;
    }
    if (type != 0 && type == text) {
        setDNDText(origin, text, fxcolorname(rgba_));
        return true;
    }
    // The false becomes a 0 from both request handlers, marking the request as not answered.
    return false;
}

// Dragging the well's colour away.

long FXColorWell::onMotion(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (flags_ & FLAG_WELL_DODRAG) {
        dispatchMessage(this, fxsel(SEL_DRAGGED, 0), data);
        return 1;
    }
    // A drag starts on the first motion the event marks as moved, so a press that stays in place
    // remains a plain click.
    if ((flags_ & FLAG_WELL_TRYDRAG) && event && event->moved) {
        if (dispatchMessage(this, fxsel(SEL_BEGINDRAG, 0), data)) flags_ |= FLAG_WELL_DODRAG;
        // Cleared whether or not the drag began: a refused start is not tried again on every
        // following motion.
        flags_ &= ~FLAG_WELL_TRYDRAG;
        return 1;
    }
    return 0;
}

long FXColorWell::onBeginDrag(FXObject* sender, FXSelector selector, void* data) {
    // The target goes first here and in the other drag handlers; if it handles the message, the
    // well's own step is skipped.
    if (FXFrame::onForward(sender, selector, data)) return 1;
    const FXDragType types[] = {colorType, textType};
    beginDrag(types, 2);
    setDragCursor(getApp()->getDefaultCursor(kWellDragAccepted));
    return 1;
}

long FXColorWell::onDragged(FXObject* sender, FXSelector selector, void* data) {
    if (FXFrame::onForward(sender, selector, data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    if (event) handleDrag(event->root_x, event->root_y, DRAG_COPY);
    // The verdict is read after handleDrag() has passed on the new position. The well offers
    // nothing but a copy, so another action counts as refused.
    const bool accepted = didAccept() == DRAG_COPY;
    setDragCursor(getApp()->getDefaultCursor(accepted ? kWellDragAccepted : kWellDragRefused));
    return 1;
}

long FXColorWell::onEndDrag(FXObject* sender, FXSelector selector, void* data) {
    if (FXFrame::onForward(sender, selector, data)) return 1;
    // The drag ends as completed if a copy was accepted, otherwise as cancelled.
    endDrag(didAccept() == DRAG_COPY);
    setDragCursor(getApp()->getDefaultCursor(kWellDragDone));
    return 1;
}

// Losing the grab cancels a drag in progress. The target is told but cannot prevent the clean-up,
// so no drag flag outlives the grab.
long FXColorWell::onUngrabbed(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onForwardTrue(sender, selector, data);
    flags_ &= ~(FLAG_WELL_TRYDRAG | FLAG_WELL_DODRAG);
    flags_ |= FLAG_UPDATE;
    endDrag(false);
    return 1;
}

long FXColorWell::onDNDRequest(FXObject* sender, FXSelector selector, void* data) {
    if (FXFrame::onForward(sender, selector, data)) return 1;
    return handOver(FROM_DRAGNDROP, data) ? 1 : 0;
}

// Colours dragged over the well: shown while over it, kept on a drop, and
// the old colour back when the drag leaves.

long FXColorWell::onDNDEnter(FXObject* sender, FXSelector selector, void* data) {
    if (FXFrame::onForward(sender, selector, data)) return 1;
    // Updates stay off while a drag is over the well, so that they do not replace the previewed
    // colour; leaving or dropping turns them on again.
    flags_ &= ~FLAG_UPDATE;
    saved_ = rgba_;
    return 1;
}

long FXColorWell::onDNDLeave(FXObject* sender, FXSelector selector, void* data) {
    if (FXFrame::onForward(sender, selector, data)) return 1;
    flags_ |= FLAG_UPDATE;
    // Goes out as SEL_CHANGED without a SEL_COMMAND, since the preview was never committed.
    if (saved_ != rgba_) tellSelf(SEL_CHANGED, saved_);
    return 1;
}

long FXColorWell::onDNDDrop(FXObject* sender, FXSelector selector, void* data) {
    // Done before forwarding, so updates resume even when the target takes the drop itself.
    flags_ |= FLAG_UPDATE;
    if (FXFrame::onForward(sender, selector, data)) return 1;
    // The drop reads no data: it commits what the last motion previewed. A colour equal to the
    // saved one counts as nothing dropped.
    if (rgba_ == saved_) return 0;
    tellSelf(SEL_COMMAND, rgba_);
    // The dropped colour becomes the saved one, so a leave arriving afterwards has nothing to
    // restore.
    saved_ = rgba_;
    return 1;
}

bool FXColorWell::draggedColor(FXColor& colour) const {
    std::vector<uint8_t> bytes;
    // The exact channels are preferred; the name is the fallback when the bytes are absent or too
    // short.
    if (getDNDData(FROM_DRAGNDROP, colorType, bytes) && fxcolorfromdragdata(bytes, colour)) return true;
    FXWString name;
    if (!getDNDText(FROM_DRAGNDROP, stringType, name)) return false;
    colour = fxcolorbyname(name);
    // Here 0 means that the name was not recognised, so such a drag is not accepted.
    return colour != 0;
}

long FXColorWell::onDNDMotion(FXObject* sender, FXSelector selector, void* data) {
    if (FXFrame::onForward(sender, selector, data)) return 1;
    // The well's own rectangle: no more motion while the pointer stays in it.
    setDragRectangle(x_, y_, width_, height_);
    FXColor colour = 0;
    if (!draggedColor(colour)) return 0;
    tellSelf(SEL_CHANGED, colour);
    acceptDrop(DRAG_COPY);
    return 1;
}

// The primary selection and pasting from it.

long FXColorWell::onSelectionLost(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onForwardTrue(sender, selector, data);
    // The whole well is repainted, as in onSelectionGained(), whatever the target answered.
    invalidateWhole();
    return 1;
}

long FXColorWell::onSelectionGained(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onForwardTrue(sender, selector, data);
    invalidateWhole();
    return 1;
}

long FXColorWell::onSelectionRequest(FXObject* sender, FXSelector selector, void* data) {
    if (FXFrame::onForward(sender, selector, data)) return 1;
    return handOver(FROM_SELECTION, data) ? 1 : 0;
}

long FXColorWell::onMiddleBtnPress(FXObject*, FXSelector, void* data) {
    flags_ &= ~FLAG_TIP;
    dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), data);
    if (!isEnabled()) return 0;
    grab();
    // The target's answer is not used: the press is consumed either way, and the pasting waits for
    // the release.
    forward(SEL_MIDDLEBUTTONPRESS, data);
    return 1;
}

long FXColorWell::onMiddleBtnRelease(FXObject*, FXSelector, void* data) {
    if (!isEnabled()) return 0;
    // The grab is given up before the target is asked, so it ends even if the target handles the
    // release.
    ungrab();
    if (forward(SEL_MIDDLEBUTTONRELEASE, data)) return 1;
    FXColor colour = 0;
    std::vector<uint8_t> bytes;
    if (!getDNDData(FROM_SELECTION, colorType, bytes) || !fxcolorfromdragdata(bytes, colour)) {
        FXWString name;
        if (!getDNDText(FROM_SELECTION, stringType, name)) return 0;
        // A text that names no colour gives 0, taken like any colour.
        colour = fxcolorbyname(name);
    }
    // A paste has no preview stage, so the change and the commit follow each other at once with
    // the same colour.
    tellSelf(SEL_CHANGED, colour);
    tellSelf(SEL_COMMAND, colour);
    return 1;
}
