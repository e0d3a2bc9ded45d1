// Byte ranges shown as text through the code page, short and long names.
#include "diskeditor/form_text.h"

#include <unicode/ucnv.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "diskeditor/control.h"
#include "diskeditor/sector.h"
#include "toolkit/message_types.h"

namespace {

constexpr FXColor kTextUnreadableColour = 0xFF0000FF;
constexpr std::uint32_t kTextFixedHeight = 0x200;
constexpr std::int32_t kTextHeight = 20;
constexpr std::int32_t kTextPadding = 2;
// This many UTF-16 units fit in one 32-byte entry: 5 + 6 + 2, in the three parts that
// fx_lfn::decode reads.
constexpr std::int32_t kLfnUnits = 13;

const FXMapEntry kTextFieldMap[] = {
    fxMapRow(SEL_FOCUSOUT, 0, &fx_text::onFieldFocusOut),
    fxMapRow(SEL_CHANGED, de_number::ID_FIELD, &fx_text::onFieldChanged),
    fxMapRow(SEL_SELECTION_GAINED, 0, &fx_text::onFieldSelectionGained),
};

// Null without a view, a host or a converter from the host; both callers then give up.
UConverter* TextConverter(de_control* view) {
    return view && view->host ? view->host->hostConverter() : nullptr;
}

// Decodes with a private copy of the converter that stops at the first error.
bool TextDecode(de_control* view, const std::uint8_t* bytes, std::int32_t count, FXWString& out) {
    UConverter* shared = TextConverter(view);
    if (!shared)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // The clone keeps the callback set below away from the shared converter, which stays as it was
    // for everyone else.
    UConverter* converter = ucnv_clone(shared, &status);
    if (U_FAILURE(status) || !converter)
        return false;
    // With the stop callback a bad or cut-off byte sequence ends in a failure status instead of a
    // substitution character, so the field can show "?" for it.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Two units per byte plus two spare: 11 bytes get room for 24 units. Should that ever be too
    // small, ICU reports an overflow, which counts as a failure below.
    std::vector<UChar> units(static_cast<std::size_t>(count) * 2 + 2);
    const std::int32_t n = ucnv_toUChars(converter, units.data(), static_cast<std::int32_t>(units.size()),
                                         reinterpret_cast<const char*>(bytes), count, &status);
    ucnv_close(converter);
    if (U_FAILURE(status))
        return false;
    out = FXWString(icu::UnicodeString(units.data(), n));
    return true;
}

// Encodes into `count` bytes already filled, cutting what does not fit.
void TextEncode(de_control* view, const FXWString& text, std::uint8_t* bytes, std::int32_t count) {
    UConverter* shared = TextConverter(view);
    if (!shared)
        return;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_clone(shared, &status);
    if (U_FAILURE(status) || !converter)
        return;
    // Four bytes per unit plus four: 8 units get 36 bytes. The text is encoded whole and cut
    // afterwards, because ICU would report a short target as an error.
    std::vector<char> out(static_cast<std::size_t>(text.length()) * 4 + 4);
    const std::int32_t n = ucnv_fromUChars(converter, out.data(), static_cast<std::int32_t>(out.size()),
                                           text.getBuffer(), text.length(), &status);
    ucnv_close(converter);
    if (U_FAILURE(status))
        return;
    // Bytes behind the encoded text keep the caller's fill: 3 bytes written to an 8-byte range
    // leave 5 of padding.
    std::memcpy(bytes, out.data(), static_cast<std::size_t>(n < count ? n : count));
}

}  // namespace

FX_CLASS_RECORD(fx_text, FXTextField, kTextFieldMap, sizeof(kTextFieldMap) / sizeof(kTextFieldMap[0]))

fx_text::fx_text(de_control* view, std::int32_t offset, FXWindow* parent, std::int32_t columns,
                 std::uint32_t options)
    : FXTextField(parent, columns, nullptr, de_number::ID_FIELD, options | TEXTFIELD_LIMITED | kTextFixedHeight, 0,
                  0, 0, kTextHeight, kTextPadding, kTextPadding, kTextPadding, kTextPadding),
      de_form(view, offset),
      length(static_cast<std::uint32_t>(columns)) {
    // The field is its own target, so the change message it sends with ID_FIELD comes back to the
    // map above.
    setTarget(this);
}

void fx_text::setFocus() {
    FXTextField::setFocus();
    de_form_focus_gained(this);
}

bool fx_text::readable() { return view && view->sectorReadable(); }

// Uses the view and its sector unchecked, so show_form asks readable() first. The negative test
// must stand on its own: length is unsigned, and an offset of -4 with length 8 would wrap to a sum
// of 4 and pass.
bool fx_text::decode(FXWString& out) {
    de_sector* s = view->sector();
    if (form_offset < 0 || form_offset + length > s->size())
        return false;
    return TextDecode(view, s->data() + form_offset, static_cast<std::int32_t>(length), out);
}

// The buffer starts as zeros, so a shorter text is zero-padded and the paste also covers what
// stood behind it.
void fx_text::encode(const FXWString& text) {
    de_sector* s = view->sector();
    if (form_offset < 0 || form_offset + length > s->size())
        return;
    std::vector<std::uint8_t> bytes(length, 0);
    TextEncode(view, text, bytes.data(), static_cast<std::int32_t>(length));
    s->paste(bytes.data(), length, *view->position, static_cast<std::uint32_t>(form_offset), false);
}

void fx_text::show_form() {
    FXWString text;
    if (readable() && decode(text))
        setText(text);
    else
        setText(FXWString(u"?"));
    update_state();
    showLinked();
}

// A field without a change is not encoded, since a round trip through the code page need not give
// back the same bytes.
void fx_text::store() {
    if (changed && readable())
        encode(getText());
    // What the sector holds now, also after a refused store.
    show_form();
}

void fx_text::update_state() {
    if (!readable())
        setTextColor(kTextUnreadableColour);
}

// Leaving the field is what commits it; the store comes before the base class handles the focus
// change.
long fx_text::onFieldFocusOut(FXObject* sender, FXSelector selector, void* data) {
    store();
    return FXTextField::onFocusOut(sender, selector, data);
}

long fx_text::onFieldChanged(FXObject*, FXSelector, void*) {
    changed = 1;
    return 1;
}

long fx_text::onFieldSelectionGained(FXObject*, FXSelector, void*) {
    de_clear_all_blocks();
    return 1;
}

// Kind 0 is the 8-byte name, kind 1 the 3-byte extension, and any other kind all 11 bytes
// together. The column count passed on also becomes the byte length.
fx_sfn::fx_sfn(de_control* view, std::int32_t offset, std::int32_t kind, FXWindow* parent, std::uint32_t options)
    : fx_text(view, offset, parent, kind == 0 ? 8 : kind == 1 ? 3 : 11, options), kind(kind) {}

bool fx_sfn::decode(FXWString& out) {
    de_sector* s = view->sector();
    // The extension stands 8 bytes into the entry: with form_offset 32 it is read from 40 to 42.
    const std::int32_t at = form_offset + (kind == 1 ? 8 : 0);
    if (at < 0 || at + length > s->size())
        return false;
    std::int32_t n = static_cast<std::int32_t>(length);
    // Trailing spaces and zeros are padding: "README" followed by two spaces shrinks from 8 to 6.
    // Spaces inside the name stay.
    while (n > 0 && (s->data()[at + n - 1] == ' ' || s->data()[at + n - 1] == 0))
        --n;
    // A blank name is a success with empty text, so the field does not show "?".
    if (n == 0) {
        out = FXWString();
        return true;
    }
    return TextDecode(view, s->data() + at, n, out);
}

void fx_sfn::encode(const FXWString& text) {
    de_sector* s = view->sector();
    const std::int32_t at = form_offset + (kind == 1 ? 8 : 0);
    if (at < 0 || at + length > s->size())
        return;
    std::vector<std::uint8_t> bytes(length, ' ');  // names are padded with spaces
    TextEncode(view, text, bytes.data(), static_cast<std::int32_t>(length));
    s->paste(bytes.data(), length, *view->position, static_cast<std::uint32_t>(at), false);
}

fx_lfn::fx_lfn(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options)
    : fx_text(view, offset, parent, kLfnUnits, options) {}

bool fx_lfn::decode(FXWString& out) {
    de_sector* s = view->sector();
    if (form_offset < 0 || form_offset + 32u > s->size())
        return false;
    const std::uint8_t* e = s->data() + form_offset;
    // Pairs of byte offset and unit count: bytes 1 to 10, 14 to 25 and 28 to 31 of the entry.
    static const int kParts[3][2] = {{1, 5}, {14, 6}, {28, 2}};
    icu::UnicodeString text;
    for (const auto& part : kParts)
        for (int i = 0; i < part[1]; ++i) {
            // Units are stored low byte first: 41 00 gives 0x0041 on any host.
            const char16_t unit = static_cast<char16_t>(e[part[0] + 2 * i] | (e[part[0] + 2 * i + 1] << 8));
            // A zero unit ends the name, so the filler behind it is not read. A full name of 13
            // units has no zero and leaves through the end of the loops.
            if (unit == 0) {
                out = FXWString(text);
                return true;
            }
            text.append(unit);
        }
    out = FXWString(text);
    return true;
}

void fx_lfn::encode(const FXWString& text) {
    de_sector* s = view->sector();
    if (form_offset < 0 || form_offset + 32u > s->size())
        return;
    std::uint8_t buffer[26];
    // Units behind the terminator must read 0xFFFF, so the whole buffer starts as 0xFF.
    std::memset(buffer, 0xFF, sizeof buffer);
    const std::int32_t n = text.length() < kLfnUnits ? text.length() : kLfnUnits;
    for (std::int32_t i = 0; i < n; ++i) {
        buffer[2 * i] = static_cast<std::uint8_t>(text.charAt(i) & 0xFF);
        buffer[2 * i + 1] = static_cast<std::uint8_t>(text.charAt(i) >> 8);
    }
    // A name of 5 units gets its zero at buffer bytes 10 and 11; one of 13 units has no room for
    // it and needs none.
    if (n < kLfnUnits)
        buffer[2 * n] = buffer[2 * n + 1] = 0;
    const std::uint32_t at = static_cast<std::uint32_t>(form_offset);
    // Three pastes rather than one, so that bytes 0, 11 to 13, 26 and 27 of the entry, which are
    // not part of the name, keep their values.
    s->paste(buffer, 10, *view->position, at + 1, false);
    s->paste(buffer + 10, 12, *view->position, at + 14, false);
    s->paste(buffer + 22, 4, *view->position, at + 28, false);
}
