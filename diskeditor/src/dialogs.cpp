/*
 * Provides the modal dialogs for going to a sector, for deciding about changed sectors and for
 * showing help. The go-to dialog keeps a sector number and a cylinder, head and sector address in
 * step: editing either side rewrites the other and decides whether OK is enabled. The save dialog
 * turns its three buttons into an answer of 0, 1 or 2, which the run functions return to their
 * caller. Help codes are mapped to catalogue messages and shown in a read-only text window. The
 * save and help runners announce their dialog to an observer just before the modal loop starts.
 */
#include "diskeditor/dialogs.h"

#include <string>

#include "diskaccess/disk.h"
#include "diskaccess/chs.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/sector.h"
#include "runtime/message_catalogue.h"
#include "runtime/number_text.h"
#include "toolkit/app.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/matrix.h"
#include "widgets/mdi_child.h"
#include "widgets/text.h"
#include "widgets/text_field.h"
#include "widgets/top_window.h"
#include "widgets/vertical_frame.h"

static_assert(FXDialogBox::ID_DIALOG_LAST <= 67, "the dialogs' ids follow the dialog box's");

namespace {

void (*dialog_observer)(FXDialogBox*) = nullptr;

constexpr std::uint32_t kGotoFieldOptions = FRAME_SUNKEN | TEXTFIELD_LIMITED;
constexpr std::int32_t kGotoFieldColumns = 10;

// The two change handlers write into each other's fields. That works because setText called from
// code sends no SEL_CHANGED; otherwise each handler would set off the other.
const FXMapEntry kGotoMap[] = {
    fxMapRow(SEL_CHANGED, de_goto_dlg::ID_SECTOR, &de_goto_dlg::onSectorChanged),
    fxMapRange(SEL_CHANGED, de_goto_dlg::ID_CYLINDER, de_goto_dlg::ID_TRACK_SECTOR, &de_goto_dlg::onAddressChanged),
    fxMapRow(SEL_COMMAND, de_goto_dlg::ID_HELP, &de_goto_dlg::onHelp),
};

// The ID_CANCEL row takes precedence over the base dialog's own handling, so cancelling also goes
// through finish and records an answer.
const FXMapEntry kSaveMap[] = {
    fxMapRow(SEL_COMMAND, de_save_dlg::ID_SAVE, &de_save_dlg::onSave),
    fxMapRow(SEL_COMMAND, de_save_dlg::ID_DISCARD, &de_save_dlg::onDiscard),
    fxMapRow(SEL_COMMAND, FXDialogBox::ID_CANCEL, &de_save_dlg::onCancel),
};

FXWString DecimalText(std::uint64_t value) { return FXWString(std::to_string(value).c_str()); }

// A field's number, when it parses and is not above `limit`.
bool FieldNumber(const FXTextField* field, std::uint64_t limit, std::uint64_t* out) {
    const FXWString& text = field->getText();
    // The parser takes a null-terminated string, so the field's text is first copied by its
    // length.
    std::u16string units(text.getBuffer(), static_cast<std::size_t>(text.length()));
    std::uint64_t value = 0;
    // The number is parsed into a local, so a failure leaves the caller's variable as it was. The
    // limit itself is accepted: with a limit of 15, 15 passes and 16 does not.
    if (!Processor::parse_number_w(value, units.c_str(), 10) || value > limit)
        return false;
    *out = value;
    return true;
}

// With no disk it gives zeros, and zero sectors per track is what the callers test for as "no
// geometry".
chs_geometry GotoGeometry(const stddisk* disk) {
    return disk ? geometry_of(disk) : chs_geometry{0, 0, 0};
}

}  // namespace

void de_set_dialog_observer(void (*observer)(FXDialogBox*)) { dialog_observer = observer; }

// Has to be called before execute, which does not return until the dialog is closed.
void de_notify_dialog(FXDialogBox* dialog) {
    if (dialog_observer)
        dialog_observer(dialog);
}

// ---- go to

FX_ABSTRACT_CLASS_RECORD(de_goto_dlg, FXDialogBox, kGotoMap, sizeof(kGotoMap) / sizeof(kGotoMap[0]))

de_goto_dlg::de_goto_dlg(FXWindow* owner, const de_position& position, std::uint64_t first_sector,
                         std::uint64_t last_sector)
    : FXDialogBox(owner, FXWString(Processor::message_text(601)), DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER, 0, 0,
                  0, 0, 10, 10, 10, 10, 4, 4),
      disk_(position.disk),
      first_(first_sector),
      last_(last_sector) {
    const chs_geometry geometry = GotoGeometry(disk_);
    FXMatrix* matrix = de_matrix(this, 2);
    de_label(matrix, FXWString(Processor::format_message_text(12, first_sector, last_sector)));
    sector_ = de_text_field(matrix, kGotoFieldColumns, this, ID_SECTOR, kGotoFieldOptions);
    sector_->setText(DecimalText(position.sector));
    // Without a geometry the cylinder range is shown as 0 to 0 and no conversion is attempted.
    const bool has_geometry = geometry.sectors_per_track != 0;
    const std::uint64_t first_cylinder = has_geometry ? lba_to_chs(first_sector, geometry).cylinder : 0;
    const std::uint64_t last_cylinder = has_geometry ? lba_to_chs(last_sector, geometry).cylinder : 0;
    de_label(matrix, FXWString(Processor::format_message_text(290, first_cylinder, last_cylinder)));
    cylinder_ = de_text_field(matrix, kGotoFieldColumns, this, ID_CYLINDER, kGotoFieldOptions);
    // Heads are numbered from 0, so the highest number is shown here, while sectors in a track
    // count from 1 and their highest number equals the sectors per track.
    de_label(matrix, FXWString(Processor::format_message_text(827, geometry.highest_head)));
    head_ = de_text_field(matrix, kGotoFieldColumns, this, ID_HEAD, kGotoFieldOptions);
    de_label(matrix, FXWString(Processor::format_message_text(1525, geometry.sectors_per_track)));
    track_sector_ = de_text_field(matrix, kGotoFieldColumns, this, ID_TRACK_SECTOR, kGotoFieldOptions);
    ok_ = de_ok_cancel_help_row(this, this, 10, ID_HELP, 0);
    // Fills the address fields from the starting sector and sets the state of OK. It has to come
    // last, because the handler writes to the three address fields and to ok_.
    onSectorChanged(nullptr, 0, nullptr);
}

void de_goto_dlg::create() {
    FXDialogBox::create();
    // Focus is given after the base class has created the windows, so that typing starts in the
    // sector field and not on the OK button, which took the focus when its row was built.
    sector_->setFocus();
}

// Reads the sector back after the dialog was accepted. The other members are zeroed so the
// position is the start of that sector, and the disk is left as the caller has it. Text that is
// not a number gives sector 0, but OK is disabled for such text.
void de_goto_dlg::getPosition(de_position& position) const {
    std::uint64_t sector = 0;
    FieldNumber(sector_, UINT64_MAX, &sector);
    position.sector = sector;
    position.offset = 0;
    position.column = 0;
    position.nibble = 0;
}

long de_goto_dlg::onSectorChanged(FXObject*, FXSelector, void*) {
    const chs_geometry geometry = GotoGeometry(disk_);
    const std::uint64_t disk_last = disk_ ? disk_->last_sector : 0;
    std::uint64_t sector = 0;
    // Without a geometry (no sectors per track) there is no address.
    bool valid = FieldNumber(sector_, disk_last, &sector) && geometry.sectors_per_track != 0;
    chs_address address;
    if (valid) {
        address = lba_to_chs(sector, geometry);
        // A second test after the conversion: a sector can lie within the disk's size and still
        // have an address beyond what the geometry describes.
        valid = chs_less_equal(address, geometry);
    }
    if (valid) {
        cylinder_->setText(DecimalText(address.cylinder));
        head_->setText(DecimalText(address.head));
        track_sector_->setText(DecimalText(address.sector));
    } else {
        const FXWString unknown(u"?");
        cylinder_->setText(unknown);
        head_->setText(unknown);
        track_sector_->setText(unknown);
    }
    // The address is shown for a sector anywhere on the disk, but OK also needs it to be in the
    // range given to the constructor. With a range of 63 to 1000, sector 10 shows its address
    // while OK stays disabled.
    if (valid && sector >= first_ && sector <= last_)
        ok_->enable();
    else
        ok_->disable();
    return 1;
}

long de_goto_dlg::onAddressChanged(FXObject*, FXSelector, void*) {
    const chs_geometry geometry = GotoGeometry(disk_);
    chs_address address;
    std::uint64_t cylinder = 0, head = 0, sector_in_track = 0;
    // The geometry is tested first, and each field is then limited by its own maximum. Parsing
    // stops at the first field that fails.
    bool valid = geometry.sectors_per_track != 0 && FieldNumber(cylinder_, geometry.highest_cylinder, &cylinder) &&
                 FieldNumber(head_, geometry.highest_head, &head) &&
                 FieldNumber(track_sector_, geometry.sectors_per_track, &sector_in_track);
    std::uint64_t sector = 0;
    if (valid) {
        address.cylinder = cylinder;
        address.head = static_cast<std::uint8_t>(head);
        address.sector = static_cast<std::uint8_t>(sector_in_track);
        valid = chs_less_equal(address, geometry);
    }
    if (valid) {
        // By the usual formula, with 16 heads and 63 sectors per track, cylinder 1, head 0, sector
        // 1 becomes 1 * 16 * 63 + 0 + 0 = 1008.
        sector = chs_to_lba(address, geometry);
        sector_->setText(DecimalText(sector));
    } else {
        // The question mark does not parse as a number, so a stale sector cannot remain beside an
        // address that has none.
        sector_->setText(FXWString(u"?"));
    }
    if (valid && sector >= first_ && sector <= last_)
        ok_->enable();
    else
        ok_->disable();
    return 1;
}

long de_goto_dlg::onHelp(FXObject*, FXSelector, void*) {
    de_show_help(this, 6);
    return 1;
}

// ---- save

FX_ABSTRACT_CLASS_RECORD(de_save_dlg, FXDialogBox, kSaveMap, sizeof(kSaveMap) / sizeof(kSaveMap[0]))

de_save_dlg::de_save_dlg(FXWindow* owner, de_sector* one)
    : FXDialogBox(owner, FXWString(Processor::message_text(1034)), DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER, 0, 0,
                  0, 0, 10, 10, 10, 10, 4, 4) {
    // One given sector is named in a single line. A null pointer means the whole cache, and then
    // every cached sector with changes is listed between two lines of text.
    if (one) {
        new FXLabel(this, FXWString(Processor::format_message_text(1513, one->sector)), nullptr, JUSTIFY_LEFT);
    } else {
        new FXLabel(this, FXWString(Processor::message_text(1521)), nullptr, JUSTIFY_LEFT);
        for (de_list_node* node = de_sector_cache().first(); node; node = node->next) {
            auto* entry = static_cast<de_sector*>(node->element);
            // Cached sectors without changes are left out of the list. An entry that has no disk
            // is shown with disk number 0.
            if (entry->has_changes())
                de_label(this, FXWString(de_format_disk_sector(entry->disk ? entry->disk->disk_number() : 0,
                                                               entry->sector)));
        }
        new FXLabel(this, FXWString(Processor::message_text(1514)), nullptr, JUSTIFY_LEFT);
    }
    // The button at index 1, ID_DISCARD, is the default and takes the focus.
    de_button_row(this, this, 1, 20, ID_SAVE, FXWString(Processor::message_text(149)), ID_DISCARD,
                  FXWString(Processor::message_text(124)), FXDialogBox::ID_CANCEL,
                  FXWString(Processor::message_text(1758)), 0);
}

// Common end of the three handlers. The answer is stored in the dialog before the modal loop is
// told to stop, so it is in place when execute returns to RunSaveDialog.
long de_save_dlg::finish(std::uint32_t value) {
    answer = value;
    getApp()->stopModal(this, static_cast<int32_t>(value));
    hide();
    return 1;
}

long de_save_dlg::onSave(FXObject*, FXSelector, void*) { return finish(0); }
long de_save_dlg::onDiscard(FXObject*, FXSelector, void*) { return finish(1); }
long de_save_dlg::onCancel(FXObject*, FXSelector, void*) { return finish(2); }

namespace {

// The dialog lives on the stack, so its answer is copied out before it is destroyed. The result is
// 0 for save, 1 for discard and 2 for cancel.
std::uint32_t RunSaveDialog(FXWindow* owner, de_sector* one) {
    de_save_dlg dialog(owner, one);
    de_notify_dialog(&dialog);
    dialog.execute(PLACEMENT_SCREEN);
    return dialog.answer;
}

}  // namespace

std::uint32_t de_save_dlg_run(FXWindow* owner) { return RunSaveDialog(owner, nullptr); }
std::uint32_t de_save_dlg_run_one(FXWindow* owner, de_sector* sector) { return RunSaveDialog(owner, sector); }

// ---- help

void de_help_dlg_run(FXWindow* owner, const FXWString& text) {
    // The window gets a fixed starting size because the text area merely fills the space it is
    // given. DECOR_MAXIMIZE lets the user enlarge it for long texts.
    FXDialogBox dialog(owner, FXWString(Processor::message_text(828)),
                       DECOR_TITLE | DECOR_MAXIMIZE | DECOR_CLOSE | DECOR_BORDER, 0, 0, 600, 350, 10, 10, 10, 10, 4,
                       4);
    auto* column = new FXVerticalFrame(&dialog, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    auto* sunken = new FXVerticalFrame(column, FRAME_THICK_SUNKEN | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0);
    auto* body = new FXText(sunken, nullptr, 0, TEXT_READONLY | TEXT_WORDWRAP | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    body->setText(text);
    // The button sends ID_ACCEPT to the dialog itself, which the base class handles by ending
    // execute; no message map is needed here.
    FXButton* ok = de_button(column, FXWString(Processor::message_text(1112)), &dialog, FXDialogBox::ID_ACCEPT,
                             FRAME_THICK_RAISED | BUTTON_DEFAULT | BUTTON_INITIAL | LAYOUT_CENTER_X);
    ok->setFocus();
    de_notify_dialog(&dialog);
    dialog.execute(PLACEMENT_SCREEN);
}

int de_help_message(std::int32_t code) {
    // The position in this table is the help code, so the order matters to callers: the go-to
    // dialog passes 6 and gets message 600. The table is filled on the first call.
    static const int messages[] = {
        Processor::message_number(1002), Processor::message_number(1117), Processor::message_number(565),
        Processor::message_number(1430), Processor::message_number(1771), Processor::message_number(1519),
        Processor::message_number(600),
    };
    if (code < 0 || code >= static_cast<std::int32_t>(sizeof(messages) / sizeof(messages[0])))
        return -1;
    return messages[code];
}

// An unknown code returns false without opening a window. Otherwise the call returns true once the
// help window has been closed.
bool de_show_help(FXWindow* owner, std::int32_t code) {
    const int message = de_help_message(code);
    if (message < 0)
        return false;
    de_help_dlg_run(owner, FXWString(Processor::message_text(message)));
    return true;
}
