// The text widget's record, construction, stream form, setters and marks.
#include "widgets/text.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"

namespace {

using T = FXText;

// Many rows send a whole range of ids to one handler, so the order of the ids in their declaration
// matters: an id added between two range ends is routed there too. The toggles have one range for
// commands but two for updates, so a new toggle must be checked against both.
const FXMapEntry kTextMap[] = {
    fxMapRow(SEL_UPDATE, 0, &T::onUpdate),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &T::onLeftBtnPress),
    fxMapRow(SEL_LEFTBUTTONRELEASE, 0, &T::onLeftBtnRelease),
    fxMapRow(SEL_MIDDLEBUTTONPRESS, 0, &T::onMiddleBtnPress),
    fxMapRow(SEL_MIDDLEBUTTONRELEASE, 0, &T::onMiddleBtnRelease),
    fxMapRow(SEL_RIGHTBUTTONPRESS, 0, &T::onRightBtnPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &T::onRightBtnRelease),
    fxMapRow(SEL_MOTION, 0, &T::onMotion),
    fxMapRow(SEL_UNGRABBED, 0, &T::onUngrabbed),
    fxMapRow(SEL_SELECTION_LOST, 0, &T::onSelectionLost),
    fxMapRow(SEL_SELECTION_GAINED, 0, &T::onSelectionGained),
    fxMapRow(SEL_SELECTION_REQUEST, 0, &T::onSelectionRequest),
    fxMapRow(SEL_BEGINDRAG, 0, &T::onBeginDrag),
    fxMapRow(SEL_ENDDRAG, 0, &T::onEndDrag),
    fxMapRow(SEL_DRAGGED, 0, &T::onDragged),
    fxMapRow(SEL_CLIPBOARD_LOST, 0, &T::onClipboardLost),
    fxMapRow(SEL_CLIPBOARD_GAINED, 0, &T::onClipboardGained),
    fxMapRow(SEL_CLIPBOARD_REQUEST, 0, &T::onClipboardRequest),
    fxMapRow(SEL_DND_ENTER, 0, &T::onDNDEnter),
    fxMapRow(SEL_DND_LEAVE, 0, &T::onDNDLeave),
    fxMapRow(SEL_DND_DROP, 0, &T::onDNDDrop),
    fxMapRow(SEL_DND_MOTION, 0, &T::onDNDMotion),
    fxMapRow(SEL_DND_REQUEST, 0, &T::onDNDRequest),
    fxMapRow(SEL_TIMEOUT, FXWindow::ID_AUTOSCROLL, &T::onAutoScroll),
    fxMapRow(SEL_FOCUSIN, 0, &T::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &T::onFocusOut),
    fxMapRow(SEL_TIMEOUT, FXWindow::ID_BLINK, &T::onBlink),
    fxMapRow(SEL_KEYPRESS, 0, &T::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &T::onKeyRelease),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_HELP, &T::onQueryHelp),
    fxMapRow(SEL_UPDATE, FXWindow::ID_QUERY_TIP, &T::onQueryTip),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETSTRINGVALUE, &T::onCmdSetStringValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETSTRINGVALUE, &T::onCmdGetStringValue),
    fxMapRange(SEL_COMMAND, T::ID_CURSOR_TOP, T::ID_SCROLL_DOWN, &T::onCmdMove),
    fxMapRow(SEL_COMMAND, T::ID_MARK, &T::onCmdSelect),
    fxMapRow(SEL_COMMAND, T::ID_EXTEND, &T::onCmdSelect),
    fxMapRange(SEL_COMMAND, T::ID_OVERST_STRING, T::ID_INSERT_TAB, &T::onCmdEdit),
    fxMapRange(SEL_COMMAND, T::ID_CUT_SEL, T::ID_PASTE_SEL, &T::onCmdTransfer),
    fxMapRow(SEL_COMMAND, T::ID_DELETE_SEL, &T::onCmdEdit),
    fxMapRange(SEL_COMMAND, T::ID_SELECT_CHAR, T::ID_SELECT_MATCHING, &T::onCmdSelect),
    fxMapRange(SEL_COMMAND, T::ID_SELECT_BRACE, T::ID_SELECT_ANG, &T::onCmdBlock),
    fxMapRow(SEL_COMMAND, T::ID_DESELECT_ALL, &T::onCmdSelect),
    fxMapRange(SEL_COMMAND, T::ID_BACKSPACE, T::ID_DELETE_LINE, &T::onCmdEdit),
    fxMapRange(SEL_COMMAND, T::ID_TOGGLE_EDITABLE, T::ID_TOGGLE_AUTOINDENT, &T::onCmdSetting),
    fxMapRange(SEL_COMMAND, T::ID_CLEAN_INDENT, T::ID_SHIFT_TABRIGHT, &T::onCmdShift),
    fxMapRange(SEL_COMMAND, T::ID_UPPER_CASE, T::ID_LOWER_CASE, &T::onCmdCase),
    fxMapRange(SEL_COMMAND, T::ID_GOTO_MATCHING, T::ID_GOTO_SELECTED, &T::onCmdGoto),
    fxMapRow(SEL_COMMAND, T::ID_GOTO_LINE, &T::onCmdGotoLine),
    fxMapRange(SEL_COMMAND, T::ID_SEARCH_FORW_SEL, T::ID_SEARCH_BACK_SEL, &T::onCmdSearchSel),
    fxMapRow(SEL_COMMAND, T::ID_SEARCH, &T::onCmdSearch),
    fxMapRow(SEL_COMMAND, T::ID_REPLACE, &T::onCmdReplace),
    fxMapRange(SEL_COMMAND, T::ID_LEFT_BRACE, T::ID_RIGHT_ANG, &T::onCmdBlock),
    fxMapRange(SEL_UPDATE, T::ID_CUT_SEL, T::ID_COPY_SEL, &T::onUpdHaveSelection),
    fxMapRow(SEL_UPDATE, T::ID_DELETE_SEL, &T::onUpdHaveSelection),
    fxMapRange(SEL_UPDATE, T::ID_UPPER_CASE, T::ID_LOWER_CASE, &T::onUpdHaveSelection),
    fxMapRow(SEL_UPDATE, T::ID_PASTE_SEL, &T::onUpdPaste),
    fxMapRange(SEL_UPDATE, T::ID_TOGGLE_EDITABLE, T::ID_TOGGLE_OVERSTRIKE, &T::onUpdToggle),
    fxMapRange(SEL_UPDATE, T::ID_TOGGLE_HARD_TABS, T::ID_TOGGLE_AUTOINDENT, &T::onUpdToggle),
    fxMapRange(SEL_UPDATE, T::ID_CURSOR_ROW, T::ID_TAB_COLUMNS, &T::onUpdInteger),
    fxMapRange(SEL_UPDATE, T::ID_TEXT_FORE_COLOR, T::ID_TEXT_CURSOR_COLOR, &T::onUpdColor),
};

// The application's text cursor among its default cursors.
constexpr int32_t kTextCursorIndex = 2;
// The gap an edit leaves beyond what it needs.
constexpr int32_t kGapSlack = 80;
// Number of 16-bit units load asks for at a time, which limits how far the buffer can run ahead of
// the data received.
constexpr int32_t kTextLoadChunk = 4096;
// The cursor's colour until set.
constexpr FXColor kDefaultCursorColor = 0xff0000c0;
// The ASCII punctuation but the underscore.
const char16_t kDelimiterText[] = u"~.,/\\`'!@#$%^&*()-=+{}|[]\":;<>?";
// Flags the constructor sets: return handled here, drops accepted, enabled.
constexpr uint32_t kTextWindowFlags = FLAG_OWNRETURN | FLAG_DROPOK | FLAG_ENABLED;

}  // namespace

FX_CLASS_RECORD(FXText, FXScrollArea, kTextMap, std::size(kTextMap))

FXText::FXText() {
    flags_ |= kTextWindowFlags;
    // The width table has to start out cleared here too, as no other constructor runs for this
    // object.
    clearWidths();
}

FXText::FXText(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x, int32_t y,
               int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {
    FXApp* app = getApp();
    flags_ |= kTextWindowFlags;
    target_ = target;
    message_ = selector;
    // An empty text is nothing but gap: the buffer holds kGapSlack units and gap_end_ equals its
    // size, since no text follows the gap.
    buffer_.assign(kGapSlack, 0);
    gap_end_ = kGapSlack;
    // One entry more than there are visible rows, so that the last row also has an end: a single
    // row needs two entries.
    row_starts_.assign(static_cast<size_t>(visible_rows_) + 1, 0);
    font_ = app->getNormalFont();
    text_color_ = app->getForeColor();
    sel_back_color_ = app->getSelbackColor();
    sel_text_color_ = app->getSelforeColor();
    cursor_color_ = kDefaultCursorColor;
    delimiters_.assign(FXWString(kDelimiterText));
    default_cursor_ = app->getDefaultCursor(kTextCursorIndex);
    drag_cursor_ = default_cursor_;
    // Only a read-only text keeps this option; for an editable one it is dropped, whatever the
    // caller passed.
    if (!(options_ & TEXT_READONLY)) options_ &= ~TEXT_CARET_SCROLLABLE;
    clearWidths();
}

FXText::~FXText() {
    // A timer left running would call a widget that is gone.
    if (blink_timer_ && getApp()) blink_timer_ = getApp()->removeTimeout(blink_timer_);
    // The shared iterators must not be left reading freed units.
    FXApp* app = getApp();
    // The version fields are nonzero only if this widget has used the iterators, so others skip
    // the search. Both iterators belong to the application and outlive this object.
    if (app && (line_iterator_version_ || word_iterator_version_)) {
        for (icu::BreakIterator* iterator : {app->getLineBreakIterator(), app->getWordBreakIterator()}) {
            if (!iterator) continue;
            UErrorCode status = U_ZERO_ERROR;
            UText held = UTEXT_INITIALIZER;
            // Fetches the text the iterator is reading now. Another widget may have taken it over
            // since, so it is reset only if its context is this very buffer.
            iterator->getUText(&held, status);
            const bool ours = U_SUCCESS(status) && !buffer_.empty() && held.context == buffer_.data();
            // Closed on both paths, but only after context has been compared.
            utext_close(&held);
            if (!ours) continue;
            // Static because the iterator keeps referring to the string after setText returns; a
            // local one would leave it with a dangling reference again.
            static const icu::UnicodeString nothing;
            iterator->setText(nothing);
        }
    }
}

// Sets each cached width to -1, which no measured width can be. This must follow each change of
// font_, or widths of the old font would go on being used. It can be const because the table is
// only a cache.
void FXText::clearWidths() const { std::fill(std::begin(narrow_widths_), std::end(narrow_widths_), -1); }

// The stream form: the window's part, then the text and the settings.

void FXText::save(FXStream& store) const {
    // The order of the fields is the format: load reads them back in the same sequence, so the two
    // have to be changed together.
    FXScrollArea::save(store);
    store.save(length_);
    // Going through charAt writes the text as one run of 16-bit units, so where the gap happens to
    // lie leaves no trace in the stream.
    for (int32_t i = 0; i < length_; ++i) store.save(static_cast<uint16_t>(charAt(i)));
    store.save(visible_rows_);
    // Writes visible_rows_ + 1 starts whatever the size of the table, because load works out how
    // many to read from the row count alone. Missing entries are filled with the end of the text.
    for (int32_t i = 0; i <= visible_rows_; ++i)
        store.save(i < static_cast<int32_t>(row_starts_.size()) ? row_starts_[static_cast<size_t>(i)] : length_);
    store.save(wrap_columns_).save(tab_columns_);
    store.save(margin_top_).save(margin_bottom_).save(margin_left_).save(margin_right_);
    delimiters_.save(store);
    store.saveObject(font_);
    store.save(text_color_).save(sel_back_color_).save(sel_text_color_).save(cursor_color_);
    store.saveWString(help_text_);
    store.saveWString(tip_text_);
    store.save(match_time_);
}

// Replaces the whole state with what save wrote. Values that size a buffer or serve as an index
// are brought into range before use, and the text must be read before the row starts, which are
// limited by its length.
void FXText::load(FXStream& store) {
    FXScrollArea::load(store);
    int32_t length = 0;
    store.load(length);
    // A negative length or an earlier stream error gives an empty text and marks the stream as
    // bad.
    if (length < 0 || store.status() != STREAM_OK) {
        store.setError(STREAM_BAD_DATA);
        length = 0;
    }
    // The text grows as its units come, so a damaged length costs neither
    // memory nor time beyond the data that is really there.
    buffer_.clear();
    int32_t loaded = 0;
    while (loaded < length && store.status() == STREAM_OK) {
        // A length of 10000 is read as 4096, 4096 and 1808 units. If the stream claims far more
        // but ends after 5000, the second part fails, the buffer has grown to 8192 at most and
        // 4096 units are kept.
        const int32_t part = std::min(length - loaded, kTextLoadChunk);
        buffer_.resize(static_cast<size_t>(loaded + part));
        // The size is passed in bytes, two for each unit.
        store.load16(buffer_.data() + loaded, 2 * static_cast<size_t>(part));
        // A part that failed is not counted, so its units are never taken for text.
        if (store.status() == STREAM_OK) loaded += part;
    }
    length = loaded;
    // Cuts off a failed part and adds the gap in one step. All the text then lies before the gap:
    // 10 units give a buffer of 90, with the gap from 10 to 90.
    buffer_.resize(static_cast<size_t>(length) + kGapSlack, 0);
    length_ = gap_start_ = length;
    gap_end_ = length + kGapSlack;
    int32_t rows = 0;
    store.load(rows);
    // The count decides the size of row_starts_ below, so anything outside 1 to 65536 falls back
    // to 1 before memory is taken for it.
    if (rows < 1 || rows > 0x10000) {
        if (rows != 0) store.setError(STREAM_BAD_DATA);
        rows = 1;
    }
    visible_rows_ = rows;
    row_starts_.assign(static_cast<size_t>(rows) + 1, 0);
    for (int32_t& start : row_starts_) {
        store.load(start);
        // Row starts are positions in the text, so each is held within it: with 100 units loaded,
        // a stored 250 becomes 100.
        start = std::clamp(start, 0, length_);
    }
    store.load(wrap_columns_).load(tab_columns_);
    // The same lower limit of 1 that setWrapColumns and setTabColumns apply, so the stream cannot
    // bring in a width of zero columns.
    wrap_columns_ = std::max(wrap_columns_, 1);
    tab_columns_ = std::max(tab_columns_, 1);
    store.load(margin_top_).load(margin_bottom_).load(margin_left_).load(margin_right_);
    delimiters_.load(store);
    store.loadObject(font_);
    store.load(text_color_).load(sel_back_color_).load(sel_text_color_).load(cursor_color_);
    store.loadWString(help_text_);
    store.loadWString(tip_text_);
    store.load(match_time_);
    // The content is new even if its length is the same, so the version moves on; the cached
    // widths go because the font may be a different one.
    ++text_version_;
    clearWidths();
}

// Style and setters.

uint32_t FXText::getTextStyle() const { return options_ & TEXT_STYLE_MASK; }

void FXText::setTextStyle(uint32_t style) {
    // Only style bits can be changed here; anything else in the argument is dropped and the other
    // options survive.
    const uint32_t options = (options_ & ~TEXT_STYLE_MASK) | (style & TEXT_STYLE_MASK);
    if (options == options_) return;
    options_ = options;
    recalc();
    invalidateWhole();
}

// Changes the option bit alone, with no new layout and no repaint.
void FXText::setEditable(bool editable) {
    if (editable)
        options_ &= ~TEXT_READONLY;
    else
        options_ |= TEXT_READONLY;
}

// Converts columns to pixels by the width of a space: at 7 pixels, 8 tab columns give 56 and 80
// wrap columns give 560. Without TEXT_FIXEDWRAP wrap_width_ is left as it was. It has to run again
// whenever the font or either column count changes.
void FXText::updateWidths() {
    tab_width_ = spaceWidth() * tab_columns_;
    if (options_ & TEXT_FIXEDWRAP) wrap_width_ = spaceWidth() * wrap_columns_;
}

void FXText::setFont(FXFont* font) {
    // A text cannot work without a font, so null is reported through fxfatal rather than ignored.
    if (!font) fxfatal("%s::setFont: NULL font specified.\n", getClassName());
    if (font == font_) return;
    font_ = font;
    // Must come before updateWidths, which measures a space and would otherwise get the old font's
    // width.
    clearWidths();
    recalc();
    updateWidths();
    recalc();
    invalidateWhole();
}

// The margins move the text, so a change needs both a new layout and a full repaint; an unchanged
// value costs neither. The other three margin setters follow the same pattern.
void FXText::setMarginTop(int32_t pixels) {
    if (pixels == margin_top_) return;
    margin_top_ = pixels;
    recalc();
    invalidateWhole();
}

void FXText::setMarginBottom(int32_t pixels) {
    if (pixels == margin_bottom_) return;
    margin_bottom_ = pixels;
    recalc();
    invalidateWhole();
}

void FXText::setMarginLeft(int32_t pixels) {
    if (pixels == margin_left_) return;
    margin_left_ = pixels;
    recalc();
    invalidateWhole();
}

void FXText::setMarginRight(int32_t pixels) {
    if (pixels == margin_right_) return;
    margin_right_ = pixels;
    recalc();
    invalidateWhole();
}

void FXText::setWrapColumns(int32_t columns) {
    // Raised to 1 before the comparison, so that 0 or a negative number counts as no change when
    // the value is 1 already.
    columns = std::max(columns, 1);
    if (columns == wrap_columns_) return;
    wrap_columns_ = columns;
    updateWidths();
    recalc();
    invalidateWhole();
}

void FXText::setTabColumns(int32_t columns) {
    columns = std::max(columns, 1);
    if (columns == tab_columns_) return;
    tab_columns_ = columns;
    // Brings tab_width_ in line with the new count before the layout that depends on it.
    updateWidths();
    recalc();
    invalidateWhole();
}

// Stores a wish for the default size, with negative values taken as 0. It is separate from
// visible_rows_, the number of rows that row_starts_ describes.
void FXText::setVisibleRows(int32_t rows) {
    rows = std::max(rows, 0);
    if (rows == visible_rows_hint_) return;
    visible_rows_hint_ = rows;
    recalc();
}

void FXText::setVisibleColumns(int32_t columns) {
    columns = std::max(columns, 0);
    if (columns == visible_columns_hint_) return;
    visible_columns_hint_ = columns;
    recalc();
}

// Colours do not affect sizes, so a repaint is enough and recalc is not called; the two selection
// colours are handled alike.
void FXText::setTextColor(FXColor colour) {
    if (colour == text_color_) return;
    text_color_ = colour;
    invalidateWhole();
}

void FXText::setSelBackColor(FXColor colour) {
    if (colour == sel_back_color_) return;
    sel_back_color_ = colour;
    invalidateWhole();
}

void FXText::setSelTextColor(FXColor colour) {
    if (colour == sel_text_color_) return;
    sel_text_color_ = colour;
    invalidateWhole();
}

void FXText::setCursorColor(FXColor colour) {
    if (colour == cursor_color_) return;
    // Noted before the cursor is taken off, so that the last call can put it back only if it was
    // showing.
    const uint32_t shown = flags_ & FLAG_TEXT_CURSOR;
    // The cursor is removed while the old colour is still set, and drawn again in the new one.
    drawCursor(0);
    cursor_color_ = colour;
    drawCursor(shown);
}

// Marks.

void FXText::computeCursorRow() {
    // The column is the distance in text units from the start of the row: position 57 in a row
    // starting at 50 gives 7. It is not a pixel offset.
    cursor_col_ = cursor_pos_ - rowStartOf(cursor_pos_);
    cursor_row_ = rowOf(cursor_pos_);
}

void FXText::setCursorPos(int32_t pos) {
    // A position outside the text moves to the nearest end, so callers may pass the result of a
    // calculation without checking it first.
    pos = std::clamp(pos, 0, length_);
    if (pos == cursor_pos_) return;
    const uint32_t shown = flags_ & FLAG_TEXT_CURSOR;
    // Must happen before cursor_pos_ changes, as the cursor has to be erased where it was drawn.
    drawCursor(0);
    cursor_pos_ = pos;
    computeCursorRow();
    // Forgets the preferred column, -1 being no valid one. A call that leaves the position
    // unchanged returns earlier and keeps it.
    pref_col_ = -1;
    drawCursor(shown);
}

bool FXText::isPosSelected(int32_t pos) const {
    // Both ends count: for a selection from 5 to 9, positions 5 and 9 give true and 10 gives
    // false. Without a selection the stored bounds are not looked at.
    return hasSelection() && sel_start_pos_ <= pos && pos <= sel_end_pos_;
}

long FXText::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    FXScrollArea::onUpdate(sender, selector, data);
    // Reports the update as handled whatever the base class returned.
    return 1;
}
