// The input dialog: its layout, the acceptance check of integer and real
// entries, and the class functions that ask for one value.
#include "widgets/input_dialog.h"

#include <cstdlib>
#include <iterator>
#include <string>

#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/separator.h"
#include "widgets/text_field.h"
#include "widgets/vertical_frame.h"

namespace {

// Renumbering either message stops the build here.
static_assert(FXDialogBox::ID_ACCEPT == 66 && FXDialogBox::ID_CANCEL == 65);

// Only acceptance is handled here, so that the entry can be checked first; ID_CANCEL is left to
// the base class.
const FXMapEntry kInputDialogMap[] = {
    fxMapRow(SEL_COMMAND, FXDialogBox::ID_ACCEPT, &FXInputDialog::onCmdAccept),
};

constexpr int32_t kInputPad = 10;
constexpr int32_t kInputSpacing = 10;
constexpr int32_t kInputColumns = 20;
constexpr uint32_t kInputEntryStyle = TEXTFIELD_ENTER_ONLY | FRAME_THICK_SUNKEN | LAYOUT_FILL_X;
// The real entry's starting text: ten digits in exponent form.
constexpr int kRealPrecision = 10;
constexpr uint8_t kRealFormat = 2;

// Covers the blank and codes 9 to 13, whatever the locale; other Unicode spaces, such as the
// no-break space, do not count.
bool input_is_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

FX_CLASS_RECORD(FXInputDialog, FXDialogBox, kInputDialogMap, std::size(kInputDialogMap))

FXInputDialog::FXInputDialog() = default;

FXInputDialog::FXInputDialog(FXWindow* owner, const FXWString& caption, const FXWString& prompt, FXIcon* icon,
                             uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXDialogBox(owner, caption, options | DECOR_TITLE | DECOR_BORDER, x, y, w, h, kInputPad, kInputPad, kInputPad,
                  kInputPad, kInputSpacing, kInputSpacing) {
    // The order of creation matters. Buttons and separator both claim the bottom side, so the
    // buttons take the lowest strip, the separator lies above them and the body gets what remains.
    auto* buttons = new FXHorizontalFrame(this, uint32_t{PACK_UNIFORM_WIDTH} | LAYOUT_FILL_X | LAYOUT_SIDE_BOTTOM, 0, 0, 0, 0,
                                          0, 0, 0, 0, 4, 4);
    new FXButton(buttons, FXWString(u"&OK"), nullptr, this, ID_ACCEPT,
                 BUTTON_INITIAL | BUTTON_DEFAULT | FRAME_THICK_RAISED | LAYOUT_CENTER_Y | LAYOUT_RIGHT, 0, 0, 0, 0,
                 20, 20, 2, 2);
    new FXButton(buttons, FXWString(u"&Cancel"), nullptr, this, ID_CANCEL,
                 FRAME_THICK_RAISED | LAYOUT_CENTER_Y | LAYOUT_RIGHT, 0, 0, 0, 0, 20, 20, 2, 2);
    new FXHorizontalSeparator(this, SEPARATOR_GROOVE | LAYOUT_FILL_X | LAYOUT_SIDE_BOTTOM);
    auto* body = new FXHorizontalFrame(this, LAYOUT_FILL_X | LAYOUT_CENTER_Y, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10);
    new FXLabel(body, FXWString(), icon, ICON_BEFORE_TEXT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    auto* column = new FXVerticalFrame(body, LAYOUT_FILL_X | LAYOUT_CENTER_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    new FXLabel(column, prompt, nullptr, ICON_BEFORE_TEXT | JUSTIFY_LEFT | LAYOUT_FILL_X);
    // The tests are independent, so a password entry can be numeric as well.
    uint32_t entry = kInputEntryStyle;
    if (options & INPUTDIALOG_PASSWORD) entry |= TEXTFIELD_PASSWD;
    if (options & INPUTDIALOG_INTEGER) entry |= TEXTFIELD_INTEGER | JUSTIFY_RIGHT;
    if (options & INPUTDIALOG_REAL) entry |= TEXTFIELD_REAL | JUSTIFY_RIGHT;
    // The entry sends the same message as the OK button, so both routes pass through the check in
    // onCmdAccept().
    input_ = new FXTextField(column, kInputColumns, this, ID_ACCEPT, entry, 0, 0, 0, 0, 8, 8, 4, 4);
}

FXInputDialog::~FXInputDialog() = default;

// The reference is good only while the dialog lives; getString() copies the text before its dialog
// goes out of scope.
const FXWString& FXInputDialog::getText() const { return input_->getText(); }

void FXInputDialog::setText(const FXWString& text) { input_->setText(text); }

// Both ends are allowed values. A low above high turns the range check off.
void FXInputDialog::setLimits(double low, double high) {
    limit_low_ = low;
    limit_high_ = high;
}

// The window has to exist before it can take the focus, so create() comes first. The entry's text
// is still readable after destroy(), which the class functions rely on. Without an application the
// code is 0, which they treat as a cancelled dialog.
int32_t FXInputDialog::execute(uint32_t placement) {
    create();
    input_->setFocus();
    input_->selectAll();
    showPlaced(placement);
    const int32_t code = app_ ? app_->runModalForWindow(this) : 0;
    destroy();
    return code;
}

// A value that cannot be read, or lies outside the limits, keeps the dialog
// open with the entry selected for typing over.
long FXInputDialog::onCmdAccept(FXObject* sender, FXSelector selector, void* data) {
    double value = 0.0;
    bool valid = true;
    // An integer check takes precedence when both numeric options are set. A plain text entry
    // meets neither branch and is accepted as it is.
    if (options_ & INPUTDIALOG_INTEGER) {
        int32_t number = 0;
        valid = scanInteger(input_->getText(), &number);
        value = number;
    } else if (options_ & INPUTDIALOG_REAL) {
        valid = scanReal(input_->getText(), &value);
    }
    const bool checked = options_ & (INPUTDIALOG_INTEGER | INPUTDIALOG_REAL);
    // With limits 1 and 10, an entry of 12 fails the second comparison. A NaN fails both, so it is
    // refused whenever the limits are in order.
    if (checked && valid && limit_low_ <= limit_high_) valid = limit_low_ <= value && value <= limit_high_;
    if (!valid) {
        input_->setFocus();
        input_->selectAll();
        if (app_) app_->beep();
        // Returning 1 marks the message as handled, and the base handler is not reached.
        return 1;
    }
    return FXDialogBox::onCmdAccept(sender, selector, data);
}

// Decimal digits after blanks and a sign; a number past 32 bits is no
// number at all rather than one wrapped into range.
bool FXInputDialog::scanInteger(const FXWString& text, int32_t* value) {
    const int32_t n = text.length();
    int32_t i = 0;
    while (i < n && input_is_space(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // The negative side reaches one further: "-2147483648" is read, while "2147483648" without the
    // sign is refused.
    const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
    int64_t number = 0;
    const int32_t first = i;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        number = number * 10 + (text[i] - u'0');
        // Testing after every digit keeps the total small enough that the next multiplication by
        // ten cannot overflow 64 bits, however long the entry is.
        if (number > limit) return false;
    }
    // No digit was found, as in an empty entry or a lone sign. *value is written only on success.
    if (i == first) return false;
    *value = static_cast<int32_t>(negative ? -number : number);
    return true;
}

// strtod skips leading blanks itself and takes its decimal point from the C locale. It also
// accepts exponents, "inf" and "nan". When nothing could be converted, end stays at start and
// *value is left untouched.
bool FXInputDialog::scanReal(const FXWString& text, double* value) {
    std::string utf8;
    text.toUTF8String(utf8);
    const char* start = utf8.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    if (end == start) return false;
    *value = number;
    return true;
}

// result supplies the starting text and receives the answer; on cancel it keeps its old value.
bool FXInputDialog::getString(FXWString& result, FXWindow* owner, const FXWString& caption, const FXWString& prompt,
                              FXIcon* icon) {
    FXInputDialog dialog(owner, caption, prompt, icon, INPUTDIALOG_STRING);
    dialog.setText(result);
    if (!dialog.execute(PLACEMENT_CURSOR)) return false;
    result = dialog.getText();
    return true;
}

bool FXInputDialog::getInteger(int32_t& result, FXWindow* owner, const FXWString& caption, const FXWString& prompt,
                               FXIcon* icon, int32_t low, int32_t high) {
    FXInputDialog dialog(owner, caption, prompt, icon, INPUTDIALOG_INTEGER);
    dialog.setLimits(low, high);
    // The starting value is pulled into the limits, so 25 with limits 1 and 10 is offered as 10.
    const int32_t start = result < low ? low : (result < high ? result : high);
    // Plain digits: grouping marks would fail the dialog's own check.
    dialog.setText(FXWString(icu::UnicodeString::fromUTF8(std::to_string(start))));
    if (!dialog.execute(PLACEMENT_CURSOR)) return false;
    int32_t value = 0;
    // The modal code carries no value, so the accepted text is read a second time here.
    if (scanInteger(dialog.getText(), &value)) result = value;
    return true;
}

bool FXInputDialog::getReal(double& result, FXWindow* owner, const FXWString& caption, const FXWString& prompt,
                            FXIcon* icon, double low, double high) {
    FXInputDialog dialog(owner, caption, prompt, icon, INPUTDIALOG_REAL);
    dialog.setLimits(low, high);
    // A NaN fails both comparisons and therefore starts at high.
    const double start = result < low ? low : (result < high ? result : high);
    dialog.setText(FXWString::fromDouble(start, kRealPrecision, kRealFormat));
    if (!dialog.execute(PLACEMENT_CURSOR)) return false;
    double value = 0.0;
    // The value comes from the text, so accepting the entry unchanged returns the start rounded to
    // the digits shown.
    if (scanReal(dialog.getText(), &value)) result = value;
    return true;
}
