// The binding of form fields to sector bytes and the number fields.
#include "diskeditor/form_field.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "diskeditor/control.h"
#include "diskeditor/sector.h"
#include "diskaccess/chs.h"
#include "diskaccess/disk.h"
#include "runtime/number_text.h"
#include "toolkit/app.h"
#include "toolkit/font.h"
#include "toolkit/message_types.h"

namespace {

constexpr FXColor kFieldMarkColour = 0xFFFF0000;
constexpr FXColor kFieldUnreadableColour = 0xFF0000FF;
constexpr std::uint32_t kFieldFixedWidth = 0x100;
constexpr std::uint32_t kFieldLimitedText = 0x10000000;
constexpr std::int32_t kFieldPadding = 2;
constexpr std::int32_t kFieldExtraWidth = 4;

// Starts at the highest byte and shifts down to the lowest, so the bytes 34 12 give 0x1234 on any
// host and at any alignment. It does no bounds check; callers test the range first, and count must
// not exceed 8.
std::uint64_t FieldReadLe(const std::uint8_t* at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// The SEL_CHANGED row works for a field that is its own target. A field whose target is another
// object does not get its changed flag set through this map.
const FXMapEntry kNumberFieldMap[] = {
    fxMapRow(SEL_FOCUSOUT, 0, &de_number::onFieldFocusOut),
    fxMapRow(SEL_CHANGED, de_number::ID_FIELD, &de_number::onFieldChanged),
    fxMapRow(SEL_SELECTION_GAINED, 0, &de_number::onFieldSelectionGained),
};

}  // namespace

// A form without a value of its own just passes the refresh on.
void de_form::show_form() { showLinked(); }

void de_form::showLinked() {
    // The link points to a slot that holds a form, not to the form, so the slot can be filled or
    // changed after linking. As the linked form's show_form may follow its own link, links must
    // not run in a circle.
    if (link && *link)
        (*link)->show_form();
}

void de_form::unmark() {
    // A form may have no window; the colour is then skipped and update_state still runs.
    if (FXWindow* w = widget())
        w->setBackColor(w->getApp()->getBackColor());
    update_state();
}

void de_form::mark() {
    if (FXWindow* w = widget())
        w->setBackColor(kFieldMarkColour);
}

// Takes the widest of the characters a number can contain, including the H and X of hexadecimal
// notation, so that a field of n columns holds any n of them. The result is kept for later calls.
std::int32_t de_field_char_width(FXApp* app) {
    static std::int32_t width = 0;
    if (width > 0)
        return width;
    FXFont* font = app ? app->getNormalFont() : nullptr;
    std::int32_t widest = 0;
    if (font) {
        static const char16_t kChars[] = u"0123456789ABCDEFHX";
        for (int i = 0; kChars[i]; ++i) {
            const std::int32_t w = font->getTextWidth(&kChars[i], 1);
            widest = w > widest ? w : widest;
        }
    }
    if (widest <= 0)
        return 8;  // font not created yet: measure again later
    width = widest;
    return width;
}

FXWString de_format_decimal(std::uint64_t value) {
    // The largest 64-bit value has 20 digits, which fits with the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return FXWString(icu::UnicodeString(text, -1, icu::UnicodeString::kInvariant));
}

FXWString de_format_hex(std::uint64_t value) {
    char text[24];
    // 255 becomes 0FFh. The leading zero makes the text start with a digit even when the value
    // starts with a letter; the longest result is 18 characters.
    std::snprintf(text, sizeof text, "0%" PRIX64 "h", value);
    return FXWString(icu::UnicodeString(text, -1, icu::UnicodeString::kInvariant));
}

// Number fields all move values the same way: show_value goes through read_value and format_value,
// store_text parses and goes through write_value. Derived fields replace these steps for their own
// width or layout.
FX_ABSTRACT_CLASS_RECORD(de_number, FXTextField, kNumberFieldMap, sizeof(kNumberFieldMap) / sizeof(kNumberFieldMap[0]))

de_number::de_number(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options,
                     std::int32_t columns)
    : FXTextField(parent, columns, view ? view->window() : nullptr, ID_FIELD,
                  options | kFieldFixedWidth | kFieldLimitedText, 0, 0,
                  columns * de_field_char_width(parent ? parent->getApp() : nullptr) + kFieldExtraWidth, 0,
                  kFieldPadding, kFieldPadding, kFieldPadding, kFieldPadding),
      de_form(view, offset) {}

void de_number::setFocus() {
    FXTextField::setFocus();
    de_form_focus_gained(this);
}

bool de_number::readable() { return view && view->sectorReadable(); }

const std::uint8_t* de_number::bytes() {
    de_sector* s = view ? view->sector() : nullptr;
    return s ? s->data() : nullptr;
}

// Adds in 64 bits so that the sum cannot wrap. In a sector of 512 bytes a word fits at 510 but not
// at 511. True also means that view and sector exist, so the read and write methods below use them
// without another test.
bool de_number::fits(std::int32_t at, std::uint32_t count) {
    de_sector* s = view ? view->sector() : nullptr;
    return s && at >= 0 && static_cast<std::uint64_t>(at) + count <= s->size();
}

// The question mark stands for an unreadable sector. A field that does not fit its sector is still
// formatted, with the 0 its read_value returns.
void de_number::show_value() {
    if (readable())
        setText(format_value(read_value()));
    else
        setText(FXWString(u"?"));
    update_state();
    showLinked();
}

void de_number::store_text() {
    std::uint64_t value = 0;
    FXWString text = getText();
    const bool parsed = Processor::parse_number_w(value, text.getTerminatedBuffer(), 10);
    const std::uint32_t highest = max_value();
    // A highest value of 0 means that the field has no limits, and min_value is then not consulted
    // either.
    const bool in_range = parsed && (highest == 0 || (value >= min_value() && value <= highest));
    if (in_range && readable())
        write_value(value);
    // A refused store (bad text, out of range, or a gate that said no) must
    // not leave a value on the screen that the sector does not hold.
    show_value();
}

void de_number::update_state() {
    if (!readable())
        setTextColor(kFieldUnreadableColour);
}

// Stores before the base class handles the event, so the text is committed or put back as the
// focus leaves.
long de_number::onFieldFocusOut(FXObject* sender, FXSelector selector, void* data) {
    store_text();
    return FXTextField::onFocusOut(sender, selector, data);
}

long de_number::onFieldChanged(FXObject*, FXSelector, void*) {
    changed = 1;
    return 1;
}

long de_number::onFieldSelectionGained(FXObject*, FXSelector, void*) {
    // Only one selection at a time: the views drop their blocks.
    de_clear_all_blocks();
    return 1;
}

std::uint64_t fx_byte_field::read_value() {
    return fits(form_offset, 1) ? bytes()[form_offset] : 0;
}

void fx_byte_field::write_value(std::uint64_t value) {
    // The sector is changed through its setter, not through the data pointer, so that the setter
    // can refuse the change.
    if (fits(form_offset, 1))
        view->sector()->set_byte(*view->position, form_offset, static_cast<std::uint8_t>(value), false);
}

std::uint64_t fx_word_field::read_value() { return fits(form_offset, 2) ? FieldReadLe(bytes() + form_offset, 2) : 0; }

void fx_word_field::write_value(std::uint64_t value) {
    if (fits(form_offset, 2))
        view->sector()->set_word(*view->position, form_offset, static_cast<std::uint16_t>(value), false);
}

std::uint64_t fx_dword_field::read_value() {
    return fits(form_offset, 4) ? FieldReadLe(bytes() + form_offset, 4) : 0;
}

void fx_dword_field::write_value(std::uint64_t value) {
    if (fits(form_offset, 4))
        view->sector()->set_dword(*view->position, form_offset, static_cast<std::uint32_t>(value), false);
}

std::uint64_t fx_qword_field::read_value() {
    return fits(form_offset, 8) ? FieldReadLe(bytes() + form_offset, 8) : 0;
}

void fx_qword_field::write_value(std::uint64_t value) {
    if (fits(form_offset, 8))
        view->sector()->set_qword(*view->position, form_offset, value, false);
}

// The offset of 0 passed to the base plays no part in reading: read_value hands the whole sector
// to compute.
fx_static_byte::fx_static_byte(de_control* view, Function compute, FXWindow* parent, std::uint32_t options)
    : fx_hex_byte_field(view, 0, parent, options, 4), compute(compute) {
    disable();
}

std::uint64_t fx_static_byte::read_value() {
    const std::uint8_t* data = bytes();
    return data && compute ? compute(data) : 0;
}

fx_static_word::fx_static_word(de_control* view, Function compute, FXWindow* parent, std::uint32_t options)
    : fx_word_field(view, 0, parent, options, 6), compute(compute) {
    disable();
}

// The offset is that of a long-name entry; the value shown is calculated from the short name that
// follows it.
fx_short_name_crc::fx_short_name_crc(de_control* view, std::int32_t offset, FXWindow* parent,
                                     std::uint32_t options)
    : fx_hex_byte_field(view, offset, parent, options, 4) {
    disable();
}

std::uint64_t fx_short_name_crc::read_value() {
    constexpr std::uint32_t kEntry = 32;
    constexpr std::uint8_t kLongNameAttribute = 0x0F;
    de_sector* s = view ? view->sector() : nullptr;
    if (!s || form_offset < 0)
        return 0;
    const std::uint8_t* data = s->data();
    // The short entry comes after every long-name part of the name.
    std::uint64_t at = static_cast<std::uint64_t>(form_offset) + kEntry;
    // The size test comes first, so the attribute byte at 11 is read inside the sector. The walk
    // ends at the first entry without the long-name attribute or at the sector's end.
    while (at + kEntry <= s->size() && data[at + 11] == kLongNameAttribute)
        at += kEntry;
    // The short entry lies beyond this sector, so there is no name to add up.
    if (at + 11 > s->size())
        return 0;
    std::uint8_t sum = 0;
    // Rotates the sum right by one bit and adds the next of the 11 name bytes, keeping 8 bits.
    // After 0x41, the byte 0x42 gives 0x80 + 0x20 + 0x42 = 0xE2.
    for (int i = 0; i < 11; ++i)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + data[at + i]);
    return sum;
}

// The cluster number is split within the directory entry: the high word at 20, the low word at 26,
// hence the 28 bytes that must fit. High 1 and low 5 give 65541.
std::uint64_t fx_clu_number::read_value() {
    if (!fits(form_offset, 28))
        return 0;
    const std::uint8_t* data = bytes();
    return FieldReadLe(data + form_offset + 20, 2) * 65536u + FieldReadLe(data + form_offset + 26, 2);
}

void fx_clu_number::write_value(std::uint64_t value) {
    if (!fits(form_offset, 28))
        return;
    de_sector* s = view->sector();
    // The halves are not adjacent, so they take two separate word writes.
    s->set_word(*view->position, form_offset + 26, static_cast<std::uint16_t>(value & 0xFFFF), false);
    s->set_word(*view->position, form_offset + 20, static_cast<std::uint16_t>((value >> 16) & 0xFFFF), false);
}

PackField::PackField(de_control* view, std::int32_t offset, FXWindow* parent, Component which, std::uint32_t options,
                     std::int32_t columns)
    : fx_dword_field(view, offset, parent, options, columns), which_(which) {}

namespace {

// The three packed bytes start one byte after the offset. A missing disk counts as ordinary
// geometry. The caller must have checked that four bytes fit.
chs_address PackFieldAddress(const std::uint8_t* data, std::int32_t offset, const stddisk* disk) {
    const bool large = disk && da_disk_large_geometry(disk);
    return unpack_chs(data + offset + 1, large);
}

}  // namespace

std::uint64_t PackField::read_value() {
    if (!fits(form_offset, 4))
        return 0;
    const chs_address address = PackFieldAddress(bytes(), form_offset, view->disk);
    switch (which_) {
    case kCylinder: return address.cylinder;
    case kHead: return address.head;
    case kSector: return address.sector;
    }
    return 0;
}

// Cylinder, head and sector share three packed bytes, so all are unpacked, one is replaced and the
// whole is packed again.
void PackField::write_value(std::uint64_t value) {
    if (!fits(form_offset, 4))
        return;
    const std::uint8_t* data = bytes();
    chs_address address = PackFieldAddress(data, form_offset, view->disk);
    switch (which_) {
    case kCylinder: address.cylinder = value; break;
    case kHead: address.head = static_cast<std::uint8_t>(value); break;
    case kSector: address.sector = static_cast<std::uint8_t>(value); break;
    }
    std::uint8_t four[4];
    // Copies the byte before the address too, because the dword written below covers it and must
    // leave it unchanged.
    std::memcpy(four, data + form_offset, 4);
    pack_chs(four + 1, address);
    view->sector()->set_dword(*view->position, form_offset, static_cast<std::uint32_t>(FieldReadLe(four, 4)), false);
}

// Gives the value for byte 0x1B5 that makes the 14 bytes from 0x1AA to 0x1B7 add up to 0 modulo
// 256. The sector must have at least 0x1B8 bytes.
std::uint8_t mbr_check_byte(const std::uint8_t* sector) {
    std::uint8_t sum = 0;
    for (int i = 0x1AA; i <= 0x1B7; ++i)
        sum = static_cast<std::uint8_t>(sum + sector[i]);
    // The sum includes the present byte, and subtracting it from that byte cancels it out. If that
    // byte is 0x12 and the others add up to 0x30, then 0x12 - 0x42 gives 0xD0, and 0xD0 + 0x30 is
    // 0 in 8 bits.
    return static_cast<std::uint8_t>(sector[0x1B5] - sum);
}

// The number of bytes mbr_check_byte adds up, 0x1B7 - 0x1AA + 1; keep it in step with that loop.
std::uint16_t mbr_check_length(int) { return 14; }
