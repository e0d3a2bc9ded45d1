/*
 * Hosts one view at a time over a range of sectors on a disk and answers the editor's menu and
 * toolbar commands for it. createView settles the kind, if asked by reading it from the sector's
 * own bytes in autoViewKind, then replaces the old view and makes the new one the message target.
 * Update handlers enable or tick their senders from the state of the view, the sector cache and
 * the history. Switchers opened on a disk share a count: the first sets up the editor's globals,
 * and the last frees them once its own view is gone.
 */
#include "diskeditor/switcher.h"

#include <cstring>
#include <string>

#include "diskaccess/disk_lookup.h"
#include "diskaccess/disk.h"
#include "diskaccess/front.h"
#include "diskeditor/boot_views.h"
#include "diskeditor/dir_view.h"
#include "diskeditor/globals.h"
#include "diskeditor/hex_view.h"
#include "diskeditor/mbr_view.h"
#include "diskeditor/host.h"
#include "diskeditor/sector.h"
#include "diskeditor/window.h"
#include "runtime/message_catalogue.h"
#include "diskaccess/partition_lookup.h"
#include "toolkit/app.h"
#include "toolkit/font.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "widgets/combo_box.h"
#include "widgets/label.h"
#include "widgets/status_line.h"

namespace {

// The signature fills the last two bytes of a 512-byte sector, 510 and 511.
constexpr std::uint32_t kSignatureOffset = 510;
// On disk the bytes are 55 then AA; read low byte first they give 0x55 | 0xAA << 8 = 0xAA55.
constexpr std::uint16_t kBootSignature = 0xAA55;
// Message numbers indexed by view kind. The order must match kViewNames and the numbers used in
// createView's switch.
constexpr int kKindCaptions[de_switcher::kViewKinds] = {830, 1004, 517, 518, 576, 1098, 569};
// These names are stored in the registry and compared on loading, so renaming one makes a saved
// choice of that view go unrecognised.
const char16_t* const kViewNames[de_switcher::kViewKinds] = {u"Hex",      u"PartTable", u"Fat16Boot", u"Fat32Boot",
                                                             u"Fs32Info", u"NtfsBoot",  u"FatDir"};

// Number of live switchers built on a disk range. It decides when the globals are set up and
// freed, and whether saved settings are applied.
std::int32_t panels = 0;
// Measured once per run.
std::int32_t offset_label_width = 0;
std::int32_t view_label_width = 0;

FXWString SwitcherDecimal(std::uint64_t value) { return FXWString(std::to_string(value).c_str()); }

// Compares without the terminator and checks no bounds, so the caller must know the data is long
// enough. autoViewKind first makes sure of 512 bytes; its furthest read ends at 82 + 3 = 85.
bool BytesAre(const std::uint8_t* data, std::uint32_t at, const char* text) {
    return std::memcmp(data + at, text, std::strlen(text)) == 0;
}

// A range row catches every ID between its ends, so the IDs from ID_COPY to ID_FIX_CHS have to
// stay consecutive. The view IDs must also follow the order of the kinds, because the handlers get
// the kind by subtracting ID_VIEW_HEX.
const FXMapEntry kSwitcherMap[] = {
    fxMapRange(SEL_UPDATE, 41, 43, &de_switcher::onIgnored),
    fxMapRange(SEL_COMMAND, 41, 43, &de_switcher::onIgnored),
    fxMapRange(SEL_UPDATE, de_switcher::ID_UNDO, de_switcher::ID_UNDO_ALL, &de_switcher::onUpdUndo),
    fxMapRow(SEL_UPDATE, de_switcher::ID_SAVE, &de_switcher::onUpdUndo),
    fxMapRow(SEL_COMMAND, de_switcher::ID_UNDO, &de_switcher::onCmdUndo),
    fxMapRow(SEL_COMMAND, de_switcher::ID_UNDO_ALL, &de_switcher::onCmdUndoAll),
    fxMapRow(SEL_COMMAND, de_switcher::ID_SAVE, &de_switcher::onCmdSave),
    fxMapRow(SEL_UPDATE, de_switcher::ID_MARK_BLOCK, &de_switcher::onUpdMarkBlock),
    fxMapRow(SEL_COMMAND, de_switcher::ID_MARK_BLOCK, &de_switcher::onCmdMarkBlock),
    fxMapRange(SEL_UPDATE, de_switcher::ID_COPY, de_switcher::ID_FIX_CHS, &de_switcher::onUpdEditing),
    fxMapRange(SEL_COMMAND, de_switcher::ID_COPY, de_switcher::ID_FIX_CHS, &de_switcher::onCmdEditing),
    fxMapRow(SEL_COMMAND, de_switcher::ID_OPEN, &de_switcher::onCmdOpen),
    fxMapRow(SEL_COMMAND, de_switcher::ID_EXIT, &de_switcher::onCmdExit),
    fxMapRange(SEL_UPDATE, de_switcher::ID_VIEW_HEX, de_switcher::ID_VIEW_FAT_DIR, &de_switcher::onUpdView),
    fxMapRange(SEL_COMMAND, de_switcher::ID_VIEW_HEX, de_switcher::ID_VIEW_FAT_DIR, &de_switcher::onCmdView),
    fxMapRow(SEL_UPDATE, de_switcher::ID_SEARCH, &de_switcher::onUpdSearch),
    fxMapRow(SEL_COMMAND, de_switcher::ID_SEARCH, &de_switcher::onCmdSearch),
    fxMapRow(SEL_UPDATE, de_switcher::ID_SEARCH_AGAIN, &de_switcher::onUpdSearchAgain),
    fxMapRow(SEL_COMMAND, de_switcher::ID_SEARCH_AGAIN, &de_switcher::onCmdSearchAgain),
    fxMapRow(SEL_COMMAND, de_switcher::ID_GOTO, &de_switcher::onCmdGoto),
    fxMapRow(SEL_UPDATE, de_switcher::ID_BACK, &de_switcher::onUpdBack),
    fxMapRow(SEL_COMMAND, de_switcher::ID_BACK, &de_switcher::onCmdBack),
    fxMapRow(SEL_COMMAND, de_switcher::ID_LINK, &de_switcher::onIgnored),
    fxMapRow(SEL_COMMAND, de_switcher::ID_HELP, &de_switcher::onCmdHelp),
    fxMapRow(SEL_COMMAND, de_switcher::ID_ABOUT, &de_switcher::onCmdAbout),
    fxMapRow(SEL_COMMAND, de_switcher::ID_ENCODING, &de_switcher::onCmdEncoding),
    fxMapRange(SEL_UPDATE, de_switcher::ID_FOLLOW_ENTRY_1, de_switcher::ID_FOLLOW_ENTRY_4,
               &de_switcher::onUpdFollowEntry),
    fxMapRange(SEL_COMMAND, de_switcher::ID_FOLLOW_ENTRY_1, de_switcher::ID_FOLLOW_ENTRY_4,
               &de_switcher::onCmdFollowEntry),
    fxMapRow(SEL_UPDATE, de_switcher::ID_JUMP_426, &de_switcher::onUpdJump426),
    fxMapRow(SEL_COMMAND, de_switcher::ID_JUMP_426, &de_switcher::onCmdJump426),
    fxMapRow(SEL_COMMAND, de_switcher::ID_FOLLOW_ENTRY, &de_switcher::onCmdFollowCurrentEntry),
    fxMapRow(SEL_COMMAND, de_switcher::ID_DISK_PROPERTIES, &de_switcher::onCmdDiskProperties),
    fxMapRow(SEL_SELECTION_LOST, 0, &de_switcher::onSelectionLost),
    fxMapRow(SEL_CLIPBOARD_REQUEST, 0, &de_switcher::onClipboardRequest),
};

}  // namespace

FX_CLASS_RECORD(de_switcher, FXVerticalFrame, kSwitcherMap, sizeof(kSwitcherMap) / sizeof(kSwitcherMap[0]))

void de_update_enable(FXObject* sender, bool enabled) {
    // The answer goes back to the widget that asked, as an enable or disable command; without a
    // sender there is nobody to tell.
    if (sender)
        sender->dispatchMessage(nullptr, fxsel(SEL_COMMAND, enabled ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE),
                                nullptr);
}

void de_update_check(FXObject* sender, bool checked) {
    if (sender)
        sender->dispatchMessage(nullptr, fxsel(SEL_COMMAND, checked ? FXWindow::ID_CHECK : FXWindow::ID_UNCHECK),
                                nullptr);
}

// Gives null for a kind outside the table, which saveToRegistry uses to skip the View entry.
const char16_t* de_switcher::viewName(std::int32_t kind) {
    return kind >= 0 && kind < kViewKinds ? kViewNames[kind] : nullptr;
}

// The kinds without a view of their own yet show as hex.
bool de_switcher::viewBuilt(std::int32_t kind) { return kind >= 0 && kind < kViewKinds; }

std::int32_t de_switcher::panelCount() { return panels; }

de_switcher::de_switcher() = default;

// The position is set before createView because autoViewKind reads the sector there, and the
// globals are set up before any view can register itself in the controller list.
de_switcher::de_switcher(std::int32_t initial_kind, FXWindow* parent, da_value disk_handle,
                         std::uint64_t first_sector, std::uint64_t sector_count, std::uint64_t current_sector,
                         std::uint32_t byte_offset, FXWindow* owner)
    : FXVerticalFrame(parent, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4),
      disk_handle_(disk_handle),
      disk_(da_find_disk(disk_handle)),
      first_sector_(first_sector),
      sector_count_(sector_count) {
    position_.init(disk_, current_sector, byte_offset);
    if (panels == 0)
        de_switcher_globals_init();
    ++panels;
    // Remembers that this object raised the count, so that destroying a default-built switcher
    // does not lower it.
    counted_ = true;
    auto* window = dynamic_cast<fx_de_window*>(owner);
    // An owner of another type, or none, gives a null window and leaves the requested kind alone.
    if (window && window->startsInHexView())
        initial_kind = 0;
    // Without a disk there is nothing a view could show.
    if (disk_ && sector_count_ != 0)
        createView(initial_kind);
}

// The view goes first, since freeView still uses the shared controller list that may be freed with
// the globals at the end.
de_switcher::~de_switcher() {
    freeView();
    history_.clear();
    if (counted_ && --panels == 0)
        de_switcher_globals_free();
}

// Takes the view out of everything that refers to it before deleting it: the selection, the
// controller list, view_ and the message target. The window pointer is fetched first because view_
// is already null when the deletion runs.
void de_switcher::freeView() {
    if (!view_)
        return;
    releaseSelection();
    de_controllers().removeElement(view_);
    FXWindow* window = view_->window();
    view_ = nullptr;
    setTarget(nullptr);
    delete window;
}

// Needs all three: a specimen that allows editing, a disk, and a disk open for writing. The
// editing commands ask this before they change a sector.
bool de_switcher::editable() const {
    de_specimen* specimen = de_host_specimen();
    return specimen && specimen->may_edit() && disk_ && disk_->is_writable();
}

bool de_switcher::currentReadable() { return view_ && view_->sectorReadable(); }

// Shows the given kind, or the detected one for kAutoView. Does nothing without a disk, and may
// leave the old view in place, so callers cannot count on a new view afterwards.
void de_switcher::createView(std::int32_t kind) {
    if (!disk_)
        return;
    // The view is waiting on its save question, its own frames on the stack:
    // it must outlive the answer.
    if (view_ && view_->asking)
        return;
    if (kind == kAutoView)
        kind = autoViewKind();
    // Keeps the kind as requested or detected, before an unknown one falls back to hex: a request
    // for 9 leaves 9 here while kind_ becomes 0.
    chosen_kind_ = kind;
    if (kind < 0 || kind >= kViewKinds || !viewBuilt(kind))
        kind = 0;
    // The same kind again keeps its window and merely resets and repaints it, sparing a teardown.
    if (view_ && kind == kind_) {
        view_->reset();
        view_->repaintView();
        updateViewLabel();
        return;
    }
    freeView();
    // Set before the view is built, so code that runs in its constructor and asks the switcher
    // already finds the new kind.
    kind_ = kind;
    FXWindow* window = nullptr;
    fx_form_view* form = nullptr;
    switch (kind) {
    case 1:
        form = new fx_de_mbr(this, this);
        break;
    case 2:
        form = new fx_de_fat16(this, this);
        break;
    case 3:
        form = new fx_de_fat32(this, this);
        break;
    case 4:
        form = new fx_de_fs32(this, this);
        break;
    case 5:
        form = new fx_de_ntfs(this, this);
        break;
    case 6:
        form = new fx_de_dir(this, this);
        break;
    default:
        break;
    }
    if (form) {
        // The same object is held through two types: view_ as the control that commands talk to,
        // window as the widget to create, show and target.
        view_ = form;
        window = form;
    } else {
        auto* hex = new fx_de_hex(this, this);
        view_ = hex;
        window = hex;
    }
    de_controllers().append(view_);
    // Before the switcher itself is created the new view just waits as a child; create() then
    // brings it up and shows it.
    if (created()) {
        window->create();
        window->show();
        recalc();
    }
    setTarget(window);
    updateViewLabel();
}

// Guesses the view from the sector at the current position. An unreadable sector, one shorter than
// 512 bytes or one without the boot signature shows as hex.
std::int32_t de_switcher::autoViewKind() {
    if (!disk_)
        return 0;
    de_sector* entry = de_sector_of(position_);
    const std::uint8_t* data = entry->data();
    if (!entry->readable || entry->size() < kSignatureOffset + 2)
        return 0;
    if (static_cast<std::uint16_t>(data[kSignatureOffset] | (data[kSignatureOffset + 1] << 8)) != kBootSignature)
        return 0;
    // A position marked as holding a partition table wins over whatever names the sector's bytes
    // contain.
    if (partition_table_flag_)
        return 1;
    if (BytesAre(data, 54, "HPFS"))
        return 2;
    if (BytesAre(data, 3, "NTFS"))
        return 5;
    // FAT32 boot sectors keep their type name at offset 82, FAT12 and FAT16 ones at 54, so the two
    // places tell the FAT views apart.
    if (BytesAre(data, 82, "FAT"))
        return 3;
    if (BytesAre(data, 54, "FAT"))
        return 2;
    // The signature is there but no known name. If a partition starts here it is some other boot
    // sector and shows as hex; otherwise it is taken for a partition table.
    return da_any_partition_starts_at(position_.sector) ? 0 : 1;
}

void de_switcher::create() {
    FXVerticalFrame::create();
    if (view_ && view_->window())
        view_->window()->show();
}

// Hands the keyboard focus back to the view, which menu and dialog commands do when they finish.
void de_switcher::notifyView() {
    if (view_ && view_->window())
        view_->window()->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), nullptr);
}

// Tells whether the clipboard's present owner offers the given type; a failed inquiry counts as
// no.
bool de_switcher::clipboardOffers(FXDragType type) {
    std::vector<FXDragType> types;
    if (!inquireDNDTypes(FROM_CLIPBOARD, types))
        return false;
    for (FXDragType t : types)
        if (t == type)
            return true;
    return false;
}

// ---- status texts

void de_switcher::updateSectorLabel() {
    if (!status_line_)
        return;
    FXWString text(Processor::message_text(269));
    text += u' ';
    text += SwitcherDecimal(position_.sector);
    status_line_->setNormalText(text);
}

void de_switcher::updateOffsetLabel() {
    if (!offset_label_)
        return;
    const FXWString caption(Processor::message_text(268));
    // The width is measured once from the caption with four digits, so the label keeps its size as
    // the offset goes from 7 to 511. The sample text is replaced further down; a measured width of
    // 0 is not applied and is tried again on the next call.
    if (offset_label_width == 0) {
        FXWString widest = caption;
        widest += u" 0000";
        offset_label_->setText(widest);
        offset_label_width = offset_label_->getDefaultWidth();
    }
    if (offset_label_width != 0)
        offset_label_->setWidth(offset_label_width);
    FXWString text = caption;
    text += u' ';
    text += SwitcherDecimal(position_.offset);
    offset_label_->setText(text);
}

void de_switcher::updateViewLabel() {
    if (!view_label_)
        return;
    const icu::UnicodeString pattern(u"{0} {1}");
    const icu::UnicodeString caption(Processor::message_text(1697));
    // Tries the caption of every kind and keeps the widest, so that switching views does not
    // resize the label. Each trial text stays in the label until the real one is set below.
    if (view_label_width == 0) {
        for (int number : kKindCaptions) {
            icu::UnicodeString text;
            de_format_2str(text, pattern, caption, icu::UnicodeString(Processor::message_text(number)));
            view_label_->setText(FXWString(text));
            view_label_width = std::max(view_label_width, view_label_->getDefaultWidth());
        }
    }
    view_label_->setWidth(view_label_width);
    icu::UnicodeString text;
    const int shown = kind_ >= 0 && kind_ < kViewKinds ? kKindCaptions[kind_] : kKindCaptions[0];
    de_format_2str(text, pattern, caption, icu::UnicodeString(Processor::message_text(shown)));
    view_label_->setText(FXWString(text));
    if (status_line_)
        status_line_->invalidateWhole();
}

// ---- settings

void de_switcher::saveToRegistry() {
    const FXWString* section = getRegistrySection();
    FXRegistry* registry = getApp() ? getApp()->getRegistry() : nullptr;
    if (!section || !registry || !disk_)
        return;
    // Reading the disk's number means making it the current disk, so the settings are pushed first
    // and popped back to the mark afterwards. An early exit between the two would leave this disk
    // selected.
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_PUSH_SETTING, DA_DISK);
    da_command(DA_DISK, disk_handle_);
    const std::uint64_t number = da_get_value(DA_DISK_NUMBER);
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    // Sector numbers go whole: past 2^32 they would not fit an unsigned entry.
    const auto write = [&](const char16_t* key, std::uint64_t value) {
        registry->writeStringEntry(*section, FXWString(key), SwitcherDecimal(value).getTerminatedBuffer());
    };
    write(u"DiskNum", number);
    write(u"FirstSector", first_sector_);
    write(u"SectorsCnt", sector_count_);
    write(u"Sector", position_.sector);
    write(u"Pos", position_.offset);
    if (const char16_t* name = viewName(kind_))
        registry->writeStringEntry(*section, FXWString(u"View"), name);
    // Without a converter name nothing is written, so an encoding saved earlier stays in the
    // registry.
    const std::string encoding = search_.converterName();
    if (!encoding.empty())
        registry->writeStringEntry(*section, FXWString(u"Encoding"), FXWString(encoding.c_str()).getTerminatedBuffer());
}

// Returns 0 when nothing was looked up and 1 otherwise, even if no stored name was recognised.
std::int32_t de_switcher::loadFromRegistry() {
    const FXWString* section = getRegistrySection();
    FXRegistry* registry = getApp() ? getApp()->getRegistry() : nullptr;
    // A second panel leaves the first one's choices alone.
    if (!section || !registry || panels > 1)
        return 0;
    const FXWString view(registry->readStringEntry(*section, FXWString(u"View"), u""));
    // A missing or unknown name matches no kind, and the view already showing stays.
    for (std::int32_t kind = 0; kind < kViewKinds; ++kind)
        if (view == FXWString(kViewNames[kind])) {
            createView(kind);
            break;
        }
    const FXWString encoding(registry->readStringEntry(*section, FXWString(u"Encoding"), u""));
    if (!encoding.isEmpty()) {
        std::string name;
        encoding.toUTF8String(name);
        const std::int32_t index = de_codepage_by_name(name.c_str());
        const char16_t* title = de_codepage_titles().item(index);
        if (index >= 0 && title) {
            FXWString text(title);
            if (encoding_box_)
                encoding_box_->setText(text);
            // Sent as if the user had picked the encoding in the box, so the change takes the
            // ordinary path through onCmdEncoding, with the title as its data.
            dispatchMessage(encoding_box_, fxsel(SEL_COMMAND, ID_ENCODING),
                            const_cast<char16_t*>(text.getTerminatedBuffer()));
            // The row in the box is not the code page's index, so it is converted and then checked
            // against the number of rows before being selected.
            const std::int32_t item = de_open_codepage_count(index);
            if (encoding_box_ && item >= 0 && item < encoding_box_->getNumItems())
                encoding_box_->setCurrentItem(item);
        }
    }
    return 1;
}

// ---- small handlers

long de_switcher::onIgnored(FXObject*, FXSelector, void*) { return 1; }

// Serves undo, undo all and save alike: each makes sense when the cached sector has changes. No
// view or no cached sector disables them.
long de_switcher::onUpdUndo(FXObject* sender, FXSelector, void*) {
    de_sector* entry = view_ ? de_cache_find(position_) : nullptr;
    de_update_enable(sender, entry && entry->has_changes());
    return 1;
}

long de_switcher::onUpdMarkBlock(FXObject* sender, FXSelector, void*) {
    de_update_enable(sender, currentReadable() && kind_ == 0);
    return 1;
}

long de_switcher::onUpdView(FXObject* sender, FXSelector selector, void*) {
    // The kind is the distance from the first view ID, so ID_VIEW_HEX + 5 stands for kind 5.
    const std::int32_t kind = static_cast<std::int32_t>(fxselid(selector) - ID_VIEW_HEX);
    de_update_check(sender, kind == kind_);
    de_update_enable(sender, viewBuilt(kind));
    return 1;
}

long de_switcher::onCmdView(FXObject*, FXSelector selector, void*) {
    const std::int32_t kind = static_cast<std::int32_t>(fxselid(selector) - ID_VIEW_HEX);
    // An edit still open in a field is committed first, because createView may delete the view
    // that holds it.
    if (view_)
        view_->commitInput();
    createView(kind);
    return 1;
}

long de_switcher::onUpdSearch(FXObject* sender, FXSelector, void*) {
    de_update_enable(sender, currentReadable());
    return 1;
}

long de_switcher::onUpdSearchAgain(FXObject* sender, FXSelector, void*) {
    // A length of 0 means there is no search text yet to repeat.
    de_update_enable(sender, currentReadable() && search_.length != 0);
    return 1;
}

long de_switcher::onUpdBack(FXObject* sender, FXSelector, void*) {
    de_update_enable(sender, !history_.empty());
    return 1;
}

// The selection has passed to another owner, so the block marked here is dropped.
long de_switcher::onSelectionLost(FXObject*, FXSelector, void*) {
    if (view_)
        view_->clearBlock();
    return 1;
}

// The bytes travel in the editor's own clipboard; the types only mark it.
long de_switcher::onClipboardRequest(FXObject*, FXSelector, void*) { return 1; }
