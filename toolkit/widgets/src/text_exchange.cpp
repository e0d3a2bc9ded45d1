// The text's side of the primary selection, the clipboard and drag and
// drop.
#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/message_types.h"
#include "widgets/text.h"

namespace {

// The application's drag cursors among its default cursors.
constexpr int32_t kTextDragRefused = 12;
constexpr int32_t kTextDragCopy = 13;
constexpr int32_t kTextDragMove = 14;

uint32_t asked_type(void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    return event ? event->target : 0;
}

}  // namespace

// Dragging the selection out.

long FXText::onBeginDrag(FXObject* sender, FXSelector selector, void* data) {
    // The drag, drop and request handlers offer the message to the target this way; if it answers,
    // the text does nothing of its own.
    if (FXScrollArea::onForward(sender, selector, data)) return 1;
    beginDrag(&textType, 1);
    // The drag starts out as refused, until onDragged learns that something accepts it.
    setDragCursor(getApp()->getDefaultCursor(kTextDragRefused));
    return 1;
}

long FXText::onEndDrag(FXObject* sender, FXSelector selector, void* data) {
    if (FXScrollArea::onForward(sender, selector, data)) return 1;
    // The drop goes through only if the last place under the pointer accepted it.
    endDrag(didAccept() != DRAG_REJECT);
    setDragCursor(getDefaultCursor());
    return 1;
}

long FXText::onDragged(FXObject* sender, FXSelector selector, void* data) {
    if (FXScrollArea::onForward(sender, selector, data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return 1;
    // Shift asks for a move, even together with Control. Without Shift, a drag is a move while
    // isDropTarget holds and Control is up, and a copy otherwise. A read-only text offers copies
    // alone, since a move would have to delete from it.
    uint32_t action = DRAG_COPY;
    if (isEditable() &&
        ((event->state & FX_STATE_SHIFT) || (isDropTarget() && !(event->state & FX_STATE_CONTROL))))
        action = DRAG_MOVE;
    // Must come before didAccept is asked, as the cursor is to show the answer for this position.
    handleDrag(event->root_x, event->root_y, action);
    int32_t cursor = kTextDragRefused;
    if (didAccept() != DRAG_REJECT) cursor = action == DRAG_MOVE ? kTextDragMove : kTextDragCopy;
    setDragCursor(getApp()->getDefaultCursor(cursor));
    return 1;
}

// Text dragged over and dropped on the text.

long FXText::onDNDEnter(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onForward(sender, selector, data);
    return 1;
}

long FXText::onDNDLeave(FXObject* sender, FXSelector selector, void* data) {
    stopAutoScroll();
    FXScrollArea::onForward(sender, selector, data);
    return 1;
}

long FXText::onDNDMotion(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // While the text scrolls under the pointer, the motion goes no further and no drop is
    // accepted.
    if (event && startAutoScroll(event->win_x, event->win_y, true)) return 1;
    if (FXScrollArea::onForward(sender, selector, data)) return 1;
    if (!offeredDNDType(FROM_DRAGNDROP, textType)) return 0;
    const uint32_t action = inquireDNDAction();
    if (event && isEditable() && (action == DRAG_COPY || action == DRAG_MOVE)) {
        const int32_t pos = posAtPoint(event->win_x, event->win_y);
        // The cursor follows the pointer, and onDNDDrop relies on this: it inserts at the cursor
        // without looking at the drop's own position.
        moveCursor(pos, true);
        showPosition(pos);
        // A position inside the selection is not accepted, so text is not dropped onto itself.
        if (!isPosSelected(pos)) acceptDrop(DRAG_ACCEPT);
    }
    return 1;
}

// The source is asked to delete its copy only once the text has arrived,
// so a failed transfer loses nothing.
long FXText::onDNDDrop(FXObject* sender, FXSelector selector, void* data) {
    // Scrolling may have been started by onDNDMotion; it is stopped here and in onDNDLeave, the
    // two ways a drag ends over the text.
    stopAutoScroll();
    if (FXScrollArea::onForward(sender, selector, data)) return 1;
    if (!isEditable()) return 0;
    FXWString dropped;
    if (!getDNDText(FROM_DRAGNDROP, textType, dropped)) return 0;
    if (inquireDNDAction() == DRAG_MOVE) {
        // The request is itself the message: a source such as onDNDRequest below deletes its
        // selection on being asked for deleteType, and the data is thrown away. When the text is
        // its own source, the old copy goes while the selection still marks it, before the
        // insertion moves anything.
        std::vector<uint8_t> nothing;
        getDNDData(FROM_DRAGNDROP, deleteType, nothing);
    }
    sendCommand(ID_INSERT_STRING, const_cast<char16_t*>(dropped.getTerminatedBuffer()));
    return 1;
}

long FXText::onDNDRequest(FXObject* sender, FXSelector selector, void* data) {
    if (FXScrollArea::onForward(sender, selector, data)) return 1;
    const uint32_t type = asked_type(data);
    // Type 0 stands for a missing event and must not match a type that is 0 itself.
    if (type != 0 && type == textType) {
        FXWString selected;
        extractText(selected, sel_start_pos_, sel_end_pos_ - sel_start_pos_);
        setDNDText(FROM_DRAGNDROP, textType, selected);
        return 1;
    }
    if (type != 0 && type == deleteType) {
        // A read-only text keeps its selection, yet the request counts as answered.
        if (isEditable()) sendCommand(ID_DELETE_SEL);
        return 1;
    }
    return 0;
}

// The primary selection.

long FXText::onSelectionGained(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onForwardTrue(sender, selector, data);
    return 1;
}

long FXText::onSelectionLost(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onForwardTrue(sender, selector, data);
    // The bounds still hold the former range, which is repainted without its highlight.
    repaintRange(sel_start_pos_, sel_end_pos_);
    return 1;
}

long FXText::onSelectionRequest(FXObject* sender, FXSelector selector, void* data) {
    if (FXScrollArea::onForward(sender, selector, data)) return 1;
    if (asked_type(data) != stringType) return 0;
    FXWString selected;
    // Extracted on request, so the receiver gets the selection as it is now. The clipboard
    // differs: onClipboardRequest gives out clipped_, which later edits leave alone.
    extractText(selected, sel_start_pos_, sel_end_pos_ - sel_start_pos_);
    setDNDText(FROM_SELECTION, stringType, selected);
    return 1;
}

// The clipboard.

long FXText::onClipboardGained(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onForwardTrue(sender, selector, data);
    return 1;
}

long FXText::onClipboardLost(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onForwardTrue(sender, selector, data);
    // Another owner holds the clipboard now, so nobody will ask for this copy again.
    clipped_.remove();
    return 1;
}

long FXText::onClipboardRequest(FXObject* sender, FXSelector selector, void* data) {
    if (FXScrollArea::onForward(sender, selector, data)) return 1;
    if (asked_type(data) != stringType) return 0;
    setDNDText(FROM_CLIPBOARD, stringType, clipped_);
    return 1;
}
