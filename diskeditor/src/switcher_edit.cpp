// The switcher's editing commands: undo, undo all, write the sector and
// mark a block here; copy, paste, fill, the file transfers and the CHS
// completion are disabled until their own piece brings them.
#include "diskeditor/globals.h"
#include "diskeditor/sector.h"
#include "diskeditor/switcher.h"
#include "toolkit/message_types.h"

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

long de_switcher::onUpdEditing(FXObject* sender, FXSelector, void*) {
    de_update_enable(sender, false);
    return 1;
}

long de_switcher::onCmdEditing(FXObject*, FXSelector, void*) { return 1; }
