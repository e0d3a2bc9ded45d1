// Partition type choosers, flag boxes, placeholders and buttons of the forms.
#include "diskeditor/form_choice.h"

#include <cstdint>
#include <cstdio>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "diskeditor/control.h"
#include "diskeditor/sector.h"
#include "runtime/number_text.h"
#include "diskaccess/partition_types.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"

namespace {

// Text colour for a chooser whose sector cannot be read; update_state sets it.
constexpr FXColor kChoiceUnreadableColour = 0xFF0000FF;
constexpr std::int32_t kChoiceVisibleRows = 8;
constexpr std::int32_t kChoicePadding = 2;
constexpr std::uint32_t kFlagFixedHeight = 0x200;
constexpr std::int32_t kFlagHeight = 20;
constexpr std::uint32_t kFormButtonOptions = 0x106000;
constexpr std::int32_t kFormButtonSidePadding = 30;

const FXMapEntry kPartitionTypeMap[] = {
    fxMapRow(SEL_FOCUSOUT, 0, &fx_partition_type::onFieldFocusOut),
};

const FXMapEntry kLogicMap[] = {
    fxMapRow(SEL_COMMAND, fx_logic::ID_TOGGLED, &fx_logic::onToggled),
};

// A null view counts as unreadable, so callers can pass their view on unchecked.
bool ChoiceReadable(de_control* view) { return view && view->sectorReadable(); }

// The offset is tested for a negative value before the cast, because a cast -1 would become a huge
// unsigned number. For a sector of 512 bytes, 511 fits and 512 does not. True also proves that
// view and its sector are not null, which the callers rely on when they dereference both.
bool ChoiceFits(de_control* view, std::int32_t offset) {
    de_sector* s = view ? view->sector() : nullptr;
    return s && offset >= 0 && static_cast<std::uint32_t>(offset) < s->size();
}

// Gives an empty string for a type that has no name in the table.
FXWString ChoiceTypeName(std::uint8_t type) {
    const char* name = da_partition_type_name(type);
    return name ? FXWString(icu::UnicodeString(name, -1, icu::UnicodeString::kInvariant)) : FXWString();
}

}  // namespace

// Tries all 256 codes in ascending order and compares without regard to case, so the lowest code
// wins if two share a name. On false, type keeps the value the caller gave it.
bool de_partition_type_of(const FXWString& text, std::uint8_t& type) {
    for (int t = 0; t < 256; ++t) {
        const char* name = da_partition_type_name(static_cast<std::uint8_t>(t));
        if (name && text.caseCompare(icu::UnicodeString(name, -1, icu::UnicodeString::kInvariant), U_FOLD_CASE_DEFAULT) == 0) {
            type = static_cast<std::uint8_t>(t);
            return true;
        }
    }
    return false;
}

FX_CLASS_RECORD(fx_partition_type, FXComboBox, kPartitionTypeMap,
                sizeof(kPartitionTypeMap) / sizeof(kPartitionTypeMap[0]))

fx_partition_type::fx_partition_type(de_control* view, std::int32_t offset, FXWindow* parent, std::int32_t columns,
                                     std::uint32_t options)
    : FXComboBox(parent, columns, kChoiceVisibleRows, view ? view->window() : nullptr, ID_CHOSEN, options, 0, 0, 0,
                 0, kChoicePadding, kChoicePadding, kChoicePadding, kChoicePadding),
      de_form(view, offset) {
    // Decided once, at construction: show_form does not fill the list later, so showType must cope
    // with an empty one.
    if (!ChoiceReadable(view))
        return;  // the list stays empty
    // Unnamed types get no item, so an item's index is not its type code. The code goes along as
    // item data. showType recomputes the index from this ascending order; change the two loops
    // together.
    for (int t = 0; t < 256; ++t)
        if (da_partition_type_name(static_cast<std::uint8_t>(t)))
            appendItem(ChoiceTypeName(static_cast<std::uint8_t>(t)), static_cast<std::uint32_t>(t));
}

// Shows a type without touching the sector, so a frame can also use it to preview a value that is
// still being typed.
void fx_partition_type::showType(std::uint8_t type) {
    if (!da_partition_type_name(type)) {
        setText(FXWString(u"Unknown"));
        return;
    }
    // The index is the number of named types below this one. If 0, 1 and 4 were the lowest named
    // codes, type 4 would count 0 and 1 and land on index 2.
    std::int32_t index = 0;
    for (int t = 0; t < type; ++t)
        index += da_partition_type_name(static_cast<std::uint8_t>(t)) ? 1 : 0;
    // Fails when the list was left empty by the constructor; the name is then shown as plain text.
    if (index < getNumItems())
        setCurrentItem(index);
    // The same current item keeps a typed text: set the name itself too.
    setText(ChoiceTypeName(type));
}

void fx_partition_type::setFocus() {
    FXComboBox::setFocus();
    de_form_focus_gained(this);
}

// Shows a question mark when there is no byte to read, then lets the linked form redraw from the
// same sector.
void fx_partition_type::show_form() {
    if (!ChoiceReadable(view) || !ChoiceFits(view, form_offset))
        setText(FXWString(u"?"));
    else
        showType(view->sector()->data()[form_offset]);
    update_state();
    showLinked();
}

// Turns the text back into a code by its name. A text that names no type writes nothing, and
// show_form then puts the sector's own type back on the screen.
void fx_partition_type::store() {
    std::uint8_t type = 0;
    if (ChoiceReadable(view) && ChoiceFits(view, form_offset) && de_partition_type_of(getText(), type))
        view->sector()->set_byte(*view->position, form_offset, type, false);
    // What the sector holds now, also after a refused store.
    show_form();
}

void fx_partition_type::update_state() {
    if (!ChoiceReadable(view))
        setTextColor(kChoiceUnreadableColour);
}

// Leaving the field is what commits it. The store comes first, then the base class does its own
// focus handling.
long fx_partition_type::onFieldFocusOut(FXObject* sender, FXSelector selector, void* data) {
    store();
    return FXComboBox::onFocusOut(sender, selector, data);
}

FX_CLASS_RECORD(fx_logic, FXCheckButton, kLogicMap, sizeof(kLogicMap) / sizeof(kLogicMap[0]))

fx_logic::fx_logic(de_control* view, std::int32_t offset, std::uint8_t mask, FXWindow* parent,
                   const FXWString& text, std::uint32_t options)
    : FXCheckButton(parent, text, nullptr, ID_TOGGLED, options | kFlagFixedHeight, 0, 0, 0, kFlagHeight,
                    kChoicePadding, kChoicePadding, kChoicePadding, kChoicePadding),
      de_form(view, offset),
      mask(mask) {
    // The base constructor was given no target. With the button as its own target, a click comes
    // back through kLogicMap to onToggled.
    setTarget(this);
}

void fx_logic::setFocus() {
    FXCheckButton::setFocus();
    de_form_focus_gained(this);
}

// Ticked when the byte has a bit of the mask set; an unreadable sector or an offset outside it
// shows as not ticked.
void fx_logic::show_form() {
    const bool on = ChoiceReadable(view) && ChoiceFits(view, form_offset) &&
                    (view->sector()->data()[form_offset] & mask) != 0;
    setCheck(on ? 1 : 0);
    showLinked();
}

void fx_logic::store() {
    if (ChoiceReadable(view) && ChoiceFits(view, form_offset)) {
        // The byte is read afresh, so that flags in its other bits survive. With mask 0x01, an old
        // value of 0x06 becomes 0x07 when ticked, and 0x07 goes back to 0x06 when cleared.
        const std::uint8_t old = view->sector()->data()[form_offset];
        const std::uint8_t now = getCheck() == 1 ? static_cast<std::uint8_t>(old | mask)
                                                 : static_cast<std::uint8_t>(old & ~mask);
        view->sector()->set_byte(*view->position, form_offset, now, false);
    }
    // A refused store must not leave a tick the sector does not hold.
    show_form();
}

// Replaces the de_form version because a check button sits on the base colour of the application,
// not on the background colour of text fields.
void fx_logic::unmark() {
    setBackColor(getApp()->getBaseColor());
    update_state();
}

// A click is stored at once, without waiting for the focus to leave.
long fx_logic::onToggled(FXObject*, FXSelector, void*) {
    store();
    return 1;
}

fx_empty::fx_empty(de_control* view, FXWindow* parent) : FXWindow(parent), de_form(view, 0) {}

fx_button::fx_button(de_control* view, FXWindow* parent, const FXWString& text, FXObject* target, std::uint32_t id)
    : FXButton(parent, text, nullptr, target, id, kFormButtonOptions, 0, 0, 0, 0, kFormButtonSidePadding,
               kFormButtonSidePadding, kChoicePadding, kChoicePadding),
      de_form(view, 0) {}

namespace {

constexpr std::int32_t kFrameSpacing = 4;
constexpr std::uint32_t kTypeByteOptions = 0x1000;
constexpr std::uint32_t kTypeChooserOptions = 0x191000;
constexpr std::int32_t kTypeByteColumns = 4;
constexpr std::int32_t kTypeChooserColumns = 10;

// The ids are those the two member fields send with their notices; the constructor makes the frame
// their target so that these rows match.
const FXMapEntry kFullPartitionTypeMap[] = {
    fxMapRow(SEL_CHANGED, de_number::ID_FIELD, &full_partition_type::onByteChanged),
    fxMapRow(SEL_COMMAND, fx_partition_type::ID_CHOSEN, &full_partition_type::onTypeChosen),
};

}  // namespace

FX_CLASS_RECORD(form_frame, FXHorizontalFrame, nullptr, 0)

form_frame::form_frame(de_control* view, FXWindow* parent, std::int32_t offset, std::uint32_t span,
                       std::uint32_t options)
    : FXHorizontalFrame(parent, options, 0, 0, 0, 0, 0, 0, 0, 0, kFrameSpacing, kFrameSpacing),
      de_form(view, offset),
      frame_span(span) {}

// The window that stands for the whole frame is that of the first member, or the frame itself
// while it has none.
FXWindow* form_frame::memberWindow() {
    de_list_node* first = members.first();
    return first ? static_cast<de_form*>(first->element)->widget() : this;
}

// Runs one de_form method on the members in list order. It is a macro so that the method name can
// be passed as an argument.
#define FORM_FRAME_EACH(call)                                              \
    do {                                                                   \
        for (de_list_iterator it(members); it.valid(); it.next())          \
            static_cast<de_form*>(it.element())->call();                   \
    } while (0)

void form_frame::show_form() { FORM_FRAME_EACH(show_form); }
void form_frame::store() { FORM_FRAME_EACH(store); }
void form_frame::update_state() { FORM_FRAME_EACH(update_state); }
void form_frame::unmark() { FORM_FRAME_EACH(unmark); }
void form_frame::mark() { FORM_FRAME_EACH(mark); }

#undef FORM_FRAME_EACH

// Each member gets the same slot, since a member redraws the linked form itself after its own
// show. The loop reaches the members present at the time of the call.
void form_frame::set_link(de_form** slot) {
    link = slot;
    for (de_list_iterator it(members); it.valid(); it.next())
        static_cast<de_form*>(it.element())->link = slot;
}

FX_CLASS_RECORD(full_partition_type, form_frame, kFullPartitionTypeMap,
                sizeof(kFullPartitionTypeMap) / sizeof(kFullPartitionTypeMap[0]))

full_partition_type::full_partition_type(de_control* view, FXWindow* parent, std::int32_t offset,
                                         std::uint32_t span, std::uint32_t options)
    : form_frame(view, parent, offset, span, options) {
    // Both members edit the same byte at the same offset, one as a number and one by name.
    byte_field = new fx_hex_byte_field(view, offset, this, kTypeByteOptions, kTypeByteColumns);
    // Takes the change notices away from the view's window, so that onByteChanged can keep the
    // chooser in step.
    byte_field->setTarget(this);
    chooser = new fx_partition_type(view, offset, this, kTypeChooserColumns, kTypeChooserOptions);
    chooser->setTarget(this);
    // The order matters: the first member added is the one memberWindow returns and the first to
    // be stored.
    addMember(byte_field);
    addMember(chooser);
}

long full_partition_type::onByteChanged(FXObject*, FXSelector, void*) {
    // The notice comes here instead of to the field's own onFieldChanged, so its flag has to be
    // set by hand.
    byte_field->changed = 1;
    std::uint64_t value = 0;
    FXWString text = byte_field->getText();
    // Half-typed text that does not parse, or a value above the field's limit, leaves the chooser
    // as it was. Nothing is written to the sector here.
    if (Processor::parse_number_w(value, text.getTerminatedBuffer(), 10) && value <= byte_field->max_value())
        chooser->showType(static_cast<std::uint8_t>(value));
    return 1;
}

long full_partition_type::onTypeChosen(FXObject*, FXSelector, void*) {
    std::uint8_t type = 0;
    // A text that names no type counts as type 0.
    if (!de_partition_type_of(chooser->getText(), type))
        type = 0;
    char text[8];
    // Type 7 gives 007h and type 0xEE gives 0eeh, at most five characters and the terminator.
    std::snprintf(text, sizeof text, "0%02xh", type);
    byte_field->setText(FXWString(icu::UnicodeString(text, -1, icu::UnicodeString::kInvariant)));
    byte_field->changed = 1;
    return 1;
}
