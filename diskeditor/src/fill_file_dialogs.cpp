// The fill dialog and the file dialog of the editing commands.
#include "diskeditor/fill_file_dialogs.h"

#include <memory>
#include <string>

#include "appframe/about_box.h"
#include "diskeditor/dialogs.h"
#include "runtime/file.h"
#include "runtime/message_catalogue.h"
#include "runtime/number_text.h"
#include "runtime/posix_dir.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/frame.h"
#include "widgets/matrix.h"
#include "widgets/text_field.h"

static_assert(FXDialogBox::ID_ACCEPT == 66 && FXDialogBox::ID_CANCEL == 65, "OK and Cancel keep their ids");

namespace {

constexpr std::uint32_t kFillDecorations = DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER;
constexpr std::uint32_t kNumberFieldOptions = FRAME_SUNKEN | TEXTFIELD_LIMITED;

const FXMapEntry kFillMap[] = {
    fxMapRow(SEL_CHANGED, de_fill_dlg::ID_BYTE, &de_fill_dlg::onByteChanged),
    fxMapRow(SEL_COMMAND, de_fill_dlg::ID_HELP, &de_fill_dlg::onHelp),
};

// The SEL_UPDATE rows are run by the toolkit's regular interface updates, not by a user action. OK
// is therefore recomputed from the request and the two flags again and again, and the change
// handlers need not touch the button.
const FXMapEntry kFileMap[] = {
    fxMapRow(SEL_UPDATE, FXDialogBox::ID_ACCEPT, &fx_file_dlg::onUpdOk),
    fxMapRow(SEL_UPDATE, fx_file_dlg::ID_COUNT, &fx_file_dlg::onUpdCount),
    fxMapRow(SEL_CHANGED, fx_file_dlg::ID_NAME, &fx_file_dlg::onNameChanged),
    fxMapRow(SEL_CHANGED, fx_file_dlg::ID_OFFSET, &fx_file_dlg::onOffsetChanged),
    fxMapRow(SEL_CHANGED, fx_file_dlg::ID_COUNT, &fx_file_dlg::onCountChanged),
    fxMapRow(SEL_COMMAND, fx_file_dlg::ID_BROWSE, &fx_file_dlg::onBrowse),
    fxMapRow(SEL_COMMAND, fx_file_dlg::ID_HELP, &fx_file_dlg::onHelp),
};

// A field's number; false when it does not parse.
bool file_dlg_number(const FXTextField* field, std::uint64_t* out) {
    const FXWString& text = field->getText();
    const std::u16string units(text.getBuffer(), static_cast<std::size_t>(text.length()));
    // Parses straight into the caller's variable, so callers set it to 0 beforehand and rely on
    // the return value.
    return Processor::parse_number_w(*out, units.c_str(), 10);
}

FXWString FileDlgDecimal(std::uint64_t value) { return FXWString(std::to_string(value).c_str()); }

}  // namespace

// ---- fill

FX_ABSTRACT_CLASS_RECORD(de_fill_dlg, FXDialogBox, kFillMap, sizeof(kFillMap) / sizeof(kFillMap[0]))

de_fill_dlg::de_fill_dlg(FXWindow* owner)
    : FXDialogBox(owner, FXWString(Processor::message_text(566)), kFillDecorations, 0, 0, 0, 0, 10, 10, 10, 10, 4,
                  4) {
    de_label(this, FXWString(Processor::message_text(456)));
    byte_ = de_text_field(this, 4, this, ID_BYTE, FRAME_SUNKEN | LAYOUT_FILL_X | TEXTFIELD_LIMITED);
    ok_ = de_ok_cancel_help_row(this, this, 10, ID_HELP, 0);
}

void de_fill_dlg::create() {
    FXDialogBox::create();
    byte_->setText(FXWString(u"0"));
    // Selected, so the first key typed replaces the "0" rather than joining it.
    byte_->selectAll();
    // Setting the text from code sends no change message, so the handler is called by hand to
    // bring OK into line with the "0".
    onByteChanged(nullptr, 0, nullptr);
    byte_->setFocus();
}

bool de_fill_dlg::getValue(std::uint8_t& out) const {
    const FXWString& text = byte_->getText();
    const std::u16string units(text.getBuffer(), static_cast<std::size_t>(text.length()));
    std::uint64_t value = 0;
    // One byte is being filled, so 255 is the highest value accepted and 256 fails. On failure the
    // caller's variable keeps its value.
    if (!Processor::parse_number_w(value, units.c_str(), 10) || value > 255)
        return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

long de_fill_dlg::onByteChanged(FXObject*, FXSelector, void*) {
    std::uint8_t value = 0;
    if (getValue(value))
        ok_->enable();
    else
        ok_->disable();
    return 1;
}

long de_fill_dlg::onHelp(FXObject*, FXSelector, void*) {
    de_show_help(this, 2);
    return 1;
}

// ---- file

FX_ABSTRACT_CLASS_RECORD(fx_file_dlg, FXDialogBox, kFileMap, sizeof(kFileMap) / sizeof(kFileMap[0]))

fx_file_dlg::fx_file_dlg(FXWindow* owner, de_file_request& request, std::uint32_t default_count)
    : FXDialogBox(owner, FXWString(Processor::message_text(1772)), kFillDecorations, 0, 0, 0, 0, 10, 10, 10, 10, 4,
                  4),
      form_(kSaveForm),
      request_(&request) {
    // The save form starts from the caller's count. The request is held by pointer and written to
    // while the user types, so it must outlive the dialog, and its edits remain even after Cancel.
    build(default_count);
}

fx_file_dlg::fx_file_dlg(FXWindow* owner, de_file_request& request)
    : FXDialogBox(owner, FXWString(Processor::message_text(1431)), kFillDecorations, 0, 0, 0, 0, 10, 10, 10, 10, 4,
                  4),
      form_(kOpenForm),
      request_(&request) {
    // The open form starts at 0, since its count is taken from the size of the chosen file.
    build(0);
}

void fx_file_dlg::build(std::uint32_t count) {
    request_->count = count;
    // The fields start out with text made from numbers, or are filled by an update, so both flags
    // begin as true and change only when a value is rejected.
    offset_valid_ = true;
    count_valid_ = true;
    FXMatrix* matrix = de_matrix(this, 3);
    de_label(matrix, FXWString(Processor::message_text(546)));
    name_ = de_text_field(matrix, 20, this, ID_NAME, FRAME_SUNKEN);
    name_->setText(request_->name);
    de_button(matrix, FXWString(Processor::message_text(93)), this, ID_BROWSE, FRAME_THICK_RAISED);
    de_label(matrix, FXWString(Processor::message_text(1111)));
    offset_ = de_text_field(matrix, 10, this, ID_OFFSET, kNumberFieldOptions);
    offset_->setText(FileDlgDecimal(request_->offset));
    // An empty frame fills the third column, where the name row has its browse button; without it
    // the next label would move up into this row.
    new FXFrame(matrix, 0);
    de_label(matrix, FXWString(Processor::message_text(1543)));
    count_ = de_text_field(matrix, 10, this, ID_COUNT, kNumberFieldOptions);
    // The open form leaves the field blank here and onUpdCount writes the file's size into it.
    if (form_ == kSaveForm)
        count_->setText(FileDlgDecimal(count));
    new FXFrame(matrix, 0);
    ok_ = de_ok_cancel_help_row(this, this, 10, ID_HELP, 0);
}

void fx_file_dlg::create() {
    FXDialogBox::create();
    name_->setFocus();
}

// Finds the size by opening the file through the current directory object; the handle is released
// on return. An empty name or a file that does not open gives false and leaves size unset.
bool fx_file_dlg::fileSize(const FXWString& name, std::uint64_t* size) {
    if (name.length() == 0)
        return false;
    const std::u16string units(name.getBuffer(), static_cast<std::size_t>(name.length()));
    std::unique_ptr<si_file> file(get_current_dir()->open_file(units.c_str()));
    if (!file)
        return false;
    *size = file->size();
    return true;
}

long fx_file_dlg::onUpdOk(FXObject* sender, FXSelector, void*) {
    // OK needs a non-zero count, a name and two valid numbers. An empty file in the open form has
    // count 0 and so keeps OK disabled.
    bool enabled = request_->count != 0 && request_->name.length() != 0 && offset_valid_ && count_valid_;
    std::uint64_t size = 0;
    // The file is opened only when the cheaper tests have passed, because this runs at every
    // update. A name that cannot be opened disables OK.
    if (enabled && form_ == kOpenForm)
        enabled = fileSize(request_->name, &size);
    auto* button = static_cast<FXWindow*>(sender);
    if (enabled)
        button->enable();
    else
        button->disable();
    return 1;
}

// Keeps the open form's count equal to the size of the named file, and overwrites a count typed by
// hand at the next update. The save form returns 0, leaving the message unhandled and the user's
// count alone.
long fx_file_dlg::onUpdCount(FXObject*, FXSelector, void*) {
    if (form_ != kOpenForm)
        return 0;
    std::uint64_t size = 0;
    if (!fileSize(request_->name, &size))
        size = 0;
    // A file of 4 GiB or more does not fit a transfer: its count is invalid.
    count_valid_ = size <= UINT32_MAX;
    // A larger size is cut to its low 32 bits, so 4 GiB plus 5 bytes would leave 5 here. The flag
    // set above is what keeps OK disabled then.
    request_->count = static_cast<std::uint32_t>(size);
    const FXWString text = FileDlgDecimal(size);
    // The text is replaced only when it differs, so the repeated updates do not keep resetting the
    // field.
    if (count_->getText() != text)
        count_->setText(text);
    return 1;
}

long fx_file_dlg::onNameChanged(FXObject*, FXSelector, void*) {
    request_->name = name_->getText();
    return 1;
}

long fx_file_dlg::onOffsetChanged(FXObject*, FXSelector, void*) {
    std::uint64_t value = 0;
    offset_valid_ = file_dlg_number(offset_, &value) && value <= UINT32_MAX;
    // The value is stored even when it was rejected: 4294967296 becomes 0. Nobody can accept it,
    // since offset_valid_ is false and OK stays disabled.
    request_->offset = static_cast<std::uint32_t>(value);
    return 1;
}

long fx_file_dlg::onCountChanged(FXObject*, FXSelector, void*) {
    std::uint64_t value = 0;
    // The same 32-bit limit as for the offset. A count of 0 is valid here, and it is onUpdOk that
    // refuses it.
    count_valid_ = file_dlg_number(count_, &value) && value <= UINT32_MAX;
    request_->count = static_cast<std::uint32_t>(value);
    return 1;
}

long fx_file_dlg::onBrowse(FXObject*, FXSelector, void*) {
    FXWString path;
    chooseFileName(this, path, FXWString(Processor::message_text(59)), form_ == kSaveForm);
    // Setting the field from code does not reach onNameChanged, so the request is given the path
    // separately on the next line.
    name_->setText(path);
    request_->name = path;
    return 1;
}

long fx_file_dlg::onHelp(FXObject*, FXSelector, void*) {
    // The codes are positions in de_help_message's table, and each form has its own help text.
    de_show_help(this, form_ == kSaveForm ? 4 : 3);
    return 1;
}
