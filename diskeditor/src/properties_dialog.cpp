// The disk properties dialog.
#include "diskeditor/properties_dialog.h"

#include <string>

#include <unicode/ucnv.h>

#include "diskaccess/da_param.h"
#include "diskaccess/front.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "runtime/message_catalogue.h"
#include "runtime/size_format.h"
#include "toolkit/app.h"
#include "toolkit/font.h"
#include "toolkit/layout_hints.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/packer.h"
#include "widgets/vertical_frame.h"

namespace {

constexpr std::uint32_t kPropDecorations = DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER;
// Negative, so it cannot be mistaken for a measured width, which is 0 when there is no font.
constexpr std::int32_t kUnmeasured = -1;
// Shared by all dialogs of this kind: the caption text is measured once and the width kept.
std::int32_t prop_caption_width = kUnmeasured;

FXWString PropText(int number) { return FXWString(Processor::message_text(number)); }

FXWString PropDecimal(std::uint64_t value) { return FXWString(std::to_string(value).c_str()); }

// The 8-bit disk text through the default code page.
FXWString PropIdent(const char* bytes) {
    // Without a converter, or when the conversion fails, the bytes are read as ISO-8859-1, which
    // has a character for each byte value, so some text is always shown.
    const std::int32_t index = de_codepage_by_name(de_default_codepage_name().c_str());
    UConverter* converter = index >= 0 ? de_converter(index) : nullptr;
    if (!converter)
        return FXWString(icu::UnicodeString(bytes, "ISO-8859-1"));
    // Reset before and after, so that no shift state passes from one conversion into the next.
    ucnv_resetToUnicode(converter);
    char16_t units[512];
    UErrorCode status = U_ZERO_ERROR;
    // The -1 means the input ends at its null byte. A result longer than 512 units counts as a
    // failure and takes the fallback; one of exactly 512 has no terminator, which is why the
    // length n is used.
    const std::int32_t n = ucnv_toUChars(converter, units, 512, bytes, -1, &status);
    ucnv_resetToUnicode(converter);
    if (U_FAILURE(status))
        return FXWString(icu::UnicodeString(bytes, "ISO-8859-1"));
    return FXWString(icu::UnicodeString(units, n));
}

// Four-byte characters, each taken as one unit.
FXWString PropWide(const char32_t* text) {
    icu::UnicodeString out;
    for (; *text; ++text)
        out.append(static_cast<char16_t>(*text));
    return FXWString(out);
}

}  // namespace

// Kinds run from 1 to 8 and index the table less one, so kind 3 gives message 1343. Others give an
// empty text.
FXWString disk_prop_interface_name(std::uint64_t kind) {
    static const int names[] = {1358, 1344, 1343, 1341, 1362, 1350, 1365, 1357};
    if (kind < 1 || kind > 8)
        return FXWString(u"");
    return PropText(names[kind - 1]);
}

disk_prop_dlg::disk_prop_dlg(FXWindow* owner, da_value disk_handle)
    : FXDialogBox(owner, PropText(826), kPropDecorations, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4) {
    // Makes the disk current, so it must come before the values are read below.
    da_command(DA_DISK, disk_handle);
    auto* columns = new FXHorizontalFrame(this, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    // Names and values stand in two separate columns and belong together only by position, so rows
    // must go in through addRow, which fills both.
    names_ = new FXVerticalFrame(columns, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    values_ = new FXVerticalFrame(columns, std::uint32_t{LAYOUT_FILL_X} | PACK_UNIFORM_WIDTH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const da_value description = da_get_value(DA_DISK_DEVICE_PATH);
    // The value is the address of a text. A null address or an empty text leaves the row out.
    if (description && *reinterpret_cast<const char32_t*>(description))
        addRow(PropText(1363), PropWide(reinterpret_cast<const char32_t*>(description)));
    const da_value ident = da_get_value(DA_DISK_MODEL);
    if (ident && *reinterpret_cast<const char*>(ident))
        addRow(PropText(1355), PropIdent(reinterpret_cast<const char*>(ident)));
    addRow(PropText(1360), PropDecimal(da_get_value(DA_SECTORS_PER_TRACK)));
    // Heads count from 0: a highest head of 254 means 255 heads.
    addRow(PropText(1351), PropDecimal(da_get_value(DA_HIGHEST_HEAD) + 1));
    // The front already answers the cylinder count, not the highest cylinder.
    addRow(PropText(1348), PropDecimal(da_get_value(DA_CYLINDERS)));
    // Turned into doubles before the sum and the product, so neither can wrap as an integer. A
    // last sector of 1953525167 with 512-byte sectors gives 1000204886016 bytes.
    const double bytes =
        (static_cast<double>(da_get_value(DA_LAST_SECTOR)) + 1.0) * static_cast<double>(da_get_value(DA_SECTOR_SIZE));
    const int unit = Processor::size_unit_index(bytes, 0);
    addRow(PropText(1364),
           FXWString(Processor::format_size(bytes, unit, Processor::size_fraction_digits(bytes, unit, 3))));
    // Kind 0 adds no connection rows at all.
    const std::uint64_t kind = da_get_value(DA_DISK_BUS_KIND);
    if (kind != 0) {
        addRow(PropText(1352), disk_prop_interface_name(kind));
        // For kinds 2 and 3 the bus and the target each choose between two names, zero or not
        // zero; for the others they are shown as plain numbers.
        if (kind == 2 || kind == 3) {
            addRow(PropText(1347), PropDecimal(da_get_value(DA_DISK_HOST)));
            addRow(PropText(1346), PropText(da_get_value(DA_DISK_BUS) != 0 ? 1359 : 1356));
            addRow(PropText(1353), PropText(da_get_value(DA_DISK_TARGET) != 0 ? 1361 : 1354));
        } else {
            addRow(PropText(1342), PropDecimal(da_get_value(DA_DISK_HOST)));
            addRow(PropText(1345), PropDecimal(da_get_value(DA_DISK_BUS)));
            addRow(PropText(1349), PropDecimal(da_get_value(DA_DISK_TARGET)));
        }
    }
    de_button(this, PropText(1112), this, FXDialogBox::ID_ACCEPT,
              FRAME_THICK_RAISED | BUTTON_DEFAULT | BUTTON_INITIAL | LAYOUT_CENTER_X);
}

disk_prop_dlg::~disk_prop_dlg() = default;

void disk_prop_dlg::addRow(const FXWString& name, const FXWString& value) {
    new FXLabel(names_, name, nullptr, 0, 0, 0, 0, 0, 2, 2, 2, 2);
    new FXLabel(values_, value, nullptr, JUSTIFY_LEFT | LAYOUT_RIGHT, 0, 0, 0, 0, 2, 2, 2, 2);
}

// Keeps the dialog at least as wide as its caption text, which the rows alone may not ensure. The
// width is measured on the first layout, and after widening the contents are laid out again to
// fit.
void disk_prop_dlg::layout() {
    FXDialogBox::layout();
    if (prop_caption_width == kUnmeasured) {
        FXFont* font = getApp()->getNormalFont();
        prop_caption_width = font ? font->getTextWidth(PropText(826)) : 0;
    }
    if (getWidth() < prop_caption_width) {
        resize(prop_caption_width, getHeight());
        FXDialogBox::layout();
    }
}

// Reads the rows back from the labels on screen. The casts hold because addRow puts nothing but
// labels into either column.
std::vector<std::pair<FXWString, FXWString>> disk_prop_dlg::rows() const {
    std::vector<std::pair<FXWString, FXWString>> out;
    FXWindow* value = values_->getFirst();
    for (FXWindow* name = names_->getFirst(); name && value; name = name->getNext(), value = value->getNext())
        out.emplace_back(static_cast<FXLabel*>(name)->getText(), static_cast<FXLabel*>(value)->getText());
    return out;
}

// Gives 0 until a first layout has measured the caption.
std::int32_t disk_prop_dlg::captionWidth() { return prop_caption_width < 0 ? 0 : prop_caption_width; }

void disk_prop_dlg_run(FXWindow* owner, da_value disk_handle) {
    auto* dialog = new disk_prop_dlg(owner, disk_handle);
    // Returns only when the dialog is closed, so it can be deleted right after.
    dialog->execute(PLACEMENT_SCREEN);
    delete dialog;
}
