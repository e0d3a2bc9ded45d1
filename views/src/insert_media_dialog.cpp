/*
 * Asks the user to insert a medium and closes by itself once the drive reports a change. The
 * constructor reads the drive's change counter as a baseline and, if that works, starts a one-shot
 * timeout. onPoll() compares a fresh reading with the baseline and either starts the timeout again
 * or ends the modal loop with result 1. Where the counter can't be read there is no polling, and
 * only the accepting button is made.
 */
#include "views/insert_media_dialog.h"

#include <iterator>

#include "runtime/file_object.h"
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "views/file_browser.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/vertical_frame.h"

namespace {

const FXMapEntry FXQInsertMediaDialogMap[] = {
    fxMapRow(SEL_TIMEOUT, FXQInsertMediaDialog::ID_POLL, &FXQInsertMediaDialog::onPoll),
};

constexpr uint32_t kMediaDialogOptions = 0x320000;
constexpr uint32_t kMediaFrameOptions = 0xc00;
constexpr uint32_t kMediaRowOptions = 0x400;
constexpr uint32_t kMediaButtonRowOptions = 0x10410;
constexpr uint32_t kMediaLabelOptions = 0x108000;
constexpr uint32_t kMediaButtonOptions = 0x106004;

}  // namespace

FX_CLASS_RECORD(FXQInsertMediaDialog, FXDialogBox, FXQInsertMediaDialogMap, std::size(FXQInsertMediaDialogMap))

FXQInsertMediaDialog::FXQInsertMediaDialog(FXWindow* owner, FXQFileBrowser* browser, const FXQFileBrowserItem* item)
    : FXDialogBox(owner, FXWString(Processor::message_text(1794)), kMediaDialogOptions, 0, 0, 0, 0, 10, 10, 10, 10, 4,
                  4),
      browser(browser),
      item(item) {
    auto* column = new FXVerticalFrame(this, kMediaFrameOptions, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* row = new FXHorizontalFrame(column, kMediaRowOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    FXIcon* icon = browser && item ? browser->getIcon(item, 2) : nullptr;
    // Without a browser or an item the labels still appear, only with no icon and an empty drive
    // name.
    const FXWString drive = browser && item ? browser->getText(item) : FXWString();
    new FXLabel(row, FXWString(), icon, kMediaLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    new FXLabel(row, FXWString(Processor::format_message_text(1266, drive)), nullptr, kMediaLabelOptions, 0, 0, 0,
                0, 2, 2, 2, 2);
    auto* buttons = new FXHorizontalFrame(column, kMediaButtonRowOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    uint32_t counter = 0;
    if (readCounter(counter)) {
        changeCount = counter;
        timer = getApp()->addTimeout(kPollMilliseconds, this, ID_POLL);
        new FXButton(buttons, FXWString(Processor::message_text(94)), nullptr, this, ID_CANCEL, kMediaButtonOptions, 0,
                     0, 0, 0, 20, 20, 2, 2);
    }
    new FXButton(buttons, FXWString(Processor::message_text(127)), nullptr, this, ID_ACCEPT, kMediaButtonOptions, 0, 0,
                 0, 0, 20, 20, 2, 2);
}

FXQInsertMediaDialog::~FXQInsertMediaDialog() {
    // A timeout left pending would call onPoll() on a deleted object.
    if (timer) timer = getApp()->removeTimeout(timer);
}

// Gives false, with value untouched, when there is no file object or it doesn't support the
// request. The error is cleared after it is read, so that it doesn't linger on the item's file
// object.
bool FXQInsertMediaDialog::readCounter(uint32_t& value) const {
    i_dir* folder = item ? item->getFileObject() : nullptr;
    if (!folder) return false;
    MediaChangesRequest request;
    folder->query(&request);
    const file_error error = folder->error();
    folder->clear_error();
    if (error == fe_not_supported) return false;
    value = request.changes;
    return true;
}

long FXQInsertMediaDialog::onPoll(FXObject*, FXSelector, void*) {
    // This timeout has fired and is spent; clearing the handle keeps the destructor from removing
    // it again.
    timer = nullptr;
    uint32_t counter = changeCount;
    // A read that fails counts as no change: the user can still answer.
    if (!readCounter(counter) || counter == changeCount) {
        timer = getApp()->addTimeout(kPollMilliseconds, this, ID_POLL);
        return 1;
    }
    getApp()->stopModal(this, 1);
    hide();
    return 1;
}
