// The switcher's editing commands: undo, undo all, write the sector, mark
// a block, copy and paste through the editor's clipboard, fill, the file
// transfers and the completion of a partition-table entry.
#include <array>
#include <cstring>

#include "appframe/message_box.h"
#include "diskaccess/disk.h"
#include "diskeditor/clipboard.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/fill_file_dialogs.h"
#include "diskeditor/globals.h"
#include "diskeditor/range_ops.h"
#include "diskeditor/sector.h"
#include "diskeditor/switcher.h"
#include "runtime/file.h"
#include "runtime/message_catalogue.h"
#include "runtime/posix_dir.h"
#include "diskaccess/table_entry.h"
#include "toolkit/app.h"
#include "toolkit/exchange.h"
#include "toolkit/message_types.h"

namespace {

// Four entries of 16 bytes start at 446 and end before 446 + 4 * 16 = 510, so 509 is the last byte
// that belongs to an entry.
constexpr std::uint32_t kChsEntriesStart = 446;
constexpr std::uint32_t kChsEntriesEnd = 509;
constexpr std::uint32_t kChsEntrySize = 16;
// Copy and paste commands sent to an input field inside the view, for plain text instead of a
// block of sectors.
constexpr std::uint32_t kViewCopyCommand = 70;
constexpr std::uint32_t kViewPasteCommand = 71;

// Gives dialogs and messages a window to belong to: the view's if there is one, otherwise the
// switcher.
FXWindow* EditViewWindow(de_switcher* switcher) {
    de_control* view = switcher->view();
    return view && view->window() ? view->window() : switcher;
}

// Straight-to-disk and overwrite questions: Yes goes on.
bool EditConfirm(FXWindow* owner, std::uint32_t message) {
    FXQMessageBox::request request;
    request.owner = owner;
    request.flags = MBOX_CONFIRMATION;
    request.text = FXWString(Processor::message_text(message));
    request.buttons = MBOX_YES | MBOX_NO;
    // Any other answer counts as No, so nothing is written without a clear Yes.
    return FXQMessageBox::execute(request) == MBOX_YES;
}

// The window itself counts as part of its chain; a null window belongs to nobody.
bool EditOnOwnerChain(FXWindow* window, const FXWindow* owner) {
    for (; window; window = window->getOwner())
        if (window == owner)
            return true;
    return false;
}

// The deepest window along the focus chain of the view's top window.
FXWindow* EditFocusChainEnd(FXWindow* window) {
    FXWindow* at = window ? window->getShell() : nullptr;
    while (at && at->getFocus())
        at = at->getFocus();
    return at;
}

// Registering by name gives the type that marks blocks copied in the editor; without an
// application there is none and 0 is returned.
FXDragType EditDragType(FXApp* app) { return app ? app->registerDragType(FXWString(u"DE_DRAG_TYPE")) : 0; }

icu::UnicodeString EditUnicode(const FXWString& text) {
    return icu::UnicodeString(text.getBuffer(), text.length());
}

}  // namespace

// Undoes at the current position. The view is told about the position again afterwards so that it
// takes in the restored bytes before everything is repainted.
long de_switcher::onCmdUndo(FXObject*, FXSelector, void*) {
    if (!view_ || !editable())
        return 1;
    de_sector* entry = view_->sector();
    if (!entry->has_changes())
        return 1;
    entry->undo(position_);
    view_->positionChanged(nullptr);
    de_repaint_all();
    notifyView();
    return 1;
}

// Drops all the unsaved changes of the view's sector in one go, where onCmdUndo works at the
// current position.
long de_switcher::onCmdUndoAll(FXObject*, FXSelector, void*) {
    if (!view_ || !editable())
        return 1;
    view_->sector()->discard();
    de_repaint_all();
    notifyView();
    return 1;
}

long de_switcher::onCmdSave(FXObject*, FXSelector, void*) {
    if (!view_)
        return 1;
    // Committed before the write, so a value still being typed into a field is part of what
    // reaches the disk.
    view_->commitInput();
    if (!editable())
        return 1;
    view_->sector()->write_back();
    de_repaint_all();
    return 1;
}

long de_switcher::onCmdMarkBlock(FXObject*, FXSelector, void*) {
    if (view_ && currentReadable() && kind_ == 0)
        view_->toggleBlock();
    notifyView();
    return 1;
}

// True when the selection's owner is this switcher or a window somewhere below it, so a block
// selected in another panel does not count.
bool de_switcher::ownsSelection() {
    FXApp* app = getApp();
    return app && EditOnOwnerChain(app->exchange().selection_owner, this);
}

// One handler for the whole range of editing commands. Each starts disabled and is enabled by its
// own case, so without a view all of them are off.
long de_switcher::onUpdEditing(FXObject* sender, FXSelector selector, void*) {
    bool enabled = false;
    if (view_) {
        const bool readable = currentReadable();
        switch (fxselid(selector)) {
            case ID_COPY:
                enabled = readable && ownsSelection() && (view_->canCopyBlock() || view_->canCopyField());
                break;
            case ID_PASTE:
                if (!readable)
                    break;
                // The editor's own type is tested before text because copyBlock offers both, and a
                // block must not be taken for plain text.
                if (clipboardOffers(EditDragType(getApp()))) {
                    // The paste position is worked out in a scratch object, so that updating a
                    // menu item does not move position_.
                    de_position target;
                    target.init(disk_);
                    view_->currentPosition(target);
                    enabled = de_clipboard().length != 0 && de_clipboard_fits_view(target, kind_);
                } else if (clipboardOffers(FXWindow::textType)) {
                    FXWindow* window = view_->window();
                    // Text needs a field to go into: the focus chain must end in some window other
                    // than the view's own.
                    enabled = window && EditFocusChainEnd(window) != window && window->hasFocus();
                }
                break;
            case ID_FILL:
                enabled = readable && ownsSelection() && view_->canCopyBlock();
                break;
            case ID_WRITE_TO_FILE:
            case ID_READ_FROM_FILE:
                enabled = readable;
                break;
            case ID_FIX_CHS:
                // Offset 446 and offset 509 both lie in an entry; 510 is already the signature, so
                // the command is off there.
                enabled = kind_ == 1 && position_.offset >= kChsEntriesStart && position_.offset <= kChsEntriesEnd;
                break;
            default:
                break;
        }
    }
    de_update_enable(sender, enabled);
    return 1;
}

long de_switcher::onCmdEditing(FXObject*, FXSelector selector, void*) {
    if (!view_)
        return 1;
    // An open field edit goes into the sector first, so the command works on what the user sees.
    view_->commitInput();
    switch (fxselid(selector)) {
        case ID_COPY:
            copyBlock();
            break;
        case ID_PASTE:
            pasteBlock();
            break;
        case ID_FILL:
            fillBlock();
            break;
        case ID_WRITE_TO_FILE:
            writeToFile();
            break;
        case ID_READ_FROM_FILE:
            readFromFile();
            break;
        case ID_FIX_CHS:
            fixEntryChs();
            break;
        default:
            break;
    }
    return 1;
}

// A marked block comes before a field selection. The bytes are captured before finishBlock is
// called, while the view still has its range.
void de_switcher::copyBlock() {
    if (currentReadable() && ownsSelection()) {
        if (view_->canCopyBlock()) {
            de_position range;
            range.init(disk_);
            view_->selectionRange(range);
            de_clipboard_capture(range, kind_);
            view_->finishBlock();
            const std::array<FXDragType, 2> types = {FXWindow::textType, EditDragType(getApp())};
            acquireClipboard(types.data(), static_cast<std::uint32_t>(types.size()));
        } else if (view_->canCopyField()) {
            // The field that owns the selection does the copying itself. The editor's clipboard is
            // emptied afterwards so that an older block cannot be pasted in place of the text.
            if (FXWindow* owner = getApp()->exchange().selection_owner)
                owner->dispatchMessage(view_->window(), fxsel(SEL_COMMAND, kViewCopyCommand), nullptr);
            de_clipboard_clear();
        }
    }
    notifyView();
}

// Pastes a block from the editor's clipboard if the system clipboard carries its type, otherwise
// passes a paste command to the focused field. Every exit after the editable() check gives the
// focus back to the view.
void de_switcher::pasteBlock() {
    if (!editable())
        return;
    if (!currentReadable()) {
        notifyView();
        return;
    }
    FXWindow* window = EditViewWindow(this);
    if (clipboardOffers(EditDragType(getApp()))) {
        if (de_clipboard().length == 0)
            return notifyView();
        de_position target;
        target.init(disk_);
        view_->currentPosition(target);
        if (!de_clipboard_fits_view(target, kind_))
            return notifyView();
        // A block running past the sector's end is refused in the form views. The hex view asks
        // first and then requires the block to end no later than last_sector, which itself may
        // still be written.
        if (de_clipboard_crosses(target)) {
            if (kind_ != 0) {
                de_message_box(window, Processor::message_text(1201));
                return notifyView();
            }
            if (!EditConfirm(window, 1095))
                return notifyView();
            if (de_clipboard_end_sector(target) > view_->last_sector) {
                de_message_box(window, Processor::message_text(1201));
                return notifyView();
            }
        }
        // Dialogs raised during the operation get this window as their owner; it is reset right
        // afterwards so that later ones do not use it.
        de_set_dialog_owner(window);
        de_clipboard_paste(target);
        de_set_dialog_owner(nullptr);
        view_->positionChanged(nullptr);
        de_repaint_all();
    } else if (clipboardOffers(FXWindow::textType)) {
        FXWindow* focused = EditFocusChainEnd(window);
        if (focused && focused != window)
            focused->dispatchMessage(window, fxsel(SEL_COMMAND, kViewPasteCommand), nullptr);
    }
    notifyView();
}

void de_switcher::fillBlock() {
    if (!currentReadable() || !ownsSelection() || !view_->canCopyBlock())
        return;
    FXWindow* window = EditViewWindow(this);
    auto* dialog = new de_fill_dlg(window);
    std::uint8_t byte = 0;
    if (dialog->execute(PLACEMENT_SCREEN) && dialog->getValue(byte)) {
        de_position range;
        range.init(disk_);
        view_->selectionRange(range);
        // A range inside a single sector is filled without a question; one that reaches into
        // another needs a Yes first.
        if (range.sector == range.prev_sector || EditConfirm(window, 1095)) {
            de_set_dialog_owner(window);
            de_fill_range(range, byte);
            de_set_dialog_owner(nullptr);
            // The block is ended after an actual fill; cancelling the dialog or answering No
            // leaves it marked.
            view_->endBlock();
            de_repaint_all();
        }
    }
    delete dialog;
    notifyView();
}

void de_switcher::writeToFile() {
    if (!currentReadable())
        return;
    FXWindow* window = EditViewWindow(this);
    de_position range = position_;
    // Both ends start at the current position, so without a block the range is empty and the user
    // enters the length in the dialog.
    range.prev_sector = range.sector;
    range.prev_offset = range.offset;
    std::uint64_t length = 0;
    if (view_->hasBlock()) {
        view_->selectionRange(range);
        // The length is taken before the ends are swapped; endSector and de_write_to_file then
        // work from the swapped range.
        length = range.length();
        range.swap();
    }
    // The dialog takes a 32-bit count, so a block of 4294967296 bytes or more is turned down
    // instead of being cut to its low bits.
    if (length > UINT32_MAX) {
        de_message_box(window, Processor::message_text(53));
        return notifyView();
    }
    auto* dialog = new fx_file_dlg(window, file_request_, static_cast<std::uint32_t>(length));
    if (dialog->execute(PLACEMENT_SCREEN)) {
        const std::uint32_t count = file_request_.count;
        const std::uint64_t end = range.endSector(count);
        // Refuses an empty request, an end sector that does not fit 32 bits and one beyond the
        // view's last sector.
        if (count == 0 || end > UINT32_MAX || end > view_->last_sector) {
            de_message_box(window, Processor::message_text(1201));
        } else {
            const FXWString& name = file_request_.name;
            const std::u16string units(name.getBuffer(), static_cast<std::size_t>(name.length()));
            // Opening the file is just a test of whether it exists. The handle is released before
            // the write opens the name for itself.
            std::unique_ptr<si_file> existing(get_current_dir()->open_file(units.c_str()));
            const bool exists = existing != nullptr;
            existing.reset();
            if (!exists || EditConfirm(this, 551)) {
                de_set_dialog_owner(window);
                de_write_to_file(EditUnicode(name), range, file_request_.offset, count);
                de_set_dialog_owner(nullptr);
            }
        }
    }
    delete dialog;
    notifyView();
}

void de_switcher::readFromFile() {
    if (!editable() || !currentReadable())
        return;
    FXWindow* window = EditViewWindow(this);
    auto* dialog = new fx_file_dlg(window, file_request_);
    if (dialog->execute(PLACEMENT_SCREEN)) {
        const std::uint32_t count = file_request_.count;
        const std::uint64_t end = position_.endSector(count);
        if (count == 0 || end > UINT32_MAX || end > view_->last_sector) {
            de_message_box(window, Processor::message_text(1201));
        } else if (end == position_.sector || EditConfirm(window, 1095)) {
            de_set_dialog_owner(window);
            de_read_from_file(EditUnicode(file_request_.name), position_, file_request_.offset, count);
            de_set_dialog_owner(nullptr);
        }
    }
    delete dialog;
    // Runs after a cancelled or refused request too, so the view is refreshed in each case.
    view_->positionChanged(nullptr);
    de_repaint_all();
    notifyView();
}

// Recomputes the CHS fields of the partition entry under the cursor. The checks repeat those of
// onUpdEditing because a command can arrive without its update having run.
void de_switcher::fixEntryChs() {
    if (kind_ != 1 || position_.offset < kChsEntriesStart || position_.offset > kChsEntriesEnd)
        return;
    de_sector* entry = de_cache_find(position_);
    if (!entry || !entry->readable)
        return;
    // Rounds down to the start of the entry: offset 470 gives (470 - 446) / 16 = 1, so at = 446 +
    // 16 = 462.
    const std::uint32_t at = kChsEntriesStart + kChsEntrySize * ((position_.offset - kChsEntriesStart) / kChsEntrySize);
    decoded_entry decoded;
    // The entry is corrected in a copy and goes back through paste, so the sector's own bytes are
    // not altered behind its back.
    std::memcpy(decoded.raw.data(), entry->data() + at, kChsEntrySize);
    ptable_entry_fix_chs(&decoded, disk_, position_.sector);
    entry->paste(decoded.raw.data(), kChsEntrySize, position_, at, false);
    de_repaint_all();
}
