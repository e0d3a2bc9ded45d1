/*
 * Holds the cursor and block logic of an editor view, apart from its drawing. The host owns the
 * position and the control works on it through a pointer; callers move it first and then call
 * positionChanged, which updates the block, leaves the old sector if need be and shows the cursor.
 * Leaving a sector may ask about unsaved edits and can take the move back. Blocks are cleared
 * across the views listed in de_controllers before one is begun or ended, and the holder also
 * takes the window system's selection.
 */
#include "diskeditor/control.h"

#include <array>

#include "appframe/quorvel_app.h"
#include "diskeditor/dialogs.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "diskeditor/sector.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"

namespace {

FXApp* ControlApp(de_control* control) {
    FXWindow* window = control->host ? control->host->hostWindow() : nullptr;
    if (window)
        return window->getApp();
    return de_host_app();
}

FXWindow* SelectionOwnerOf(FXApp* app) { return app ? app->exchange().selection_owner : nullptr; }

}  // namespace

// The last sector is inclusive: a first sector of 100 and a count of 50 give 149. The position
// pointer belongs to the owner, which must therefore outlive the control.
de_control::de_control(ControlHost* owner)
    : disk(owner->hostDisk()),
      first_sector(owner->hostFirstSector()),
      last_sector(owner->hostFirstSector() + owner->hostSectorCount() - 1),
      sector_count(owner->hostSectorCount()),
      position(owner->hostPosition()),
      host(owner) {
    anchor.init(disk);
}

de_control::~de_control() { stopAutoScroll(); }

void de_control::currentPosition(de_position& out) { out.moveTo(*position); }

de_sector* de_control::sector() { return de_sector_of(*position); }

bool de_control::sectorReadable() {
    de_sector* entry = de_cache_find(*position);
    if (!entry)
        entry = sector();
    // The returned pointer is not used; the call comes before the look at `readable` on purpose,
    // so keep the order.
    entry->data();
    return entry->readable != 0;
}

void de_control::releaseSector() { de_cache_release(*position, true); }

bool de_control::holdsSelection() const { return host && host->hostWindow(); }

void de_control::clearBlock() {
    if (!hasBlock())
        return;
    // The flags go first, so code that runs while the selection is released already sees the block
    // as gone.
    block_complete = block_in_progress = 0;
    if (holdsSelection())
        host->hostWindow()->releaseSelection();
    refresh();
}

void de_control::beginBlock() {
    // This clears the block of this control too, so the flags must be set after it, not before.
    // The same holds in endBlock.
    de_clear_all_blocks();
    block_in_progress = 1;
    block_complete = 0;
    takeSelection();
}

void de_control::endBlock() {
    de_clear_all_blocks();
    block_complete = 1;
    block_in_progress = 0;
    takeSelection();
}

// Unlike endBlock this changes the flags alone: other views' blocks and the selection are left as
// they are.
void de_control::finishBlock() {
    if (block_in_progress) {
        block_in_progress = 0;
        block_complete = 1;
    }
}

// The first call drops the anchor at the cursor and begins a block, the next one completes it. In
// an unreadable sector the block is cleared instead.
void de_control::toggleBlock() {
    if (!sectorReadable()) {
        clearBlock();
        return;
    }
    if (block_in_progress) {
        endBlock();
        return;
    }
    anchor.moveTo(*position);
    beginBlock();
    repaintView();
}

void de_control::takeSelection() {
    if (!holdsSelection())
        return;
    FXWindow* window = host->hostWindow();
    FXApp* app = window->getApp();
    const std::array<FXDragType, 2> types = {FXWindow::textType,
                                            app ? app->registerDragType(FXWString(u"DE_DRAG_TYPE")) : FXDragType(0)};
    window->acquireSelection(types.data(), static_cast<uint32_t>(types.size()));
}

// Copying a block and copying a field exclude each other through the block test, and both need a
// selection owner in the application.
bool de_control::canCopyBlock() { return SelectionOwnerOf(ControlApp(this)) && !isSelectionEmpty(); }

bool de_control::canCopyField() { return SelectionOwnerOf(ControlApp(this)) && !hasBlock(); }

void de_control::startAutoScroll(std::int32_t milliseconds, FXObject* target, std::uint32_t id) {
    // A running scroll is left alone, so repeated calls neither stack timers nor lose the handles
    // stopAutoScroll needs.
    if (pending_timer || pending_chore)
        return;
    FXApp* app = ControlApp(this);
    if (!app)
        return;
    timer_selector = fxsel(SEL_TIMEOUT, id);
    pending_timer = app->addTimeout(milliseconds, target, id);
    pending_chore = app->addChore(target, kAutoScrollChoreId);
}

void de_control::stopAutoScroll() {
    FXApp* app = ControlApp(this);
    if (app) {
        if (pending_timer)
            app->removeTimeout(pending_timer);
        if (pending_chore)
            app->removeChore(pending_chore);
    }
    // Cleared even without an application, since a handle left here would block the next
    // startAutoScroll.
    pending_timer = nullptr;
    pending_chore = nullptr;
}

void de_control::closeEditor() {
    de_specimen* specimen = de_host_specimen();
    FXWindow* view = window();
    if (specimen && specimen->is_main_window() && view && view->getShell())
        view->getShell()->dispatchMessage(view, fxsel(SEL_CLOSE, 0), nullptr);
}

// Expects the position already moved, with its prev_ fields holding the old place, since swap() is
// used to look back at it. An unreadable sector loses its block and goes directly to showing the
// cursor.
void de_control::positionChanged(de_form* origin) {
    bool skip_to_cursor = false;
    if (!sectorReadable()) {
        clearBlock();
        repaintView();
        skip_to_cursor = true;
    }
    if (!skip_to_cursor) {
        if (shift_held) {
            if (block_in_progress) {
                endBlock();
            } else if (!hasBlock()) {
                endBlock();
                // The anchor takes where the cursor was before the move.
                position->swap();
                anchor.moveTo(*position);
                position->swap();
                repaintView();
                showCursor(origin);
                return;
            }
        } else {
            if (block_complete && !mouse_selecting) {
                clearBlock();
                // The view is repainted as seen from the old place. The second swap restores the
                // move, so the two must stay paired.
                position->swap();
                repaintView();
                position->swap();
            }
            FXApp* app = ControlApp(this);
            if (!mouse_selecting && !block_in_progress && SelectionOwnerOf(app))
                SelectionOwnerOf(app)->releaseSelection();
        }
        if (!showing_cursor && position->sector != position->prev_sector &&
            (!origin || host->hostViewKind() != kDirectoryView)) {
            if (!changeSector())
                return;
        }
        if (hasBlock())
            repaintView();
    }
    host->updateOffsetText();
    repaintCursorEverywhere(false);
    // Keeps a positionChanged that is reached from within showCursor from changing the sector
    // again.
    showing_cursor = 1;
    showCursor(origin);
    showing_cursor = 0;
    repaintCursorEverywhere(true);
}

// Returns false when the user or a failed write keeps the cursor on the old sector. If another
// view still shows that sector, nothing is asked or released, and its edits stay in the cache.
bool de_control::changeSector() {
    if (de_other_view_shows(this, position->disk, position->prev_sector)) {
        host->updateSectorText();
        return true;
    }
    // From here to the second swap the position is the old one, so commitInput, the cache lookup
    // and releaseSector all act on the sector being left. The early return skips the second swap,
    // and that is what undoes the move.
    position->swap();
    commitInput();
    de_sector* old_entry = de_cache_find(*position);
    if (old_entry && old_entry->has_changes() && askSaveSector(old_entry) == 2)
        return false;  // the move is taken back: the cursor stays on the old sector
    // Copied out before releaseSector, after which old_entry must not be used. The new sector
    // inherits these kinds, or zeros if the old one had no entry.
    std::array<std::int32_t, 16> kinds{};
    if (old_entry)
        kinds = old_entry->entry_kinds;
    releaseSector();
    position->swap();
    sector()->entry_kinds = kinds;
    sectorChanged();
    host->updateSectorText();
    repaintView();
    return true;
}

// Returns 0 when the edits were written, 1 when they were discarded and 2 when the cursor must
// stay. A call made while the question is already open gets 2, so a second dialog never appears.
std::uint32_t de_control::askSaveSector(de_sector* entry) {
    if (asking)
        return 2;
    asking = 1;
    // The mouse grab, auto scroll and mouse selection end before the dialog runs, or a drag could
    // go on beneath it.
    releaseGrab();
    stopAutoScroll();
    mouse_selecting = 0;
    std::uint32_t answer = de_save_dlg_run_one(window(), entry);
    asking = 0;
    // A write that failed keeps the edits, and the cursor with them.
    if (answer == 0 && !entry->write_back())
        answer = 2;
    else if (answer == 1)
        entry->discard();
    return answer;
}

// ---- over every view

bool de_other_view_shows(const de_control* view, const stddisk* disk, std::uint64_t sector) {
    for (de_list_node* node = de_controllers().first(); node; node = node->next) {
        auto* other = static_cast<de_control*>(node->element);
        if (other != view && other->position && other->position->disk == disk && other->position->sector == sector)
            return true;
    }
    return false;
}

void de_repaint_all() {
    de_list_iterator it(de_controllers());
    for (; it.valid(); it.next())
        static_cast<de_control*>(it.element())->repaintView();
}

void de_clear_all_blocks() {
    de_list_iterator it(de_controllers());
    for (; it.valid(); it.next())
        static_cast<de_control*>(it.element())->clearBlock();
}

de_sector* de_cache_find_position(const de_position& position) { return de_cache_find(position); }

de_sector* de_cache_find_sector(const stddisk* disk, std::uint64_t sector) { return de_cache_find(disk, sector); }

namespace {

// Lets a control exist without an editor. The null window makes the selection calls do nothing,
// while the position is real because controls use that pointer without a test.
class UnhostedControls : public ControlHost {
public:
    stddisk* hostDisk() const override { return nullptr; }
    std::uint64_t hostFirstSector() const override { return 0; }
    std::uint64_t hostSectorCount() const override { return 0; }
    de_position* hostPosition() override { return &position_; }
    std::int32_t hostViewKind() const override { return 0; }
    void updateOffsetText() override {}
    void updateSectorText() override {}
    FXWindow* hostWindow() override { return nullptr; }

private:
    de_position position_;
};

}  // namespace

ControlHost& de_no_host() {
    // One instance serves all callers, so controls built on it share a single position.
    static UnhostedControls host;
    return host;
}
