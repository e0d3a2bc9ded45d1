// The search dialog and its pattern field.
#include "diskeditor/search_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <unicode/ucnv.h>

#include "diskeditor/dialog_kit.h"
#include "diskeditor/dialogs.h"
#include "diskeditor/globals.h"
#include "diskeditor/search_request.h"
#include "runtime/message_catalogue.h"
#include "runtime/number_text.h"
#include "toolkit/app.h"
#include "toolkit/dc.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/keys.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/combo_box.h"
#include "widgets/frame.h"
#include "widgets/horizontal_frame.h"
#include "widgets/matrix.h"
#include "widgets/text_field.h"
#include "widgets/vertical_frame.h"

namespace {

constexpr std::uint32_t kSearchDecorations = DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER;
constexpr std::uint32_t kHexFieldColumns = 47;  // 16 bytes, two digits and a gap each, no gap after the last

// The last comparison each row makes is on the message type alone in practice: the id is 0, and
// the handlers below repaint, move the cursor or edit the record, while anything they do not
// consume goes on to FXScrollArea.
const FXMapEntry kHexFieldMap[] = {
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &de_hex_field::onLeftBtnPress),
    fxMapRow(SEL_FOCUSIN, 0, &de_hex_field::onFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &de_hex_field::onFocusOut),
    fxMapRow(SEL_KEYPRESS, 0, &de_hex_field::onKeyPress),
};

// Changes to ID_PATTERN arrive here from de_hex_field::notice, and the dialog also dispatches some
// of these messages to itself. Handlers that must tell the two apart compare the sender with this.
const FXMapEntry kSearchMap[] = {
    fxMapRow(SEL_CHANGED, de_search_dlg::ID_TEXT, &de_search_dlg::onTextChanged),
    fxMapRow(SEL_VERIFY, de_search_dlg::ID_TEXT, &de_search_dlg::onTextVerify),
    fxMapRow(SEL_CHANGED, de_search_dlg::ID_PATTERN, &de_search_dlg::onPatternChanged),
    fxMapRow(SEL_COMMAND, de_search_dlg::ID_CODEPAGE, &de_search_dlg::onCodePage),
    fxMapRow(SEL_COMMAND, de_search_dlg::ID_MATCH_CASE, &de_search_dlg::onMatchCase),
    fxMapRow(SEL_COMMAND, de_search_dlg::ID_FIXED_OFFSET, &de_search_dlg::onFixedOffset),
    fxMapRow(SEL_CHANGED, de_search_dlg::ID_OFFSET, &de_search_dlg::onOffsetChanged),
    fxMapRow(SEL_UPDATE, FXDialogBox::ID_ACCEPT, &de_search_dlg::onUpdOk),
    fxMapRow(SEL_COMMAND, de_search_dlg::ID_HELP, &de_search_dlg::onHelp),
};

// Takes a key code and gives its value as a hex digit, in either case, or -1 for any other key.
// For example 'c' and 'C' both give 12.
std::int32_t HexDigitValue(std::uint32_t code) {
    if (code >= '0' && code <= '9')
        return static_cast<std::int32_t>(code - '0');
    if (code >= 'a' && code <= 'f')
        return static_cast<std::int32_t>(code - 'a' + 10);
    if (code >= 'A' && code <= 'F')
        return static_cast<std::int32_t>(code - 'A' + 10);
    return -1;
}

// The length is passed along with the buffer, so the copy does not depend on a terminator.
icu::UnicodeString SearchFieldText(const FXTextField* field) {
    const FXWString& text = field->getText();
    return icu::UnicodeString(text.getBuffer(), text.length());
}

}  // namespace

// Converts text to bytes in the record's code page. The buffer at out must hold kMaxPattern bytes.
// On failure *length is 0 and out is untouched, because the conversion goes to a local buffer
// first.
bool de_search_encode(const de_search_request& record, const icu::UnicodeString& text, std::uint8_t* out,
                      std::uint32_t* length) {
    *length = 0;
    UConverter* converter = de_converter(record.effectiveCodePage());
    if (!converter)
        return false;
    // Resetting before and after keeps shift state from an earlier conversion out of this one, and
    // leaves none behind for the next user of the converter.
    ucnv_resetFromUnicode(converter);
    char bytes[de_search_request::kMaxPattern];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t n =
        ucnv_fromUChars(converter, bytes, sizeof bytes, text.getBuffer(), text.length(), &status);
    ucnv_resetFromUnicode(converter);
    // A result that exactly fills the buffer is accepted: ICU then reports only a missing
    // terminator, which is a warning and not a failure. A longer result sets an overflow error and
    // is refused.
    if (U_FAILURE(status) || n > static_cast<std::int32_t>(sizeof bytes))
        return false;
    std::memcpy(out, bytes, static_cast<std::size_t>(n));
    *length = static_cast<std::uint32_t>(n);
    return true;
}

// The reverse of de_search_encode. No converter, an empty pattern and a failed conversion all give
// an empty string, so a caller cannot tell them apart by the result.
icu::UnicodeString de_search_decode(const de_search_request& record) {
    UConverter* converter = de_converter(record.effectiveCodePage());
    if (!converter || record.length == 0)
        return {};
    ucnv_resetToUnicode(converter);
    // Every byte can become at most two units (a surrogate pair).
    char16_t units[2 * de_search_request::kMaxPattern + 2];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t n = ucnv_toUChars(converter, units, sizeof units / sizeof units[0],
                                         reinterpret_cast<const char*>(record.pattern.data()),
                                         static_cast<std::int32_t>(record.length), &status);
    ucnv_resetToUnicode(converter);
    if (U_FAILURE(status))
        return {};
    return icu::UnicodeString(units, n);
}

// ---- pattern field

FX_ABSTRACT_CLASS_RECORD(de_hex_field, FXScrollArea, kHexFieldMap, sizeof(kHexFieldMap) / sizeof(kHexFieldMap[0]))

de_hex_field::de_hex_field(FXWindow* parent, std::uint32_t id, de_search_request* record, FXFont* font,
                           std::int32_t char_width, std::int32_t rows)
    : FXScrollArea(parent, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT | HSCROLLING_OFF | VSCROLLING_OFF),
      rows_(std::max(rows, 1)),
      font_(font),
      char_width_(std::max(char_width, 1)),
      record_(record) {
    // hitTest divides by the line height and by the character width, so both are kept at 1 or
    // more. Without a font a height of 16 stands in.
    line_height_ = font_ ? std::max(font_->getFontHeight(), 1) : 16;
    // notice() sends this id back with SEL_CHANGED, which is how the dialog's message map finds
    // the handler for the field.
    setSelector(id);
    setWidth(char_width_ * static_cast<std::int32_t>(kHexFieldColumns));
    setHeight(rows_ * line_height_);
    enable();
}

std::uint32_t de_hex_field::length() const { return record_ ? record_->length : 0; }

void de_hex_field::draw(FXDC& dc, const FXRect& rect) {
    const FXColor back = getApp()->getBackColor();
    const FXColor fore = getApp()->getForeColor();
    dc.setForeground(back);
    dc.fillRectangle(rect.x, rect.y, rect.w, rect.h);
    if (!record_ || !font_)
        return;
    dc.setTextFont(font_);
    dc.setForeground(fore);
    const std::int32_t ascent = font_->getFontAscent();
    const char16_t* digits = u"0123456789ABCDEF";
    // Bytes past the capacity are not drawn, as they would fall outside the rows.
    const std::uint32_t n = std::min<std::uint32_t>(length(), capacity());
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t byte = record_->pattern[i];
        const char16_t text[2] = {digits[byte >> 4], digits[byte & 15]};
        // Each byte takes three character cells, two digits and a gap, with 16 bytes to a row.
        // Byte 17 is thus drawn three cells in on the second row.
        const std::int32_t x = static_cast<std::int32_t>(i % 16) * 3 * char_width_;
        const std::int32_t y = static_cast<std::int32_t>(i / 16) * line_height_;
        dc.drawText(x, y + ascent, text, 2);
    }
    // The cursor is a filled block in the text colour with the digit redrawn in the background
    // colour. It appears only while the field has the focus.
    if (!hasFocus() || cursor_ >= capacity())
        return;
    // On the free place after the last byte there is no digit to show, so the block stays blank.
    char16_t under = u' ';
    if (cursor_ < n) {
        const std::uint8_t byte = record_->pattern[cursor_];
        under = digits[nibble_ ? (byte & 15) : (byte >> 4)];
    }
    const std::int32_t x = static_cast<std::int32_t>(cursor_ % 16) * 3 * char_width_ + nibble_ * char_width_;
    const std::int32_t y = static_cast<std::int32_t>(cursor_ / 16) * line_height_;
    dc.setForeground(fore);
    dc.fillRectangle(x, y, char_width_, line_height_);
    dc.setForeground(back);
    dc.drawText(x, y + ascent, &under, 1);
    dc.setForeground(fore);
}

// Turns a point in the field into a byte index and a digit, 0 for the high one and 1 for the low
// one. The result may lie past the pattern, so the caller checks it. With 8 pixel characters, x =
// 9 is the low digit of byte 0, and x = 20 is in the right half of the gap and gives the high
// digit of byte 1.
void de_hex_field::hitTest(std::int32_t x, std::int32_t y, std::uint32_t* byte, std::uint8_t* nibble) const {
    // A negative coordinate would turn into a huge index in the unsigned casts below.
    x = std::max(x, 0);
    y = std::max(y, 0);
    const std::uint32_t column = static_cast<std::uint32_t>(x / char_width_);
    const std::uint32_t row = static_cast<std::uint32_t>(y / line_height_);
    *byte = column / 3 + row * 16;
    *nibble = column % 3 == 1 ? 1 : 0;
    // In the gap after a byte: the right half belongs to the next one.
    if (column % 3 == 2 && x % char_width_ >= char_width_ / 2)
        *byte += 1;
}

long de_hex_field::onLeftBtnPress(FXObject*, FXSelector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (event) {
        std::uint32_t byte = 0;
        std::uint8_t nibble = 0;
        hitTest(event->win_x, event->win_y, &byte, &nibble);
        // A click may land on an existing byte, or on the high digit of the place right after the
        // last one, where typing appends. Any other click leaves the cursor where it was but still
        // takes the focus.
        if (byte < length() || (byte == length() && nibble == 0 && byte < capacity())) {
            cursor_ = byte;
            nibble_ = nibble;
        }
    }
    invalidateWhole();
    setFocus();
    return 0;
}

long de_hex_field::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    invalidateWhole();
    // The record may have become shorter while the focus was elsewhere. The cursor is pulled back
    // to the end of the pattern, and to the high digit there, since the free place has no low
    // digit yet.
    if (cursor_ > length() || (cursor_ == length() && nibble_ == 1)) {
        cursor_ = length();
        nibble_ = 0;
    }
    return FXScrollArea::onFocusIn(sender, selector, data);
}

long de_hex_field::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    invalidateWhole();
    return FXScrollArea::onFocusOut(sender, selector, data);
}

// Steps by one digit. From the free place after the last byte it does not move, because only an
// existing byte has a low digit to go to; from a low digit it goes on to the next byte or that
// free place, as long as that is below the capacity.
void de_hex_field::moveRight() {
    if (nibble_ == 0) {
        if (cursor_ < length())
            nibble_ = 1;
    } else if (cursor_ + 1 < capacity()) {
        ++cursor_;
        nibble_ = 0;
    }
}

// The mirror of moveRight: low digit to high digit, then to the low digit of the byte before. At
// the very start it does nothing.
void de_hex_field::moveLeft() {
    if (nibble_ == 1) {
        nibble_ = 0;
    } else if (cursor_ > 0) {
        --cursor_;
        nibble_ = 1;
    }
}

// Removes the whole byte under the cursor, whichever digit the cursor is on. The vector and the
// separate length field have to change together.
void de_hex_field::deleteAtCursor() {
    const std::uint32_t n = length();
    if (n == 0 || cursor_ >= n)
        return;
    record_->pattern.erase(record_->pattern.begin() + cursor_);
    record_->length = n - 1;
    // The cursor now stands just after the last byte, where only the high digit is a valid
    // position.
    if (cursor_ == n - 1)
        nibble_ = 0;
}

// Enters one digit, 0 to 15, and moves on. On a high digit with room left it inserts a new byte,
// so typing 4 and then F into an empty pattern gives 40 and then 4F. On a low digit, or when the
// pattern is full, it overwrites the digit and keeps the other half of the byte.
void de_hex_field::typeDigit(std::uint8_t value) {
    const std::uint32_t n = length();
    if (cursor_ >= n && n >= capacity())
        return;
    if (nibble_ == 0 && n < capacity()) {
        // The length field is what counts, so the vector is brought to that size first; the insert
        // position is then valid for a cursor up to and including n.
        record_->pattern.resize(n);
        record_->pattern.insert(record_->pattern.begin() + cursor_, 0);
        record_->length = n + 1;
    }
    std::uint8_t& byte = record_->pattern[cursor_];
    byte = nibble_ ? static_cast<std::uint8_t>((byte & 0xF0) | value)
                   : static_cast<std::uint8_t>((byte & 0x0F) | (value << 4));
    moveRight();
}

// Applies one key to the cursor or the pattern and returns whether the key was used. notice() is
// called only for keys that edit, not for those that just move the cursor.
bool de_hex_field::pressKey(std::uint32_t code) {
    if (!record_)
        return false;
    const std::uint32_t n = length();
    switch (code) {
        case FX_KEYSYM_RIGHT:
        case FX_KEYSYM_KP_RIGHT:
            moveRight();
            break;
        case FX_KEYSYM_LEFT:
        case FX_KEYSYM_KP_LEFT:
            moveLeft();
            break;
        case FX_KEYSYM_DOWN:
        case FX_KEYSYM_KP_DOWN: {
            const std::uint32_t target = cursor_ + 16;
            // Down keeps the column when the byte below exists. Otherwise it goes to the end: with
            // 20 bytes and room for more, byte 2 leads to 18, but byte 10 would lead to 26 and so
            // lands on 20, the free place.
            if (target < n || (target == n && nibble_ == 0)) {
                cursor_ = target;
            } else if (n < capacity()) {
                cursor_ = n;
                nibble_ = 0;
            } else {
                // A full pattern has no free place, so the last valid position is the low digit of
                // the last byte.
                cursor_ = capacity() - 1;
                nibble_ = 1;
            }
            break;
        }
        case FX_KEYSYM_UP:
        case FX_KEYSYM_KP_UP:
            // From the first row, up goes to the very start. From lower rows it keeps both the
            // column and the digit.
            if (cursor_ < 16) {
                cursor_ = 0;
                nibble_ = 0;
            } else {
                cursor_ -= 16;
            }
            break;
        case FX_KEYSYM_HOME:
        case FX_KEYSYM_KP_HOME:
            cursor_ = 0;
            nibble_ = 0;
            break;
        case FX_KEYSYM_END:
        case FX_KEYSYM_KP_END:
            if (n >= capacity()) {
                cursor_ = capacity() - 1;
                nibble_ = 1;
            } else {
                cursor_ = n;
                nibble_ = 0;
            }
            break;
        case FX_KEYSYM_DELETE:
        case FX_KEYSYM_KP_DELETE:
            // Nothing to delete here, so the dialog is not told of a change.
            if (n == 0 || cursor_ >= n)
                break;
            deleteAtCursor();
            notice();
            break;
        case FX_KEYSYM_BACKSPACE:
            if (cursor_ == 0 && nibble_ == 0)
                break;
            moveLeft();
            // Stepping back onto a low digit clears just that digit; stepping back onto a high
            // digit removes the byte. With the cursor after AB, the first backspace gives A0 and
            // the second deletes the byte.
            if (nibble_ == 1) {
                if (cursor_ < length())
                    record_->pattern[cursor_] &= 0xF0;
            } else {
                deleteAtCursor();
            }
            notice();
            break;
        default: {
            const std::int32_t value = HexDigitValue(code);
            if (value < 0)
                return false;
            if (cursor_ >= n && n >= capacity())
                break;  // full, and the cursor after the last byte
            typeDigit(static_cast<std::uint8_t>(value));
            notice();
            break;
        }
    }
    invalidateWhole();
    return true;
}

long de_hex_field::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    // Keys with Control or Alt held are left to the base class, so that Ctrl+C, for instance, is
    // not typed as the digit C.
    if (event && !(event->state & (FX_STATE_CONTROL | FX_STATE_ALT)) && pressKey(event->code))
        return 1;
    return FXScrollArea::onKeyPress(sender, selector, data);
}

// The message goes to the shell window with the field itself as sender. That is what tells the
// dialog that the change came from the user.
void de_hex_field::notice() {
    if (FXWindow* shell = getShell())
        shell->dispatchMessage(this, fxsel(SEL_CHANGED, getSelector()), nullptr);
}

// ---- dialog

FX_ABSTRACT_CLASS_RECORD(de_search_dlg, FXDialogBox, kSearchMap, sizeof(kSearchMap) / sizeof(kSearchMap[0]))

de_search_dlg::de_search_dlg(FXWindow* owner, FXFont* font, std::int32_t char_width, de_search_request* record,
                             std::uint32_t sector_size)
    : FXDialogBox(owner, FXWString(Processor::message_text(1516)), kSearchDecorations, 0, 0, 0, 0, 10, 10, 10, 10,
                  4, 4),
      record_(record),
      sector_size_(sector_size) {
    // A record that never had a code page takes the default one from here on.
    if (record_->code_page < 0)
        record_->code_page = record_->effectiveCodePage();
    FXMatrix* matrix = de_matrix(this, 2);
    de_label(matrix, FXWString(Processor::message_text(28)));
    // The second column takes what the dialog has left, so that on a screen
    // narrower than the dialog's wish the text field shrinks into it rather
    // than running past the matrix; the others keep their own widths.
    text_ = de_text_field(matrix, static_cast<std::int32_t>(de_search_request::kMaxPattern), this, ID_TEXT,
                          FRAME_SUNKEN | TEXTFIELD_LIMITED | LAYOUT_FILL_X | LAYOUT_FILL_COLUMN);
    de_label(matrix, FXWString(Processor::message_text(829)));
    auto* box = new FXVerticalFrame(matrix, FRAME_SUNKEN | LAYOUT_FILL_COLUMN, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    pattern_ = new de_hex_field(box, ID_PATTERN, record_, font, char_width, 3);
    de_label(matrix, FXWString(Processor::message_text(451)));
    codepage_ = new FXComboBox(matrix, 20, 8, this, ID_CODEPAGE, COMBOBOX_STATIC | FRAME_SUNKEN | LAYOUT_FILL_COLUMN);
    const WideStringList& titles = de_codepage_titles();
    // The title list ends at a null item. Only pages with a converter are offered, so a row's
    // place in the box can differ from its code page index, and onCodePage therefore looks the
    // page up by title.
    for (std::int32_t i = 0; titles.item(i); ++i)
        if (de_converter(i))
            codepage_->appendItem(FXWString(icu::UnicodeString(titles.item(i))));
    if (const char16_t* current = titles.item(record_->code_page))
        codepage_->setText(FXWString(icu::UnicodeString(current)));
    match_case_ = new FXCheckButton(this, FXWString(Processor::message_text(178)), this, ID_MATCH_CASE);
    // The box says "match" while the record stores "ignore", so the two are opposites; onMatchCase
    // turns the value round in the same way.
    match_case_->setCheck(record_->ignore_case == 0 ? 1 : 0);
    auto* row = new FXHorizontalFrame(this, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60, 0);
    fixed_ = new FXCheckButton(row, FXWString(Processor::message_text(1518)), this, ID_FIXED_OFFSET);
    fixed_->setCheck(record_->fixed_offset ? 1 : 0);
    offset_ = de_text_field(row, 5, this, ID_OFFSET, FRAME_SUNKEN | TEXTFIELD_LIMITED);
    ok_ = de_ok_cancel_help_row(this, this, 10, ID_HELP, 0);
    // Fills the text field and the offset field from the record through the ordinary handlers.
    // With the dialog as sender they leave text_is_master and fixed_offset as they were. All the
    // widgets must exist by now.
    dispatchMessage(this, fxsel(SEL_CHANGED, ID_PATTERN), nullptr);
    dispatchMessage(this, fxsel(SEL_COMMAND, ID_FIXED_OFFSET), nullptr);
}

void de_search_dlg::create() {
    // The base class creates the windows first; the selection and the focus are set after that.
    FXDialogBox::create();
    text_->selectAll();
    text_->setFocus();
}

// Tries the proposed text against the current code page in a scratch buffer, without touching the
// record. The answer is 1 for a text that cannot be encoded within kMaxPattern bytes and 0 for one
// that can.
long de_search_dlg::onTextVerify(FXObject*, FXSelector, void* data) {
    const icu::UnicodeString proposed(data ? static_cast<const char16_t*>(data) : u"");
    std::uint8_t bytes[de_search_request::kMaxPattern];
    std::uint32_t n = 0;
    return de_search_encode(*record_, proposed, bytes, &n) ? 0 : 1;
}

// Carries the text over into the pattern bytes. It runs when the user types, and from onCodePage
// when the text has to be encoded anew.
long de_search_dlg::onTextChanged(FXObject* sender, FXSelector, void*) {
    std::uint8_t bytes[de_search_request::kMaxPattern];
    std::uint32_t n = 0;
    // A text that no longer fits (after a page change) gives the bytes of
    // its longest start that does.
    icu::UnicodeString text = SearchFieldText(text_);
    // The loop also ends on an empty text, in which case n is 0 and the pattern becomes empty.
    while (!de_search_encode(*record_, text, bytes, &n) && text.length() > 0)
        text.truncate(text.length() - 1);
    record_->setPattern(bytes, n);
    // The new pattern may be shorter than the old one. The cursor is held to at most n, and its
    // digit is kept only while it still stands on an existing byte.
    pattern_->setCursor(std::min(pattern_->cursorByte(), n), pattern_->cursorByte() < n ? pattern_->cursorNibble() : 0);
    pattern_->invalidateWhole();
    // Only a change from the field itself makes the text the master; a message the dialog sends to
    // itself leaves that choice alone.
    if (sender && sender != this)
        record_->text_is_master = 1;
    return 1;
}

// Carries the pattern bytes over into the text field. An edit in the hex field makes the bytes the
// master, so a later change of code page keeps them and shows them as different text.
long de_search_dlg::onPatternChanged(FXObject* sender, FXSelector, void*) {
    if (record_->length != 0 || !record_->pattern.empty()) {
        text_->setText(FXWString(de_search_decode(*record_)));
        text_->invalidateWhole();
    }
    if (sender && sender != this)
        record_->text_is_master = 0;
    return 1;
}

long de_search_dlg::onCodePage(FXObject*, FXSelector, void* data) {
    icu::UnicodeString chosen;
    if (data)
        chosen = icu::UnicodeString(static_cast<const char16_t*>(data));
    else
        chosen = icu::UnicodeString(codepage_->getText().getBuffer(), codepage_->getText().length());
    // The page is found by its displayed title. A title that is not known leaves the record as it
    // is.
    const std::int32_t index = de_codepage_by_display_name(chosen);
    if (index < 0)
        return 1;
    record_->code_page = index;
    // The side edited last is kept and the other is worked out from it in the new page: typed text
    // is encoded again, typed bytes are decoded again.
    dispatchMessage(this, fxsel(SEL_CHANGED, record_->text_is_master ? ID_TEXT : ID_PATTERN), nullptr);
    return 1;
}

long de_search_dlg::onMatchCase(FXObject*, FXSelector, void*) {
    record_->ignore_case = match_case_->getCheck() == 1 ? 0 : 1;
    return 1;
}

long de_search_dlg::onFixedOffset(FXObject* sender, FXSelector, void*) {
    // The record takes the button's state only when the user pressed it. The call from the
    // constructor merely shows what the record already holds.
    if (sender && sender != this)
        record_->fixed_offset = fixed_->getCheck() == 1 ? 1 : 0;
    if (record_->fixed_offset) {
        offset_->enable();
        offset_->setText(FXWString(std::to_string(record_->offset).c_str()));
        // The text was just made from a number, so it counts as valid without being parsed.
        offset_parses_ = true;
    } else {
        offset_->disable();
        offset_->setText(FXWString(u""));
    }
    return 1;
}

long de_search_dlg::onOffsetChanged(FXObject*, FXSelector, void*) {
    const FXWString& text = offset_->getText();
    const std::u16string units(text.getBuffer(), static_cast<std::size_t>(text.length()));
    std::uint64_t value = 0;
    // An empty text, one that is not a decimal number and one above the 32-bit range all clear
    // offset_parses_. The offset stored below then has no say, since acceptable() tests the flag
    // first.
    offset_parses_ = !units.empty() && Processor::parse_number_w(value, units.c_str(), 10) && value <= UINT32_MAX;
    record_->offset = static_cast<std::uint32_t>(value);
    return 1;
}

// Decides whether the search can start. The offset matters only when a fixed one is asked for.
bool de_search_dlg::acceptable() const {
    if (record_->length == 0)
        return false;
    // Without case, a wide code page is searched in 16-bit units, and a single byte makes no whole
    // unit: buildTable would get 1 / 2 = 0 of them.
    if (record_->length == 1 && record_->ignore_case && record_->isWideCodePage())
        return false;
    // The offset counts within a sector, so with 512-byte sectors 511 is accepted and 512 is not.
    return !record_->fixed_offset || (offset_parses_ && record_->offset < sector_size_);
}

// The toolkit sends SEL_UPDATE with the button as sender, so the state of OK is worked out here
// from the record and the change handlers need not touch the button.
long de_search_dlg::onUpdOk(FXObject* sender, FXSelector, void*) {
    auto* button = static_cast<FXWindow*>(sender);
    if (!button)
        return 1;
    if (acceptable())
        button->enable();
    else
        button->disable();
    return 1;
}

long de_search_dlg::onHelp(FXObject*, FXSelector, void*) {
    de_show_help(this, 5);
    return 1;
}
