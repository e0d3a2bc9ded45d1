// The icon list's in-place label editor: starting and ending an edit,
// placing the editor over the label, its frame and the rename through the
// list's target.
#include "views/icon_list_edit_field.h"

#include <algorithm>

#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "views/icon_list.h"

namespace {

constexpr FXColor kEditorFrame = 0xff000000;

}  // namespace

FX_CLASS_RECORD(FXQIconListEditFiled, FXText, nullptr, 0)

FXQIconListEditFiled::FXQIconListEditFiled() = default;

FXQIconListEditFiled::FXQIconListEditFiled(FXWindow* parent, FXObject* target, uint32_t selector)
    : FXText(parent, target, selector, kOptions) {}

FXQIconListEditFiled::~FXQIconListEditFiled() = default;

// False as soon as endEdit clears editing, although editItem stays set until that method's last
// line.
bool FXQIconList::isEditingLabel(const FXQTerminal* element, int32_t column) const {
    return editing && element && element == editItem && column == editColumn;
}

// Focus in the label editor counts as focus in the list, so the item keeps its focused look during
// an edit. Items are compared with equals, not by address, so a copy of the focused item matches
// too.
bool FXQIconList::isItemFocused(const FXQBrowserItem* item) {
    if (!item || !focusElement || (options_ & BROWSERVIEW_PASSIVE)) return false;
    if (!hasFocus() && !(editField && editField->hasFocus())) return false;
    const FXQBrowserItem* focused = getBrowserItem(focusElement);
    return focused && focused->equals(item);
}

// Does nothing while another edit runs; that one has to go through endEdit first. The three edit
// fields are set before any other call, because placeEditor and isEditingLabel depend on them.
void FXQIconList::startEdit(FXQIconItem* item, int32_t column) {
    if (editing || !item || !editField) return;
    editing = true;
    editItem = item;
    editColumn = column;
    const FXWString text = item->getColumnText(column);
    editField->setText(text);
    editField->selectAll();
    editField->setCursorPos(static_cast<int32_t>(text.length()));
    editField->setBackColor(current.backColor);
    editField->setTextColor(current.textColor);
    editField->setSelBackColor(current.editSelBackColor);
    editField->setSelTextColor(current.editSelTextColor);
    if (current.itemFont) editField->setFont(current.itemFont);
    uint32_t style = editField->getTextStyle();
    // The styles above DETAILS wrap the label over several lines, and placeEditor then asks the
    // editor for the height that fits its width.
    if (viewStyle > ICONSTYLE_DETAILS)
        style |= TEXT_WORDWRAP;
    else
        style &= ~TEXT_WORDWRAP;
    editField->setTextStyle(style);
    // An editor needs its window before it can take the focus; in a list not yet created this step
    // is left out.
    if (created()) editField->create();
    editField->setFocus();
    recalc();
    placeEditor();
    invalidateWhole();
}

// Ends the edit whatever the rename answers. The flag is cleared first, so that placeEditor hides
// the editor and onListFocusSelf, if setFocus leads there, does not end the edit a second time.
void FXQIconList::endEdit(bool accept) {
    if (!editing) return;
    editing = false;
    // The rename reads its text from the editor and its column from editColumn, so both must still
    // hold the edit's values here; editItem is dropped only at the end.
    if (accept) dispatchMessage(this, fxsel(SEL_COMMAND, ID_RENAME), editItem);
    recalc();
    placeEditor();
    // The list takes back the focus the editor had.
    if (editField && editField->hasFocus()) setFocus();
    invalidateWhole();
    editItem = nullptr;
}

// The list repaints what the editor uncovers and the frame around it.
static void repaintAroundEditor(FXQIconList* list, const FXWindow* editor) {
    // Two pixels on each side take in the frame, which lies one pixel outside the editor. An
    // editor at x 10 and 50 wide has its frame on x 9 and 60, and the repaint covers 8 to 61.
    list->invalidate(editor->getX() - 2, editor->getY() - 2, editor->getWidth() + 4, editor->getHeight() + 4);
}

// Brings the editor window in line with the edit state: hides it when no edit runs, otherwise puts
// it over the label and shows it. Call it after a change to the edit state, the layout or the
// editor's text.
void FXQIconList::placeEditor() {
    if (!editField) return;
    if (!editing || !editItem) {
        if (editField->shown()) {
            editField->hide();
            repaintAroundEditor(this, editField);
        }
        return;
    }
    FXRect text = editItem->getTextRect(editColumn);
    // The rectangle is the item's own; in the row styles its x already
    // counts the item's place in the group, which the mapping adds again.
    if (viewStyle <= ICONSTYLE_DETAILS) text.x -= editItem->getX();
    FXPoint origin{0, 0};
    editItem->toViewPoint(origin);
    text.x += origin.x;
    text.y += origin.y;
    const int32_t left = editField->getMarginLeft();
    const int32_t top = editField->getMarginTop();
    // The editor is shifted and widened by its margins so that its text falls on the label's text.
    // With the label at x 40 and a left margin of 2 it starts at 38.
    int32_t x = text.x - left;
    int32_t y = text.y - top;
    int32_t w = text.w + left + editField->getMarginRight();
    int32_t h = text.h + top + editField->getMarginBottom();
    const int32_t viewportWidth = getViewportWidth();
    const int32_t viewportHeight = getViewportHeight();
    // In the row styles the editor grows with its text but not below the label's width. At x 38
    // with 90 wanted and a viewport of 120, it would end at 128, so the width becomes 120 - 38 - 1
    // = 81.
    if (viewStyle <= ICONSTYLE_DETAILS) {
        const int32_t wanted = editField->getDefaultWidth();
        if (wanted > w) w = wanted;
        // A row wider than the viewport does not carry the editor past it.
        if (x + w > viewportWidth - 1) w = viewportWidth - x - 1;
    } else {
        // In the wrapping styles the width stays within the label's box and the height follows
        // from it. An editor 20 high over a label of 40 starts 10 lower, in the middle.
        w = std::min(w, editField->getDefaultWidth());
        h = editField->getDefaultHeight(w);
        if (y + h > viewportHeight - 1) h = viewportHeight - y - 1;
        if (h < text.h) y = text.y + (text.h - h) / 2;
    }
    // A label at or past the viewport's edge can give zero or a negative size above.
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Runs on every change of the text, so an editor already in place is left alone and nothing is
    // repainted.
    if (editField->shown() && editField->getX() == x && editField->getY() == y && editField->getWidth() == w &&
        editField->getHeight() == h)
        return;
    // Repaints the old place before the move and the new one after it, since the editor's geometry
    // is the only record of where it was.
    repaintAroundEditor(this, editField);
    editField->position(x, y, w, h);
    if (!editField->shown()) editField->show();
    repaintAroundEditor(this, editField);
}

void FXQIconList::drawEditorFrame(FXDC& dc) {
    if (!editing || !editField || !editField->shown()) return;
    dc.setForeground(kEditorFrame);
    dc.drawRectangle(editField->getX() - 1, editField->getY() - 1, editField->getWidth() + 1,
                     editField->getHeight() + 1);
}

// ---- messages

long FXQIconList::onEditorChanged(FXObject*, FXSelector, void*) {
    // The editor's wanted size follows its text, so it is placed anew, after the layout is brought
    // up to date.
    recalc();
    placeEditor();
    return 1;
}

long FXQIconList::onEditorConfigure(FXObject*, FXSelector, void*) {
    if (editField) repaintAroundEditor(this, editField);
    return 1;
}

// The new text is put into the item before the target is asked, so the target finds it there. An
// answer of zero, or having no target at all, brings the old text back.
long FXQIconList::onCmdRename(FXObject*, FXSelector, void* data) {
    auto* item = static_cast<FXQIconItem*>(data);
    if (!item || !editField) return 0;
    const FXWString old = item->getColumnText(editColumn);
    item->setColumnText(editColumn, editField->getText());
    long answer = 0;
    if (target_) answer = target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), item);
    if (!answer) {
        item->setColumnText(editColumn, old);
        return 0;
    }
    return 1;
}

// Keeps the press position for the click handlers, which find the check column or the part of a
// group header from it. A press during an edit only accepts the edit and does not reach the base
// class.
long FXQIconList::onListLeftBtnPress(FXObject* sender, FXSelector selector, void* data) {
    if (const auto* event = static_cast<const FXEvent*>(data))
        pressPoint = FXPoint{static_cast<int16_t>(event->win_x), static_cast<int16_t>(event->win_y)};
    if (editing) {
        endEdit(true);
        return 1;
    }
    return FXQBrowserView::onLeftBtnPress(sender, selector, data);
}

long FXQIconList::onListFocusSelf(FXObject* sender, FXSelector selector, void* data) {
    // Focus coming back to the list accepts the edit, in CATEGORY too, where the focus itself is
    // then not taken.
    if (editing) endEdit(true);
    // In CATEGORY a click does not take the focus.
    if (viewStyle == ICONSTYLE_CATEGORY) return 0;
    return FXWindow::onFocusSelf(sender, selector, data);
}
