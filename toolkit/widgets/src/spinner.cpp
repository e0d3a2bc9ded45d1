// The spinner: an integer field and two repeating arrows around a value
// kept within a range. Stepping runs in 64 bits, so neither a sum nor the
// size of the whole 32-bit range overflows.
#include "widgets/spinner.h"

#include <cstdint>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"
#include "widgets/arrow_button.h"
#include "widgets/label.h"
#include "widgets/text_field.h"

namespace {

using S = FXSpinner;

// The field and the arrows have the spinner as their target, so their messages arrive here under
// ID_ENTRY, ID_INCREMENT and ID_DECREMENT. The SEL_UPDATE rows let each arrow ask whether it
// should be enabled.
const FXMapEntry kSpinnerMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &S::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &S::onKeyRelease),
    fxMapRow(SEL_UPDATE, S::ID_INCREMENT, &S::onUpdIncrement),
    fxMapRow(SEL_COMMAND, S::ID_INCREMENT, &S::onCmdIncrement),
    fxMapRow(SEL_UPDATE, S::ID_DECREMENT, &S::onUpdDecrement),
    fxMapRow(SEL_COMMAND, S::ID_DECREMENT, &S::onCmdDecrement),
    fxMapRow(SEL_CHANGED, S::ID_ENTRY, &S::onChgEntry),
    fxMapRow(SEL_COMMAND, S::ID_ENTRY, &S::onCmdEntry),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &S::onCmdSetValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTVALUE, &S::onCmdSetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTVALUE, &S::onCmdGetIntValue),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETINTRANGE, &S::onCmdSetIntRange),
    fxMapRow(SEL_COMMAND, FXWindow::ID_GETINTRANGE, &S::onCmdGetIntRange),
};

constexpr int32_t kArrowWidth = 13;
constexpr uint32_t kFieldOptions = TEXTFIELD_INTEGER | JUSTIFY_RIGHT;
constexpr uint32_t kUpArrowOptions = ARROW_REPEAT | ARROW_UP | FRAME_THICK_RAISED;
constexpr uint32_t kDownArrowOptions = ARROW_REPEAT | ARROW_DOWN | FRAME_THICK_RAISED;
constexpr int32_t kDefaultHigh = 100;

bool spin_up(uint32_t code) { return code == FX_KEYSYM_UP || code == FX_KEYSYM_KP_UP; }
bool spin_down(uint32_t code) { return code == FX_KEYSYM_DOWN || code == FX_KEYSYM_KP_DOWN; }

// Carries the number in the pointer itself, not the address of one. Going through intptr_t keeps
// the sign, so a receiver casting back the same way gets -1 for -1.
void* spin_data(int32_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }

}  // namespace

FX_CLASS_RECORD(FXSpinner, FXPacker, kSpinnerMap, std::size(kSpinnerMap))

FXSpinner::FXSpinner() : low_(INT32_MIN), high_(INT32_MAX), value_(1) { flags_ |= FLAG_ENABLED; }

// The paddings go to the text field; the packer itself gets zeros, so the children sit right
// against the border.
FXSpinner::FXSpinner(FXWindow* parent, int32_t columns, FXObject* target, uint32_t selector, uint32_t options,
                     int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                     int32_t padbottom)
    : FXPacker(parent, options, x, y, w, h, 0, 0, 0, 0, 0, 0) {
    flags_ |= FLAG_SHOWN | FLAG_ENABLED;
    target_ = target;
    message_ = selector;
    field_ = new FXTextField(this, columns, this, ID_ENTRY, kFieldOptions, 0, 0, 0, 0, padleft, padright, padtop,
                             padbottom);
    up_ = new FXArrowButton(this, this, ID_INCREMENT, kUpArrowOptions, 0, 0, 0, 0, 0, 0, 0, 0);
    down_ = new FXArrowButton(this, this, ID_DECREMENT, kDownArrowOptions, 0, 0, 0, 0, 0, 0, 0, 0);
    // A hidden field still exists: it keeps holding the text, and getDefaultHeight still measures
    // it.
    if (options_ & SPIN_NOTEXT) field_->hide();
    field_->setText(FXWString(u"0"));
    // Without the two style bits the range starts as 0 to 100; each bit opens its own end to the
    // 32-bit limit.
    low_ = (options_ & SPIN_NOMIN) ? INT32_MIN : 0;
    high_ = (options_ & SPIN_NOMAX) ? INT32_MAX : kDefaultHigh;
}

void FXSpinner::save(FXStream& store) const {
    FXPacker::save(store);
    store.saveObject(field_);
    store.saveObject(up_);
    store.saveObject(down_);
    store.save(low_).save(high_).save(increment_).save(value_);
}

// Reads in exactly the order save() writes: base, field, up arrow, down arrow, then the four
// numbers. A change to one needs the same change in the other.
void FXSpinner::load(FXStream& store) {
    FXPacker::load(store);
    store.loadObject(field_);
    store.loadObject(up_);
    store.loadObject(down_);
    store.load(low_).load(high_).load(increment_).load(value_);
}

// Geometry: the arrows take a fixed width at the right, one above the other.

int32_t FXSpinner::getDefaultWidth() {
    const int32_t field = (options_ & SPIN_NOTEXT) || !field_ ? 0 : field_->getDefaultWidth();
    return field + 2 * border_ + kArrowWidth;
}

// The field sets the height even when SPIN_NOTEXT hides it, so toggling the text leaves the
// default height alone.
int32_t FXSpinner::getDefaultHeight(int32_t) {
    return (field_ ? field_->getDefaultHeight() : 0) + 2 * border_;
}

void FXSpinner::layout() {
    if (field_ && up_ && down_) {
        // The lower arrow is placed from the bottom edge, so an odd height leaves one row between
        // the arrows. With height 25 and border 2, half is 10: the upper takes rows 2 to 11, the
        // lower 13 to 22.
        const int32_t half = (height_ - 2 * border_) / 2;
        if (options_ & SPIN_NOTEXT) {
            // Without the text the arrows share the full inner width instead of the fixed column.
            up_->position(border_, border_, width_ - 2 * border_, half);
            down_->position(border_, height_ - half - border_, width_ - 2 * border_, half);
        } else {
            const int32_t field_width = width_ - kArrowWidth - 2 * border_;
            field_->position(border_, border_, field_width, height_ - 2 * border_);
            up_->position(border_ + field_width, border_, kArrowWidth, half);
            down_->position(border_ + field_width, height_ - half - border_, kArrowWidth, half);
        }
    }
    flags_ &= ~FLAG_DIRTY;
}

void FXSpinner::drawFace(FXDC& dc, const FXRect& rect) {
    if (FXTheme* theme = getApp()->getTheme(); theme && theme->drawEntryFrame(dc, this)) return;
    FXPacker::draw(dc, rect);
}

// Passes the new state on to the children, but only on a real change; disable() mirrors it.
void FXSpinner::enable() {
    if (flags_ & FLAG_ENABLED) return;
    FXPacker::enable();
    if (field_) field_->enable();
    if (up_) up_->enable();
    if (down_) down_->enable();
}

void FXSpinner::disable() {
    if (!(flags_ & FLAG_ENABLED)) return;
    FXPacker::disable();
    if (field_) field_->disable();
    if (up_) up_->disable();
    if (down_) down_->disable();
}

// The value.

FXWString FXSpinner::formatted(int32_t value) const {
    if (options_ & SPIN_PLAIN_NUMBER) {
        FXWString text;
        text.format(L"%d", value);
        return text;
    }
    return FXWString::fromInt(value, 10);
}

// Clamps to the range and refreshes the text, without telling the target; callers acting for the
// user call tell() afterwards. An unchanged value returns before the text is touched, which is why
// onCmdEntry() has to rewrite the field itself.
void FXSpinner::setValue(int32_t value) {
    if (value < low_) value = low_;
    if (value > high_) value = high_;
    if (value == value_) return;
    if (field_) field_->setText(formatted(value));
    value_ = value;
}

// Equal bounds are accepted and leave a single value; only a reversed pair is an error.
void FXSpinner::setRange(int32_t low, int32_t high) {
    if (high < low) fxfatal("%s::setRange: trying to set negative range.\n", getClassName());
    if (low == low_ && high == high_) return;
    low_ = low;
    high_ = high;
    // Pulls the held value into the new range: 80 becomes 50, in the field too, when the range
    // shrinks to 0 to 50.
    setValue(value_);
}

// Requires at least 1, so increment() goes up and decrement() goes down.
void FXSpinner::setIncrement(int32_t step) {
    if (step < 1) fxfatal("%s::setIncrement: negative or zero increment specified.\n", getClassName());
    increment_ = step;
}

// A cyclic step lands where counting round the range puts it, however
// large the step: the remainder is floored.
void FXSpinner::step(int64_t delta) {
    // A range of one value leaves nowhere to step to.
    if (low_ >= high_) return;
    int64_t value = int64_t{value_} + delta;
    if (isCyclic()) {
        // In 0 to 9 the size is 10. From 8, a step of +5 gives 13 and offset 3, so the value is 3;
        // from 2, a step of -5 gives -3, whose remainder -3 is raised by 10 to 7.
        const int64_t size = int64_t{high_} - low_ + 1;
        int64_t offset = (value - low_) % size;
        if (offset < 0) offset += size;
        value = low_ + offset;
    } else if (value < low_) {
        value = low_;
    } else if (value > high_) {
        value = high_;
    }
    // Each branch leaves the value between low_ and high_, so narrowing it to 32 bits loses
    // nothing.
    setValue(static_cast<int32_t>(value));
}

void FXSpinner::increment() { step(increment_); }
void FXSpinner::decrement() { step(-int64_t{increment_}); }

// Affects only stepping and the arrows' enabled state: setValue() clamps in a cyclic spinner too.
// Neither size nor layout depends on the bit, so no recalc() follows.
void FXSpinner::setCyclic(bool cyclic) {
    if (cyclic)
        options_ |= SPIN_CYCLIC;
    else
        options_ &= ~SPIN_CYCLIC;
}

bool FXSpinner::isTextVisible() const { return field_ && field_->shown(); }

// The option bit and the field's visibility change together, because the default width and
// layout() go by the bit while isTextVisible() asks the field.
void FXSpinner::setTextVisible(bool visible) {
    const uint32_t options = visible ? options_ & ~SPIN_NOTEXT : options_ | SPIN_NOTEXT;
    if (options == options_) return;
    options_ = options;
    if (field_) {
        if (visible)
            field_->show();
        else
            field_->hide();
    }
    recalc();
}

// Replaces only the bits within SPIN_MASK; other window options in the argument are dropped and
// those already set are kept.
void FXSpinner::setSpinnerStyle(uint32_t bits) {
    const uint32_t options = (options_ & ~SPIN_MASK) | (bits & SPIN_MASK);
    if (options == options_) return;
    // Has to be worked out before options_ is overwritten, as it compares old with new.
    const bool text_change = ((options ^ options_) & SPIN_NOTEXT) != 0;
    options_ = options;
    // The bits can only widen the range, so the value needs no new clamp. Clearing them leaves the
    // bounds as they are until setRange().
    if (options_ & SPIN_NOMIN) low_ = INT32_MIN;
    if (options_ & SPIN_NOMAX) high_ = INT32_MAX;
    if (text_change && field_) {
        if (options_ & SPIN_NOTEXT)
            field_->hide();
        else
            field_->show();
    }
    recalc();
}

void FXSpinner::setFont(FXFont* font) { field_->setFont(font); }
FXFont* FXSpinner::getFont() const { return field_->getFont(); }
void FXSpinner::setHelpText(const FXWString& text) { field_->setHelpText(text); }
const FXWString& FXSpinner::getHelpText() const { return field_->getHelpText(); }
void FXSpinner::setTipText(const FXWString& text) { field_->setTipText(text); }
const FXWString& FXSpinner::getTipText() const { return field_->getTipText(); }
void FXSpinner::setEditable(bool editable) { field_->setEditable(editable); }
bool FXSpinner::isEditable() const { return field_->isEditable(); }

// Reports the current value under the spinner's own message id, so value_ must be updated before
// the call.
void FXSpinner::tell(uint32_t type) {
    if (target_) target_->dispatchMessage(this, fxsel(type, message_), spin_data(value_));
}

// Messages.

long FXSpinner::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_KEYPRESS, message_), data)) return 1;
    if (event && spin_up(event->code)) {
        increment();
        tell(SEL_COMMAND);
        return 1;
    }
    if (event && spin_down(event->code)) {
        decrement();
        tell(SEL_COMMAND);
        return 1;
    }
    return field_ ? field_->dispatchMessage(sender, selector, data) : 0;
}

long FXSpinner::onKeyRelease(FXObject* sender, FXSelector selector, void* data) {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!isEnabled()) return 0;
    if (target_ && target_->dispatchMessage(this, fxsel(SEL_KEYRELEASE, message_), data)) return 1;
    // The matching press was handled by the spinner and never reached the field, so the release is
    // kept from it too.
    if (event && (spin_up(event->code) || spin_down(event->code))) return 1;
    return field_ ? field_->dispatchMessage(sender, selector, data) : 0;
}

// Answers the asking arrow with an enable or disable command. At high_ the up arrow goes off,
// unless the spinner is cyclic and can wrap round; onUpdDecrement() does the same at low_.
long FXSpinner::onUpdIncrement(FXObject* sender, FXSelector, void*) {
    const bool on = isEnabled() && (isCyclic() || value_ < high_);
    if (sender) sender->dispatchMessage(this, fxsel(SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

long FXSpinner::onCmdIncrement(FXObject*, FXSelector, void*) {
    if (!isEnabled()) return 0;
    increment();
    tell(SEL_COMMAND);
    return 1;
}

long FXSpinner::onUpdDecrement(FXObject* sender, FXSelector, void*) {
    const bool on = isEnabled() && (isCyclic() || low_ < value_);
    if (sender) sender->dispatchMessage(this, fxsel(SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

long FXSpinner::onCmdDecrement(FXObject*, FXSelector, void*) {
    if (!isEnabled()) return 0;
    decrement();
    tell(SEL_COMMAND);
    return 1;
}

// While the user types the text stays as typed; the value follows it
// within the range.
long FXSpinner::onChgEntry(FXObject*, FXSelector, void*) {
    if (!field_ || field_->getText().isEmpty()) return 1;
    int32_t value = field_->getText().toInt();
    if (value < low_) value = low_;
    if (value > high_) value = high_;
    if (value != value_) {
        value_ = value;
        tell(SEL_CHANGED);
    }
    return 1;
}

// On commit the field shows the value it really holds.
long FXSpinner::onCmdEntry(FXObject*, FXSelector, void*) {
    setValue(value_);
    if (field_) {
        const FXWString shown = formatted(value_);
        // Typed text such as 500 becomes 100 here, and an emptied field gets its number back. Text
        // that already matches is not set again.
        if (field_->getText() != shown) field_->setText(shown);
    }
    tell(SEL_COMMAND);
    return 1;
}

// Here the pointer is the number, packed as by spin_data(); the ID_SETINTVALUE handler below takes
// the address of an int32_t instead. Neither reports back to the target.
long FXSpinner::onCmdSetValue(FXObject*, FXSelector, void* data) {
    setValue(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
    return 1;
}

long FXSpinner::onCmdSetIntValue(FXObject*, FXSelector, void* data) {
    if (data) setValue(*static_cast<const int32_t*>(data));
    return 1;
}

long FXSpinner::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data) *static_cast<int32_t*>(data) = value_;
    return 1;
}

// Expects two adjacent int32_t, low before high, the layout onCmdGetIntRange() fills in. A null
// pointer is ignored, while a reversed pair ends in setRange()'s fatal error.
long FXSpinner::onCmdSetIntRange(FXObject*, FXSelector, void* data) {
    if (data) {
        const auto* range = static_cast<const int32_t*>(data);
        setRange(range[0], range[1]);
    }
    return 1;
}

long FXSpinner::onCmdGetIntRange(FXObject*, FXSelector, void* data) {
    if (data) {
        auto* range = static_cast<int32_t*>(data);
        range[0] = low_;
        range[1] = high_;
    }
    return 1;
}
