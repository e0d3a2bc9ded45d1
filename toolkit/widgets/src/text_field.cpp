// The text field's data, setters, focus, data exchange and value commands.
#include "widgets/text_field.h"

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "widgets/label.h"

namespace {

using F = FXTextField;

// Ties message types and ids to the handlers. Rows with id 0 take events from the window system
// and the field itself, SEL_UPDATE rows answer widgets that want to show the field's state, and
// SEL_COMMAND rows hold the operations that command() and other objects call by id. Gaining and
// losing the selection share a handler, as both come down to a repaint.
const FXMapEntry kTextFieldMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &F::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &F::onKeyRelease),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &F::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &F::onLeftBtnRelease),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &F::onMiddleBtnPress),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &F::onMiddleBtnRelease),
    fxMapRow(SEL_MOTION, 0, &F::onMotion),
    fxMapRow(SEL_FOCUSIN, 0, &F::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &F::onFocusOut),
    fxMapRow(SEL_FOCUS_SELF, 0, &F::onFocusSelf),
    fxMapRow(SEL_SELECTION_LOST, 0, &F::onSelectionChanged),
    fxMapRow(SEL_SELECTION_GAINED, 0, &F::onSelectionChanged),
    fxMapRow(SEL_SELECTION_REQUEST, 0, &F::onSelectionRequest),
    fxMapRow(SEL_CLIPBOARD_LOST, 0, &F::onClipboardLost),
    fxMapRow(SEL_CLIPBOARD_GAINED, 0, &F::onClipboardGained),
    fxMapRow(SEL_CLIPBOARD_REQUEST, 0, &F::onClipboardRequest),
    fxMapRow(SEL_TIMEOUT, FXWindow::ID_AUTOSCROLL, &F::onAutoScroll),
    fxMapRow(SEL_TIMEOUT, FXWindow::ID_BLINK, &F::onBlink),
    fxMapRow(SEL_VERIFY, 0, &F::onVerify),
    fxMapRow(SEL_CHANGED, 0, &F::onChanged),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &F::onQueryTip),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &F::onQueryHelp),
    fxMapRow(SEL_UPDATE, F::ID_TOGGLE_EDITABLE, &F::onUpdToggleEditable),
    fxMapRow(SEL_UPDATE, F::ID_TOGGLE_OVERSTRIKE, &F::onUpdToggleOverstrike),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &F::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &F::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETREALVALUE, &F::onCmdSetRealValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE, &F::onCmdSetStringValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &F::onCmdGetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETREALVALUE, &F::onCmdGetRealValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE, &F::onCmdGetStringValue),
    fxMapRow(SEL_COMMAND, F::ID_CURSOR_HOME, &F::onCmdCursorHome),
    fxMapRow(SEL_COMMAND, F::ID_CURSOR_END, &F::onCmdCursorEnd),
    fxMapRow(SEL_COMMAND, F::ID_CURSOR_RIGHT, &F::onCmdCursorRight),
    fxMapRow(SEL_COMMAND, F::ID_CURSOR_LEFT, &F::onCmdCursorLeft),
    fxMapRow(SEL_COMMAND, F::ID_MARK, &F::onCmdMark),
    fxMapRow(SEL_COMMAND, F::ID_EXTEND, &F::onCmdExtend),
    fxMapRow(SEL_COMMAND, F::ID_SELECT_ALL, &F::onCmdSelectAll),
    fxMapRow(SEL_COMMAND, F::ID_DESELECT_ALL, &F::onCmdDeselectAll),
    fxMapRow(SEL_COMMAND, F::ID_CUT_SEL, &F::onCmdCutSel),
    fxMapRow(SEL_COMMAND, F::ID_COPY_SEL, &F::onCmdCopySel),
    fxMapRow(SEL_COMMAND, F::ID_PASTE_SEL, &F::onCmdPasteSel),
    fxMapRow(SEL_COMMAND, F::ID_DELETE_SEL, &F::onCmdDeleteSel),
    fxMapRow(SEL_COMMAND, F::ID_OVERST_STRING, &F::onCmdOverstString),
    fxMapRow(SEL_COMMAND, F::ID_INSERT_STRING, &F::onCmdInsertString),
    fxMapRow(SEL_COMMAND, F::ID_BACKSPACE, &F::onCmdBackspace),
    fxMapRow(SEL_COMMAND, F::ID_DELETE, &F::onCmdDelete),
    fxMapRow(SEL_COMMAND, F::ID_TOGGLE_EDITABLE, &F::onCmdToggleEditable),
    fxMapRow(SEL_COMMAND, F::ID_TOGGLE_OVERSTRIKE, &F::onCmdToggleOverstrike),
};

// The text cursor of the application's default cursors.
constexpr int32_t kTextCursor = 2;
// The thick-frame bit a text field never takes.
constexpr uint32_t kThickFrameBit = 0x4000;

}  // namespace

// The row count is taken from the table, so rows can be added without touching this line.
FX_CLASS_RECORD(FXTextField, FXFrame, kTextFieldMap, std::size(kTextFieldMap))

FXTextField::FXTextField() { flags_ |= FLAG_ENABLED; }

// Takes the font and colours from the application, so the application must exist by then. The
// thick-frame bit is stripped before the base class sees the options, and a negative column count
// becomes 0.
FXTextField::FXTextField(FXWindow* parent, int32_t columns, FXObject* target, uint32_t selector, uint32_t options,
                         int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                         int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options & ~kThickFrameBit, x, y, w, h, padleft, padright, padtop, padbottom) {
    FXApp* app = getApp();
    flags_ |= FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    // The text cursor is set only if the field takes both focus and clicks; otherwise the cursors
    // of the base class stay.
    if (!(options_ & (TEXTFIELD_NO_FOCUS | TEXTFIELD_NO_CLICK))) {
        default_cursor_ = app->getDefaultCursor(kTextCursor);
        drag_cursor_ = default_cursor_;
    }
    back_color_ = app->getBackColor();
    font_ = app->getNormalFont();
    text_color_ = app->getForeColor();
    selback_color_ = app->getSelbackColor();
    seltext_color_ = app->getSelforeColor();
    columns_ = columns < 0 ? 0 : columns;
}

// Nothing is drawn on the way out.
FXTextField::~FXTextField() {
    // The timers would otherwise go on to call a field that is gone. They are removed directly,
    // because stopBlink would also draw.
    if (blink_timer_) blink_timer_ = getApp()->removeTimeout(blink_timer_);
    if (scroll_timer_) scroll_timer_ = getApp()->removeTimeout(scroll_timer_);
}

// The order of the fields is the format: load reads them in the same order, so a change here needs
// the same change there.
void FXTextField::save(FXStream& store) const {
    FXFrame::save(store);
    store.saveWString(text_);
    store.saveObject(font_);
    store.save(text_color_).save(selback_color_).save(seltext_color_).save(columns_);
    store.saveWString(help_);
    store.saveWString(tip_);
}

void FXTextField::load(FXStream& store) {
    FXFrame::load(store);
    store.loadWString(text_);
    store.loadObject(font_);
    store.load(text_color_).load(selback_color_).load(seltext_color_).load(columns_);
    store.loadWString(help_);
    store.loadWString(tip_);
    // A cursor left from before may lie beyond the new text. Anchor and cursor end up at the same
    // place, so nothing is selected.
    cursor_ = anchor_ = clampPosition(cursor_, text_.length());
}

void FXTextField::create() {
    FXFrame::create();
    if (font_) font_->create();
}

bool FXTextField::canFocus() const { return !(options_ & TEXTFIELD_NO_FOCUS); }

// The target's GUI updates must not overwrite text under edit.
void FXTextField::setFocus() {
    FXFrame::setFocus();
    flags_ &= ~FLAG_UPDATE;
}

void FXTextField::killFocus() {
    FXFrame::killFocus();
    // Updates from the target are let in again before the change is sent, so that the target's
    // answer can reach the field.
    flags_ |= FLAG_UPDATE;
    flushChange();
}

void FXTextField::flushChange() {
    // Reports a pending edit at most once. The flag is cleared before the target is called, so a
    // call back into here finds nothing to send. With TEXTFIELD_ENTER_ONLY the edit is forgotten
    // without a message.
    if (!(flags_ & FLAG_CHANGED)) return;
    flags_ &= ~FLAG_CHANGED;
    if (!(options_ & TEXTFIELD_ENTER_ONLY)) notify(SEL_COMMAND);
}

void FXTextField::enable() {
    // A field that is already enabled is not repainted; disable works the same way.
    if (flags_ & FLAG_ENABLED) return;
    FXFrame::enable();
    invalidateWhole();
}

void FXTextField::disable() {
    if (!(flags_ & FLAG_ENABLED)) return;
    FXFrame::disable();
    invalidateWhole();
}

// A copy travels, so that a target that sets the text meanwhile does not
// pull the characters from under its own feet.
void FXTextField::notify(uint32_t type) {
    if (!target_) return;
    // The copy lives until the dispatch returns, so a target that wants to keep the text has to
    // copy it.
    FXWString sent(text_);
    target_->dispatchMessage(this, fxsel(type, message_), const_cast<char16_t*>(sent.getTerminatedBuffer()));
}

// Runs one of the field's own commands by way of the message map, with the field as the sender.
long FXTextField::command(uint32_t id, void* data) { return dispatchMessage(this, fxsel(SEL_COMMAND, id), data); }

// Setters.

void FXTextField::setText(const FXWString& text) {
    // The same text again changes nothing: cursor, selection and a pending change stay as they
    // are.
    if (text == text_) return;
    // Text set by the program is not the user's edit, so a pending change is dropped and
    // flushChange will not report it.
    flags_ &= ~FLAG_CHANGED;
    text_ = text;
    // The ends are clamped against the new text, so text_ must be set first. With anchor 8, cursor
    // 6 and a new text of length 5, both become 5 and the selection is given up.
    anchor_ = clampPosition(anchor_, text_.length());
    cursor_ = clampPosition(cursor_, text_.length());
    if (anchor_ == cursor_) releaseSelection();
    // Laid out before the cursor is scrolled into view, which needs the new measures.
    if (created()) layout();
    makePositionVisible(cursor_);
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
}

void FXTextField::setFont(FXFont* font) {
    // A null font is a fatal error. The field just keeps the pointer, and its destructor does not
    // delete the font.
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    font_ = font;
    recalc();
    invalidateWhole();
}

void FXTextField::setTextColor(FXColor colour) {
    text_color_ = colour;
    invalidateWhole();
}

void FXTextField::setSelBackColor(FXColor colour) {
    selback_color_ = colour;
    invalidateWhole();
}

void FXTextField::setSelTextColor(FXColor colour) {
    seltext_color_ = colour;
    invalidateWhole();
}

void FXTextField::setCursorPos(int32_t position) {
    position = clampPosition(position, text_.length());
    if (position == cursor_) return;
    // The caret is erased while cursor_ still says where it was drawn, and it comes back only in
    // an editable field with focus.
    drawCursor(0);
    cursor_ = position;
    if (isEditable() && hasFocus()) drawCursor(FLAG_CARET);
}

// Moves the anchor without a repaint and without touching ownership of the selection;
// extendSelection does both.
void FXTextField::setAnchorPos(int32_t position) { anchor_ = clampPosition(position, text_.length()); }

// Makes the stretch between anchor and cursor the selection. The position is merely compared with
// the anchor and not stored, so callers move the cursor first, as selectAll does.
void FXTextField::extendSelection(int32_t position) {
    position = clampPosition(position, text_.length());
    if (position == anchor_) {
        releaseSelection();
        // With nothing left to select, whichever window of the application owns the selection
        // gives it up too.
        if (FXWindow* owner = getApp()->exchange().selection_owner) owner->releaseSelection();
    } else if (!hasSelection()) {
        acquireSelection(&stringType, 1);
    }
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
}

// Tells whether there was a selection to give up. The anchor stays where it is.
bool FXTextField::killSelection() {
    if (!hasSelection()) return false;
    releaseSelection();
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return true;
}

void FXTextField::selectAll() {
    setAnchorPos(0);
    setCursorPos(text_.length());
    extendSelection(cursor_);
}

void FXTextField::setSelection(int32_t position, int32_t length) {
    // Both ends are clamped one by one: position 3 and length 9 in a text of length 5 select 3 to
    // 5. A negative length puts the cursor before the anchor.
    setAnchorPos(position);
    setCursorPos(position + length);
    extendSelection(cursor_);
}

bool FXTextField::isPosSelected(int32_t position) const {
    // Both ends count as selected: with 2 to 5 selected, position 5 is inside, and so is a cursor
    // that rests at the end.
    return hasSelection() && selectionStart() <= position && position <= selectionEnd();
}

// The blink runs only while the field can be typed into.
void FXTextField::setEditable(bool editable) {
    // Leaves early if nothing changes, so the blink is not started or stopped needlessly.
    if (editable == isEditable()) return;
    if (editable) {
        options_ &= ~TEXTFIELD_READONLY;
        // Without focus the blink waits for onFocusIn, which starts it in an editable field.
        if (hasFocus()) startBlink();
    } else {
        options_ |= TEXTFIELD_READONLY;
        stopBlink();
    }
}

void FXTextField::setNumColumns(int32_t count) {
    if (count < 0) count = 0;
    if (count == columns_) return;
    columns_ = count;
    // Scrolling starts over from 0 because the width it was worked out for no longer holds; the
    // two setters below do the same.
    shift_ = 0;
    layout();
    recalc();
    invalidateWhole();
}

void FXTextField::setTextStyle(uint32_t bits) {
    // Takes from bits just those under the mask and keeps the other options, so a stray bit cannot
    // make the field read-only unless the mask covers it.
    const uint32_t options = (options_ & ~TEXTFIELD_STYLE_MASK) | (bits & TEXTFIELD_STYLE_MASK);
    if (options == options_) return;
    options_ = options;
    shift_ = 0;
    recalc();
    invalidateWhole();
}

void FXTextField::setJustify(uint32_t bits) {
    // Works as setTextStyle does, on the justification bits.
    const uint32_t options = (options_ & ~TEXTFIELD_JUSTIFY_MASK) | (bits & TEXTFIELD_JUSTIFY_MASK);
    if (options == options_) return;
    options_ = options;
    shift_ = 0;
    recalc();
    invalidateWhole();
}

// The blink timer and the caret.

void FXTextField::startBlink() {
    // A running timer is kept, so repeated calls never leave two. The caret shows at once instead
    // of after the first interval.
    if (!blink_timer_) blink_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getBlinkSpeed()), this, ID_BLINK);
    drawCursor(FLAG_CARET);
}

void FXTextField::stopBlink() {
    if (blink_timer_) blink_timer_ = getApp()->removeTimeout(blink_timer_);
    // Comes after the timer is gone, so no blink brings the caret back.
    drawCursor(0);
}

long FXTextField::onBlink(FXObject*, FXSelector, void*) {
    blink_timer_ = nullptr;  // the timer that fell due is spent
    // Yields FLAG_CARET if the caret is hidden and 0 if it shows.
    drawCursor((flags_ & FLAG_CARET) ^ FLAG_CARET);
    // Each timer fires once and has to be asked for anew.
    blink_timer_ = getApp()->addTimeout(static_cast<int32_t>(getApp()->getBlinkSpeed()), this, ID_BLINK);
    return 0;
}

// Focus.

long FXTextField::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onFocusIn(sender, selector, data);
    // A read-only field takes the focus but shows no caret.
    if (isEditable()) startBlink();
    if (hasSelection()) invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

long FXTextField::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onFocusOut(sender, selector, data);
    stopBlink();
    if (hasSelection()) invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

// Focus moved by the keyboard selects the whole text; a click does not.
long FXTextField::onFocusSelf(FXObject* sender, FXSelector selector, void* data) {
    // If the base class does not take the focus, nothing is selected and the answer is 0.
    if (!FXFrame::onFocusSelf(sender, selector, data)) return 0;
    const auto* event = static_cast<const FXEvent*>(data);
    if (event && (event->type == SEL_KEYPRESS || event->type == SEL_KEYRELEASE)) command(ID_SELECT_ALL);
    return 1;
}

// Data exchange: what leaves the field never holds a password's characters.

FXWString FXTextField::handedOut(int32_t from, int32_t to) const {
    // Clamped before the comparison, so a range outside the text, like an empty or reversed one,
    // gives an empty string.
    from = clampPosition(from, text_.length());
    to = clampPosition(to, text_.length());
    if (to <= from) return FXWString();
    if (password()) {
        // One mask for each character: 2 to 5 gives three. The receiver learns the length but not
        // the text.
        FXWString masks;
        for (int32_t i = from; i < to; ++i) masks.append(kPasswordMask);
        return masks;
    }
    return FXWString(text_, from, to - from);
}

long FXTextField::onSelectionChanged(FXObject* sender, FXSelector selector, void* data) {
    // The target hears of the change first; its answer does not keep the field from repainting.
    FXFrame::onForwardTrue(sender, selector, data);
    invalidate(border_, border_, width_ - 2 * border_, height_ - 2 * border_);
    return 1;
}

long FXTextField::onSelectionRequest(FXObject* sender, FXSelector selector, void* data) {
    if (FXFrame::onForward(sender, selector, data)) return 1;
    const auto* event = static_cast<const FXEvent*>(data);
    // Serves stringType alone and answers 0 for other types or a missing event.
    if (!event || event->target != stringType) return 0;
    setDNDText(FROM_SELECTION, stringType, handedOut(selectionStart(), selectionEnd()));
    return 1;
}

long FXTextField::onClipboardLost(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onForwardTrue(sender, selector, data);
    // The kept text is of no use once another owner has the clipboard.
    clipboard_.remove();
    return 1;
}

long FXTextField::onClipboardGained(FXObject* sender, FXSelector selector, void* data) {
    FXFrame::onForwardTrue(sender, selector, data);
    return 1;
}

long FXTextField::onClipboardRequest(FXObject* sender, FXSelector selector, void* data) {
    if (const long answer = FXFrame::onForward(sender, selector, data)) return answer;
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event || event->target != stringType) return 0;
    // Gives out the text kept in clipboard_, not the current selection, so later edits and
    // selections do not change what is pasted.
    setDNDText(FROM_CLIPBOARD, stringType, clipboard_);
    return 1;
}

// Notifications and queries.

long FXTextField::onChanged(FXObject*, FXSelector, void* data) {
    // Passes the field's own message on under message_, with the field as the sender. It counts as
    // handled even without a target.
    if (target_) target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), data);
    return 1;
}

long FXTextField::onQueryTip(FXObject* sender, FXSelector, void*) {
    if (tip_.isEmpty() || !(flags_ & FLAG_TIP) || !sender) return 0;
    // Hands over a pointer to the string object, which is what ID_SETSTRINGVALUE takes;
    // ID_SETVALUE expects plain characters.
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &tip_);
    return 1;
}

long FXTextField::onQueryHelp(FXObject* sender, FXSelector, void*) {
    // As for the tip, an empty help text or a cleared flag answers 0.
    if (help_.isEmpty() || !(flags_ & FLAG_HELP) || !sender) return 0;
    sender->dispatchMessage(this, fxsel(SEL_COMMAND, ID_SETSTRINGVALUE), &help_);
    return 1;
}

namespace {

// Sets the check mark of a widget that asks for a toggle's state, and makes sure the widget is
// shown and enabled. Without a sender there is nobody to answer.
void answer_toggle(FXObject* sender, FXObject* field, bool on) {
    if (!sender) return;
    sender->dispatchMessage(field, fxsel(SEL_COMMAND, on ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK), nullptr);
    sender->dispatchMessage(field, fxsel(SEL_COMMAND, FXWindow::ID_SHOW), nullptr);
    sender->dispatchMessage(field, fxsel(SEL_COMMAND, FXWindow::ID_ENABLE), nullptr);
}

}  // namespace

long FXTextField::onUpdToggleEditable(FXObject* sender, FXSelector, void*) {
    answer_toggle(sender, this, isEditable());
    return 1;
}

long FXTextField::onUpdToggleOverstrike(FXObject* sender, FXSelector, void*) {
    answer_toggle(sender, this, (options_ & TEXTFIELD_OVERSTRIKE) != 0);
    return 1;
}

long FXTextField::onCmdToggleEditable(FXObject*, FXSelector, void*) {
    // Goes through setEditable rather than flipping the option, so that the blink timer follows.
    setEditable(!isEditable());
    return 1;
}

long FXTextField::onCmdToggleOverstrike(FXObject*, FXSelector, void*) {
    options_ ^= TEXTFIELD_OVERSTRIKE;
    return 1;
}

// Values.

long FXTextField::onCmdSetValue(FXObject*, FXSelector, void* data) {
    // Null clears the field here, whereas the typed setters below ignore it.
    setText(data ? FXWString(static_cast<const char16_t*>(data)) : FXWString());
    return 1;
}

long FXTextField::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    // The value must be an int32_t. Like the other setters it ends in setText, which sends no
    // message, so a target may set the field from its own handler.
    if (data) setText(FXWString::fromInt(*static_cast<const int32_t*>(data), 10));
    return 1;
}

long FXTextField::onCmdSetRealValue(FXObject*, FXSelector, void* data) {
    // The pointer must lead to a double; the wrong type would be misread, as nothing here can
    // check it.
    if (data) setText(FXWString::fromDouble(*static_cast<const double*>(data), 6, 2));
    return 1;
}

long FXTextField::onCmdSetStringValue(FXObject*, FXSelector, void* data) {
    if (data) setText(*static_cast<const FXWString*>(data));
    return 1;
}

long FXTextField::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    // The getters write the answer through data, which must point to a variable of the matching
    // type: int32_t here, double and FXWString below. Null is ignored.
    if (data) *static_cast<int32_t*>(data) = text_.toInt();
    return 1;
}

long FXTextField::onCmdGetRealValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<double*>(data) = text_.toDouble();
    return 1;
}

long FXTextField::onCmdGetStringValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<FXWString*>(data) = text_;
    return 1;
}

// Cursor movement and selection commands.

long FXTextField::onCmdCursorHome(FXObject*, FXSelector, void*) {
    setCursorPos(0);
    makePositionVisible(0);
    return 1;
}

long FXTextField::onCmdCursorEnd(FXObject*, FXSelector, void*) {
    setCursorPos(text_.length());
    makePositionVisible(cursor_);
    return 1;
}

long FXTextField::onCmdCursorRight(FXObject*, FXSelector, void*) {
    // May ask for one past the end; setCursorPos clamps it, so at the end the cursor stays.
    setCursorPos(cursor_ + 1);
    makePositionVisible(cursor_);
    return 1;
}

long FXTextField::onCmdCursorLeft(FXObject*, FXSelector, void*) {
    // At 0 this asks for -1, which is clamped back to 0.
    setCursorPos(cursor_ - 1);
    makePositionVisible(cursor_);
    return 1;
}

long FXTextField::onCmdMark(FXObject*, FXSelector, void*) {
    // First step of extending a selection by commands: mark the anchor, move the cursor, then send
    // ID_EXTEND.
    setAnchorPos(cursor_);
    return 1;
}

long FXTextField::onCmdExtend(FXObject*, FXSelector, void*) {
    extendSelection(cursor_);
    return 1;
}

long FXTextField::onCmdSelectAll(FXObject*, FXSelector, void*) {
    selectAll();
    // The cursor is at the end of the text now, so the view scrolls there.
    makePositionVisible(cursor_);
    return 1;
}

long FXTextField::onCmdDeselectAll(FXObject*, FXSelector, void*) {
    // Counts as handled whether or not anything was selected.
    killSelection();
    return 1;
}

long FXTextField::onKeyRelease(FXObject*, FXSelector, void* data) {
    // The target's own answer is passed back. A disabled field or one without a target answers 0,
    // leaving the key unhandled.
    if (isEnabled() && target_) return target_->dispatchMessage(this, fxsel(SEL_KEYRELEASE, message_), data);
    return 0;
}
