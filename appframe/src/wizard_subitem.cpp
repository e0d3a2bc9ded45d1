/*
 * Builds the leaves of a wizard page and moves values between their widgets and the program's
 * variables. A leaf holds plain settings until createWidget makes its widget under a given parent
 * and stores it in widget_. After that writeValue copies the variable to the widget, and readValue
 * copies it back, returning true when the variable changed. Variables are held by pointer, so they
 * must stay valid while the leaf is in use. forgetWidget drops the window pointers, after which
 * reading and writing do nothing until createWidget runs again.
 */
#include "appframe/wizard_subitem.h"

#include "appframe/text_view.h"
#include "appframe/wizard_item.h"
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "widgets/check_button.h"
#include "widgets/combo_box.h"
#include "widgets/group_box.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/progress_bar.h"
#include "widgets/radio_button.h"
#include "widgets/slider.h"
#include "widgets/spinner.h"
#include "widgets/text_field.h"
#include "widgets/vertical_frame.h"

namespace {

constexpr int32_t kLeafPad = 2;
constexpr uint32_t kLeafCaptionLabelOptions = 0x8000;
constexpr uint32_t kSliderFrameOptions = 0xc00;
constexpr int32_t kSliderFramePad = 4;
constexpr uint32_t kTickRowOptions = 0x8400;
constexpr int32_t kTickRowPadBottom = 20;
constexpr uint32_t kTickLabelOptions = 0x20400;
constexpr int32_t kLeafSpacing = 4;
constexpr uint32_t kDescriptionViewOptions = 0x318c00;
constexpr int32_t kDescriptionPadLeft = 4;
// Frame style bits of a text view leaf that put it into a frame.
constexpr uint32_t kTextViewFrameBits = 0x3000;
// Leaf option bits handed on to the surrounding frame: the low twelve except 0x40.
constexpr uint32_t kTextViewFrameKeep = 0xfbf;
constexpr uint32_t kTextViewFillBits = 0x1c00;
constexpr uint32_t kTextViewFill = 0xc00;

// Sends a widget one of the toolkit's value commands.
long wizard_command(FXWindow* widget, uint32_t id, void* data) {
    // There is no sender. The data pointer works in both directions: a get command stores its
    // result through it, a set command reads from it.
    return widget->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), data);
}

}  // namespace

FXQWizardBaseSubitem::FXQWizardBaseSubitem(int32_t value, const FXWString& caption, const FXWString& tip_text,
                                           uint32_t options, int32_t* variable)
    : value_(value), caption_(caption), tip_text_(tip_text), options_(options), variable_(variable) {}

FXQWizardBaseSubitem::~FXQWizardBaseSubitem() = default;

// Returns the window the leaf's widget should go into: the parent itself without a caption, else a
// new row that already holds the label, so the widget follows it. The row is not stored, so enable
// and disable leave the label alone.
FXWindow* FXQWizardBaseSubitem::createCaption(FXWindow* parent) {
    if (caption_.isEmpty()) return parent;
    auto* row = new FXHorizontalFrame(parent, caption_options_, 0, 0, 0, 0, 0, 0, 0, 0, kLeafSpacing, kLeafSpacing);
    new FXLabel(row, caption_, nullptr, kLeafCaptionLabelOptions, 0, 0, 0, 0, kLeafPad, kLeafPad, kLeafPad, kLeafPad);
    return row;
}

void FXQWizardBaseSubitem::createWidget(FXWindow*, FXObject*, uint32_t) {}
void FXQWizardBaseSubitem::closeWidget() {}
// False means the variable did not change, which is right for a leaf that edits nothing.
bool FXQWizardBaseSubitem::readValue(void*) { return false; }
void FXQWizardBaseSubitem::writeValue() {}
// Goes through the virtual writeValue, so a leaf that overrides only that gets a working reset as
// well.
void FXQWizardBaseSubitem::reset() { writeValue(); }

void FXQWizardBaseSubitem::enable() {
    if (widget_ && !(widget_->getFlags() & FLAG_ENABLED)) widget_->enable();
}

void FXQWizardBaseSubitem::disable() {
    if (widget_ && (widget_->getFlags() & FLAG_ENABLED)) widget_->disable();
}

FXWString FXQWizardBaseSubitem::getTipText() const { return tip_text_; }

// The container's variable is ignored here; a leaf whose state depends on a chosen value overrides
// this.
bool FXQWizardBaseSubitem::isActive(const int32_t*) const { return forced_; }

// Clears the pointer without deleting the window, which belongs to its parent window. An override
// that keeps more window pointers must clear those too.
void FXQWizardBaseSubitem::forgetWidget() { widget_ = nullptr; }

FXQWizardChoose::FXQWizardChoose(int32_t value, const FXWString& caption, const FXWString& tip_text, uint32_t options,
                                 int32_t* variable)
    : FXQWizardBaseSubitem(value, caption, tip_text, options, variable) {}

bool FXQWizardChoose::readValue(void*) {
    if (!widget_ || !variable_) return false;
    // Starts from the variable's present value, so a widget that does not answer the command looks
    // unchanged instead of yielding garbage.
    int32_t value = *variable_;
    wizard_command(widget_, FXWindow::ID_GETINTVALUE, &value);
    if (value == *variable_) return false;
    *variable_ = value;
    return true;
}

void FXQWizardChoose::writeValue() {
    if (widget_ && variable_) wizard_command(widget_, FXWindow::ID_SETINTVALUE, variable_);
}

// The button draws caption_ itself, so a separate label would show it twice.
FXWindow* FXQWizardRadio::createCaption(FXWindow* parent) { return parent; }

void FXQWizardRadio::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    widget_ =
        new FXRadioButton(parent, caption_, target, id, options_, 0, 0, 0, 0, kLeafPad, kLeafPad, kLeafPad, kLeafPad);
}

// Several radio leaves can share one variable, each with its own value_. With the variable at 1
// and the button for 2 checked, the leaf for 1 returns false and the leaf for 2 stores 2 and
// returns true. An unchecked button never touches the variable.
bool FXQWizardRadio::readValue(void*) {
    auto* button = static_cast<FXRadioButton*>(widget_);
    if (!button || !variable_ || button->getCheck() != CHECK_TRUE || *variable_ == value_) return false;
    *variable_ = value_;
    return true;
}

void FXQWizardRadio::writeValue() {
    if (!widget_ || !variable_) return;
    // Each leaf sets only its own button, so showing a new value takes a writeValue on every leaf
    // that shares the variable.
    wizard_command(widget_, *variable_ == value_ ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK, nullptr);
}

bool FXQWizardRadio::isActive(const int32_t* container_variable) const {
    // The leaf's own variable wins; the container's is used only when the leaf has none.
    const int32_t* variable = variable_ ? variable_ : container_variable;
    return forced_ || (variable && *variable == value_);
}

FXWindow* FXQWizardCheck::createCaption(FXWindow* parent) { return parent; }

void FXQWizardCheck::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    widget_ =
        new FXCheckButton(parent, caption_, target, id, options_, 0, 0, 0, 0, kLeafPad, kLeafPad, kLeafPad, kLeafPad);
}

FXQWizardSlider::FXQWizardSlider(int32_t value, const FXWString& caption, const FXWString& tip_text, uint32_t options,
                                 int32_t* variable, int32_t low, int32_t high, int32_t increment)
    : FXQWizardChoose(value, caption, tip_text, options, variable), low_(low), high_(high), increment_(increment) {}

void FXQWizardSlider::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    auto* column = new FXVerticalFrame(parent, kSliderFrameOptions, 0, 0, 0, 0, kSliderFramePad, kSliderFramePad,
                                       kSliderFramePad, kSliderFramePad, kLeafSpacing, kLeafSpacing);
    auto* slider = new FXSlider(column, target, id, options_);
    slider->setRange(low_, high_);
    slider->setIncrement(increment_);
    // The slider is kept, not the column around it, because the value commands must reach the
    // slider itself.
    widget_ = slider;
    if (options_ & WIZARD_SLIDER_NO_TICKS) return;
    tick_row_ = new FXHorizontalFrame(column, kTickRowOptions, 0, 0, 0, 0, kLeafPad, kLeafPad, 0, kTickRowPadBottom,
                                      kLeafSpacing, kLeafSpacing);
    // One label per whole number, whatever the increment: a range of 0 to 5 gives six labels. The
    // counter is 64 bits wide so that the loop still ends when high_ is the largest int32_t.
    for (int64_t tick = low_; tick <= high_; ++tick)
        new FXLabel(tick_row_, FXWString::fromInt(static_cast<int32_t>(tick)), nullptr, kTickLabelOptions, 0, 0, 0, 0,
                    kLeafPad, kLeafPad, kLeafPad, kLeafPad);
}

// The tick row is a window of the same page, so its pointer must go together with widget_.
void FXQWizardSlider::forgetWidget() {
    FXQWizardChoose::forgetWidget();
    tick_row_ = nullptr;
}

FXQWizardSpinner::FXQWizardSpinner(int32_t value, const FXWString& caption, const FXWString& tip_text, uint32_t options,
                                   int32_t* variable, int32_t low, int32_t high, int32_t columns)
    : FXQWizardChoose(value, caption, tip_text, options, variable), low_(low), high_(high), columns_(columns) {}

void FXQWizardSpinner::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    auto* spinner =
        new FXSpinner(parent, columns_, target, id, options_, 0, 0, 0, 0, kLeafPad, kLeafPad, kLeafPad, kLeafPad);
    spinner->setRange(low_, high_);
    widget_ = spinner;
}

void FXQWizardProgressBar::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    widget_ = new FXProgressBar(parent, target, id, options_, 0, 0, 0, 0, kLeafPad, kLeafPad, kLeafPad, kLeafPad);
}

// The variable holds the index of the chosen entry, so the leaf needs no value of its own.
FXQWizardComboBox::FXQWizardComboBox(int32_t* variable, int32_t columns, int32_t visible_items, uint32_t options)
    : FXQWizardChoose(WIZARD_AUTO_VALUE, FXWString(), FXWString(), options, variable),
      columns_(columns),
      visible_items_(visible_items) {}

void FXQWizardComboBox::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    // The list starts without entries. They have to be added through getComboBox before writeValue
    // can select one.
    widget_ = new FXComboBox(parent, columns_, visible_items_, target, id, options_, 0, 0, 0, 0, kLeafPad, kLeafPad,
                             kLeafPad, kLeafPad);
}

FXComboBox* FXQWizardComboBox::getComboBox() const { return static_cast<FXComboBox*>(widget_); }

bool FXQWizardComboBox::readValue(void*) {
    FXComboBox* combo = getComboBox();
    if (!combo || !variable_) return false;
    const int32_t current = combo->getCurrentItem();
    // No current item is no choice: the variable keeps its index.
    if (current < 0 || current == *variable_) return false;
    *variable_ = current;
    return true;
}

void FXQWizardComboBox::writeValue() {
    FXComboBox* combo = getComboBox();
    if (!combo || !variable_) return;
    const int32_t wanted = *variable_;
    // An index outside the list is skipped and the selection stays. With three entries, entry 0
    // current and the variable at 5, nothing moves here, but the next readValue stores 0 in the
    // variable.
    if (wanted != combo->getCurrentItem() && wanted >= 0 && wanted < combo->getNumItems())
        combo->setCurrentItem(wanted);
}

// The base gets no integer variable; the text goes through text_, which points to the caller's
// string.
FXQWizardTextField::FXQWizardTextField(FXWString* variable, int32_t columns, const FXWString& caption, uint32_t options)
    : FXQWizardBaseSubitem(WIZARD_AUTO_VALUE, caption, FXWString(), options, nullptr),
      text_(variable),
      columns_(columns) {}

void FXQWizardTextField::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    widget_ =
        new FXTextField(parent, columns_, target, id, options_, 0, 0, 0, 0, kLeafPad, kLeafPad, kLeafPad, kLeafPad);
}

FXTextField* FXQWizardTextField::getTextField() const { return static_cast<FXTextField*>(widget_); }

bool FXQWizardTextField::readValue(void*) {
    FXTextField* field = getTextField();
    // Comparing first lets the caller learn from the result whether the text was really edited.
    if (!field || !text_ || field->getText() == *text_) return false;
    *text_ = field->getText();
    return true;
}

void FXQWizardTextField::writeValue() {
    if (FXTextField* field = getTextField(); field && text_) field->setText(*text_);
}

FXQWizardDescription::FXQWizardDescription(FXQWizardBaseItem* source, int32_t* variable, uint32_t options)
    : FXQWizardBaseSubitem(WIZARD_AUTO_VALUE, FXWString(), FXWString(), options, variable), source_(source) {}

void FXQWizardDescription::createWidget(FXWindow* parent, FXObject*, uint32_t) {
    auto* box = new FXGroupBox(parent, FXWString(Processor::message_text(332)), options_, 0, 0, 0, 0,
                               kDescriptionPadLeft, 0, 0, 0, kLeafSpacing, kLeafSpacing);
    view_ = new FXQTextView(box, nullptr, 0, kDescriptionViewOptions);
    if (FXApp* app = parent->getApp()) view_->setBackColor(app->getBaseColor());
    // The new view is empty. Were the old text still remembered, writeValue would take an equal
    // tip as already shown and leave the view blank.
    shown_.remove();
    widget_ = box;
}

void FXQWizardDescription::writeValue() {
    if (!view_ || !variable_) return;
    // Searches the chain of containers from source_ on for the item whose value is in the
    // variable; the first match supplies the tip. If none matches, the text shown before stays.
    for (FXQWizardBaseItem* container = source_; container; container = container->getNext()) {
        FXQWizardBaseSubitem* item = container->findItem(*variable_);
        if (!item) continue;
        const FXWString tip = item->getTipText();
        if (tip != shown_) {
            shown_ = tip;
            view_->setText(tip);
        }
        return;
    }
}

// shown_ may keep its text here, since createWidget clears it before the next view is filled.
void FXQWizardDescription::forgetWidget() {
    FXQWizardBaseSubitem::forgetWidget();
    view_ = nullptr;
}

FXQWizardStatic::FXQWizardStatic(const FXWString& text, FXIcon* icon, uint32_t options, FXColor text_color,
                                 FXColor back_color)
    : FXQWizardBaseSubitem(WIZARD_AUTO_VALUE, FXWString(), FXWString(), options, nullptr),
      text_(text),
      icon_(icon),
      text_color_(text_color),
      back_color_(back_color) {}

void FXQWizardStatic::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    auto* label = new FXLabel(parent, text_, icon_, options_, 0, 0, 0, 0, kLeafPad, kLeafPad, kLeafPad, kLeafPad);
    // The label's constructor takes no target, so target and selector are set afterwards.
    label->setTarget(target);
    label->setSelector(id);
    // WIZARD_KEEP_COLOR is a marker, not a colour: the label then keeps the one it was created
    // with.
    if (text_color_ != WIZARD_KEEP_COLOR) label->setTextColor(text_color_);
    if (back_color_ != WIZARD_KEEP_COLOR) label->setBackColor(back_color_);
    widget_ = label;
}

FXQWizardTextView::FXQWizardTextView(const FXWString& text, uint32_t options)
    : FXQWizardBaseSubitem(WIZARD_AUTO_VALUE, FXWString(), FXWString(), options, nullptr), text_(text) {}

void FXQWizardTextView::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    // Either frame bit is enough to get a frame, and the frame receives both. With options 0x1040
    // the frame gets 0x3000 and the view 0xc40: 0x1000 is cleared from the view's options and the
    // fill bits are added.
    if (options_ & kTextViewFrameBits) {
        auto* frame = new FXVerticalFrame(parent, (options_ & kTextViewFrameKeep) | kTextViewFrameBits);
        view_ = new FXQTextView(frame, target, id, (options_ & ~kTextViewFillBits) | kTextViewFill);
        // The outer window is kept so that enable and disable act on the frame; the text is
        // reached through view_.
        widget_ = frame;
    } else {
        view_ = new FXQTextView(parent, target, id, options_);
        widget_ = view_;
    }
    view_->setText(text_);
}

// Works before the widget exists too: the text is stored, and createWidget puts it into the view.
void FXQWizardTextView::setText(const FXWString& text) {
    if (text == text_) return;
    text_ = text;
    if (view_) view_->setText(text_);
}

// Without a frame both pointers name the same window, with one they name two; either way both must
// be cleared, or setText would use a view that is gone.
void FXQWizardTextView::forgetWidget() {
    FXQWizardBaseSubitem::forgetWidget();
    view_ = nullptr;
}
