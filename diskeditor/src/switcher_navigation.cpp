// The switcher's navigation (jump, follow, go to, back, search again) and
// its window-level commands (exit, help, about, encoding, the close question).
#include <cstring>

#include "appframe/about_box.h"
#include "diskaccess/disk.h"
#include "diskeditor/dialogs.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/open_dialog.h"
#include "diskeditor/properties_dialog.h"
#include "diskeditor/range_ops.h"
#include "diskeditor/search_dialog.h"
#include "diskeditor/sector.h"
#include "diskeditor/switcher.h"
#include "diskeditor/window.h"
#include "runtime/le_bytes.h"
#include "runtime/message_catalogue.h"
#include "diskaccess/table_entry.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/png_image.h"
#include "widgets/top_window.h"

namespace {

// The table's four 16-byte entries fill bytes 446 to 509, as 446 + 4 * 16 = 510, so kTableEnd is
// the last byte inside the table and not one past it.
constexpr std::uint32_t kTableOffset = 446;
constexpr std::uint32_t kEntrySize = 16;
constexpr std::uint32_t kTableEnd = 509;
constexpr std::uint32_t kEntryTypeByte = 4;
constexpr std::uint8_t kExtendedChs = 0x05;
constexpr std::uint8_t kExtendedLba = 0x0F;
constexpr std::uint32_t kLinkOffset = 426;
constexpr std::uint32_t kAboutIconOptions = 24;
constexpr std::uint32_t kAboutEditFlags = 3;
constexpr std::uint32_t kAboutViewFlags = 19;
constexpr std::int32_t kAboutMajor = 6;
constexpr std::int32_t kAboutMinor = 0;
constexpr std::int32_t kAboutNumber = 361;

// Picks the owner for dialogs: the view's own window where there is one, otherwise the switcher.
FXWindow* ViewWindowOf(de_switcher* switcher) {
    de_control* view = switcher->view();
    return view && view->window() ? view->window() : switcher;
}

}  // namespace

// The lower bound is tested before the subtraction, so the unsigned difference cannot wrap, and
// first_sector_ + sector_count_ is never formed, so it cannot overflow. With first sector 63 and a
// count of 100, sectors 63 to 162 pass, except the one now shown.
bool de_switcher::isJumpTarget(std::uint64_t sector) const {
    return sector != position_.sector && sector >= first_sector_ && sector - first_sector_ < sector_count_;
}

// Records whatever position_ and kind_ hold at the call, so callers must have the place to return
// to in them at that moment.
void de_switcher::pushHistory() { history_.append(new de_history(position_, kind_)); }

// Gives the start sector of one of the four table entries in the current sector. An unreadable or
// short sector answers with the current sector, which isJumpTarget refuses, so the menu entry is
// disabled and jumpTo does nothing.
std::uint64_t de_switcher::entryTarget(std::uint32_t id) {
    if (!disk_ || id < ID_FOLLOW_ENTRY_1 || id > ID_FOLLOW_ENTRY_4)
        return 0;
    de_sector* entry = de_sector_of(position_);
    const std::uint8_t* data = entry->data();
    if (!entry->readable || entry->size() < kTableEnd + 1)
        return position_.sector;  // never a jump target
    decoded_entry decoded;
    // The third entry, for example, is copied from 446 + 16 * 2 = 478.
    std::memcpy(decoded.raw.data(), data + kTableOffset + kEntrySize * (id - ID_FOLLOW_ENTRY_1), kEntrySize);
    return ptable_entry_start(decoded, disk_, position_.sector);
}

// Reads the four bytes from 426 on, so the sector must hold at least 430.
std::uint32_t de_switcher::valueAt426() {
    de_sector* entry = de_sector_of(position_);
    const std::uint8_t* data = entry->data();
    if (!entry->readable || entry->size() < kLinkOffset + 4)
        return static_cast<std::uint32_t>(position_.sector);
    return Processor::Get32(data + kLinkOffset);
}

// Goes to the first byte of a sector and records the place left. The view can refuse the move by
// leaving another sector in position_, and then neither the history nor the view changes.
void de_switcher::jumpTo(std::uint64_t sector) {
    if (!view_ || !isJumpTarget(sector))
        return;
    de_position target = position_;
    target.sector = sector;
    target.offset = 0;
    position_.moveTo(target);
    view_->positionChanged(nullptr);
    if (position_.sector != sector)
        return;  // the view kept the old sector
    // pushHistory stores what position_ holds, so the first swap puts the place left there and the
    // second brings the new one back.
    position_.swap();
    pushHistory();
    position_.swap();
    // Comes after the push, so that the history entry is made while kind_ still belongs to the
    // view being left.
    createView(kAutoView);
}

// Pending input is committed first so that it counts as a change. The question is asked only when
// no other view shows the sector, and answer 2 keeps the window open. The view leaves the shared
// list only once nothing can refuse any more.
bool de_switcher::mayClose() {
    if (!view_)
        return true;
    view_->commitInput();
    de_sector* entry = de_cache_find(position_);
    if (entry && entry->has_changes() && !de_other_view_shows(view_, disk_, position_.sector) &&
        view_->askSaveSector(entry) == 2)
        return false;
    de_controllers().removeElement(view_);
    de_repaint_all();
    return true;
}

// Serves both search commands. With again set, the start moves on by one position first, so that
// the match under the cursor is not found a second time; if there is no further position, nothing
// is searched.
void de_switcher::searchFrom(bool again) {
    if (!view_)
        return;
    view_->commitInput();
    if (!currentReadable() || search_.length == 0)
        return;
    const std::uint64_t last = view_->last_sector;
    if (again && !position_.next(last))
        return;
    const bool wide = search_.converterName() == de_catalogue_bytes(Processor::message_number(1693));
    de_position result;
    FXWindow* owner = ViewWindowOf(this);
    // The owner is set for the search alone and cleared straight after, so no pointer to this
    // window stays behind.
    de_set_dialog_owner(owner);
    const bool found = de_search(result, position_, last, search_, wide, de_folding_collator());
    de_set_dialog_owner(nullptr);
    // Must be worked out before the move, which makes position_ equal to result.
    const bool other_sector = result.sector != position_.sector;
    const de_position before = position_;
    // The cursor goes to result with or without a match; found only decides whether a block is
    // marked.
    position_.moveTo(result);
    view_->positionChanged(nullptr);
    if (position_.sector == result.sector && position_.offset == result.offset) {
        // The match is the block: from the cursor to its last byte.
        view_->anchor.moveTo(position_);
        if (found) {
            // A 4-byte match at offset 100 gives the block 100 to 103. The length is at least 1
            // here, as an empty search returned earlier.
            view_->anchor.advance(search_.length - 1, last);
            view_->endBlock();
        }
        view_->repaintView();
        // Matches inside the same sector add no history. For another sector the old position is
        // put back just for the push.
        if (other_sector) {
            de_position now = position_;
            position_ = before;
            pushHistory();
            position_ = now;
        }
    }
    notifyView();
}

// ---- commands

long de_switcher::onCmdSearch(FXObject*, FXSelector, void*) {
    if (!view_)
        return 1;
    view_->commitInput();
    if (currentReadable() && disk_) {
        auto* dialog = new de_search_dlg(this, de_font, de_char_width, &search_, disk_->sector_size);
        search_.dropTable();
        de_notify_dialog(dialog);
        if (dialog->execute(PLACEMENT_SCREEN))
            searchFrom(false);
        delete dialog;
    }
    notifyView();
    return 1;
}

long de_switcher::onCmdSearchAgain(FXObject*, FXSelector, void*) {
    searchFrom(true);
    return 1;
}

long de_switcher::onCmdGoto(FXObject*, FXSelector, void*) {
    if (!view_)
        return 1;
    view_->commitInput();
    auto* dialog = new de_goto_dlg(ViewWindowOf(this), position_, first_sector_, view_->last_sector);
    if (dialog->execute(PLACEMENT_SCREEN)) {
        // Pushed before the move, while position_ is still the old place. Unlike jumpTo, this
        // keeps the present kind of view.
        pushHistory();
        de_position chosen;
        chosen.init(disk_);
        dialog->getPosition(chosen);
        position_.moveTo(chosen);
        view_->positionChanged(nullptr);
        view_->repaintView();
    }
    delete dialog;
    notifyView();
    return 1;
}

// Takes the newest entry first and restores both its position and its kind of view. The entry is
// removed only after the view has accepted the sector.
long de_switcher::onCmdBack(FXObject*, FXSelector, void*) {
    if (!view_ || history_.empty())
        return 1;
    view_->commitInput();
    auto* entry = static_cast<de_history*>(history_.last()->element);
    position_.moveTo(entry->position);
    view_->positionChanged(nullptr);
    if (position_.sector != entry->position.sector)
        return 1;  // refused: the entry stays
    // Copied out because the entry is deleted before createView needs the kind.
    const std::int32_t kind = entry->view;
    history_.removeElement(entry);
    delete entry;
    createView(kind);
    return 1;
}

long de_switcher::onCmdHelp(FXObject*, FXSelector, void*) {
    de_show_help(this, 0);
    return 1;
}

long de_switcher::onCmdAbout(FXObject*, FXSelector, void*) {
    de_specimen* specimen = de_host_specimen();
    std::size_t size = 0;
    const void* data = de_about_image_data(&size);
    FXIcon* icon = data ? new FXPNGIcon(getApp(), data, size, 0, kAboutIconOptions, 1, 1) : nullptr;
    buildMessageBox(ViewWindowOf(this), FXWString(Processor::message_text(345)),
                    specimen && specimen->may_edit() ? kAboutEditFlags : kAboutViewFlags, kAboutMajor, kAboutMinor,
                    kAboutNumber, icon, FXWString());
    delete icon;
    return 1;
}

// The data is the display name as UTF-16 text. A name that matches no code page changes nothing;
// otherwise the search takes the same code page as the view.
long de_switcher::onCmdEncoding(FXObject*, FXSelector, void* data) {
    const icu::UnicodeString name(data ? static_cast<const char16_t*>(data) : u"");
    const std::int32_t index = de_codepage_by_display_name(name);
    if (index < 0)
        return 1;
    converter_ = de_converter(index);
    if (view_)
        view_->repaintView();
    search_.code_page = index;
    notifyView();
    return 1;
}

// Applies the same test as jumpTo, so an enabled entry is one that jumpTo will try.
long de_switcher::onUpdFollowEntry(FXObject* sender, FXSelector selector, void*) {
    de_update_enable(sender, view_ && isJumpTarget(entryTarget(fxselid(selector))));
    return 1;
}

long de_switcher::onCmdFollowEntry(FXObject*, FXSelector selector, void*) {
    if (!view_)
        return 1;
    const std::uint32_t id = fxselid(selector);
    const std::uint64_t target = entryTarget(id);
    de_sector* entry = de_sector_of(position_);
    // The second entry's type byte, for example, is at 446 + 16 + 4 = 466.
    const std::uint8_t type = entry->readable ? entry->data()[kTableOffset + kEntrySize * (id - ID_FOLLOW_ENTRY_1) +
                                                              kEntryTypeByte]
                                              : 0;
    // An extended partition's table opens as a table, whatever it resembles.
    const bool extended = type == kExtendedChs || type == kExtendedLba;
    if (extended)
        partition_table_flag_ = 1;
    // The flag covers this one jump: the new view is created inside the call, and the flag is
    // cleared whether or not the jump took place.
    jumpTo(target);
    partition_table_flag_ = 0;
    return 1;
}

long de_switcher::onUpdJump426(FXObject* sender, FXSelector, void*) {
    de_update_enable(sender, view_ && isJumpTarget(valueAt426()));
    return 1;
}

long de_switcher::onCmdJump426(FXObject*, FXSelector, void*) {
    // jumpTo tests the target again, so the command is harmless when the value is no jump target.
    if (view_)
        jumpTo(valueAt426());
    return 1;
}

// Offset 470 gives (470 - 446) / 16 = 1, so the second entry's command is sent and
// onCmdFollowEntry does the rest.
long de_switcher::onCmdFollowCurrentEntry(FXObject*, FXSelector, void*) {
    if (kind_ == 1 && position_.offset >= kTableOffset && position_.offset <= kTableEnd)
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_FOLLOW_ENTRY_1 + (position_.offset - kTableOffset) / kEntrySize),
                        nullptr);
    return 1;
}

long de_switcher::onCmdDiskProperties(FXObject*, FXSelector, void*) {
    if (disk_)
        disk_prop_dlg_run(ViewWindowOf(this), disk_handle_);
    return 1;
}

long de_switcher::onCmdOpen(FXObject*, FXSelector, void*) {
    if (view_)
        view_->commitInput();
    de_open_dialog_run();
    return 1;
}

long de_switcher::onCmdExit(FXObject*, FXSelector, void*) {
    // With the count at 0, the close of the last window goes on to end the application or its
    // modal loop.
    de_open_dialog_count() = 0;
    bool changed = false;
    {
        de_list_iterator it(de_controllers());
        for (; it.valid(); it.next())
            static_cast<de_control*>(it.element())->commitInput();
    }
    // Edits belong to the cached sectors and not to the views, so one question covers them all.
    // Answer 2 cancels the exit, 0 writes and anything else discards.
    for (de_list_node* node = de_sector_cache().first(); node; node = node->next)
        changed |= static_cast<de_sector*>(node->element)->has_changes();
    if (changed) {
        const std::uint32_t answer = de_save_dlg_run(ViewWindowOf(this));
        if (answer == 2)
            return 1;
        for (de_list_node* node = de_sector_cache().first(); node; node = node->next) {
            auto* entry = static_cast<de_sector*>(node->element);
            if (!entry->has_changes())
                continue;
            if (answer == 0)
                entry->write_back();
            else
                entry->discard();
        }
        de_repaint_all();
        // A write that failed keeps its edits: nothing closes over them.
        if (answer == 0)
            for (de_list_node* node = de_sector_cache().first(); node; node = node->next)
                if (static_cast<de_sector*>(node->element)->has_changes())
                    return 1;
    }
    // The first view is fetched afresh on each turn, because closing one changes the list.
    while (!de_controllers().empty()) {
        auto* view = static_cast<de_control*>(de_controllers().first()->element);
        const std::size_t before = de_controllers().size();
        view->closeEditor();
        // A window that did not close would be asked for ever.
        if (de_controllers().size() == before)
            de_controllers().removeElement(view);
    }
    return 1;
}
