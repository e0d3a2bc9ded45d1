/*
 * Lets the user pick which columns of a header are shown and in what order. The constructor fills
 * a list with one row per offered column, and each row carries the column's id, its caption, a
 * check for "shown" and a disabled state for "fixed". The move buttons only swap the contents of
 * two rows, so the header stays as it was until OK is pressed. Then onCmdApply walks the rows and
 * the header side by side, finds each column again by id and moves, shows or hides it. The dialog
 * keeps a plain pointer to the header, which has to stay valid until then.
 */
#include "views/choose_details_dialog.h"

#include <iterator>
#include <utility>

#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "views/browser.h"
#include "views/column_header.h"
#include "views/simple_list.h"
#include "widgets/button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/vertical_frame.h"

namespace {

// ID_ACCEPT is mapped here so that OK reaches onCmdApply before the base class handles it.
// ID_CANCEL has no row, so cancelling runs nothing here that writes to the header.
const FXMapEntry FXQChooseDetailsDialogMap[] = {
    fxMapRow(SEL_COMMAND, FXQChooseDetailsDialog::ID_MOVE_UP, &FXQChooseDetailsDialog::onCmdMoveUp),
    fxMapRow(SEL_COMMAND, FXQChooseDetailsDialog::ID_MOVE_DOWN, &FXQChooseDetailsDialog::onCmdMoveDown),
    fxMapRow(SEL_COMMAND, FXDialogBox::ID_ACCEPT, &FXQChooseDetailsDialog::onCmdApply),
};

constexpr uint32_t kDetailsDialogOptions = 0x720000;
// Added to the dialog options under the same hasAppString test that adds the help button, so the
// two go together.
constexpr uint32_t kDetailsHelpOffered = 0x2000000;
constexpr int32_t kDetailsDialogHeight = 350;
constexpr uint32_t kDetailsFillOptions = 0xc00;
constexpr uint32_t kDetailsLabelOptions = 0x8400;
constexpr uint32_t kDetailsListFrameOptions = 0x3c00;
constexpr uint32_t kDetailsListOptions = 0x1000c00;
constexpr uint32_t kDetailsMoveFrameOptions = 0x18000;
constexpr uint32_t kDetailsMoveOptions = 0x106000;
constexpr uint32_t kDetailsButtonRowOptions = 0x18014;
constexpr uint32_t kDetailsOkOptions = 0x4106000;
constexpr uint32_t kDetailsButtonOptions = 0x106000;
constexpr uint32_t kDetailsCheckColumnFlags = 0x1b20;
constexpr uint32_t kDetailsNameColumnFlags = 0x1920;
// Window-data keys of the shell and the owner value the help reads.
constexpr int32_t kDetailsDataOk = 0;
constexpr int32_t kDetailsDataCancel = 1;
constexpr int32_t kDetailsDataList = 5;
constexpr int32_t kDetailsDataUp = 6;
constexpr int32_t kDetailsDataDown = 7;
constexpr int32_t kDetailsDataOwner = 1000;
constexpr int32_t kDetailsListText = 1275;
constexpr int32_t kDetailsButtonText = 1276;

// A null message becomes an empty string, because a string must not be built from a null pointer.
FXWString details_text(const char16_t* text) { return text ? FXWString(text) : FXWString(); }

}  // namespace

FX_CLASS_RECORD(FXQChooseDetailsDialog, FXDialogBox, FXQChooseDetailsDialogMap, std::size(FXQChooseDetailsDialogMap))

FXQChooseDetailsDialog::FXQChooseDetailsDialog(FXWindow* owner, FXQHeader* header)
    : FXDialogBox(owner, details_text(Processor::message_text(188)),
                  kDetailsDialogOptions | (owner->getApp()->hasAppString() ? kDetailsHelpOffered : 0), 0, 0, 0,
                  kDetailsDialogHeight, 10, 10, 10, 10, 4, 4),
      header(header) {
    const bool help = getApp()->hasAppString();
    auto* column = new FXVerticalFrame(this, kDetailsFillOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    new FXLabel(column, details_text(Processor::message_text(187)), nullptr, kDetailsLabelOptions, 0, 0, 0, 0, 2, 2, 2,
                2);
    auto* middle = new FXHorizontalFrame(column, kDetailsFillOptions, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* listFrame = new FXVerticalFrame(middle, kDetailsListFrameOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    columnList = new FXQSimpleList(listFrame, kDetailsListOptions, this, ID_COLUMN_LIST);
    auto* moves = new FXVerticalFrame(middle, kDetailsMoveFrameOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    auto* up = new FXButton(moves, details_text(Processor::message_text(189)), nullptr, this, ID_MOVE_UP,
                            kDetailsMoveOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* down = new FXButton(moves, details_text(Processor::message_text(186)), nullptr, this, ID_MOVE_DOWN,
                              kDetailsMoveOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* buttons = new FXHorizontalFrame(column, kDetailsButtonRowOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    auto* ok = new FXButton(buttons, details_text(Processor::message_text(127)), nullptr, this, ID_ACCEPT,
                            kDetailsOkOptions, 0, 0, 0, 0, 10, 10, 2, 2);
    auto* cancel = new FXButton(buttons, details_text(Processor::message_text(94)), nullptr, this, ID_CANCEL,
                                kDetailsButtonOptions, 0, 0, 0, 0, 10, 10, 2, 2);
    if (help) {
        auto* helpButton = new FXButton(buttons, details_text(Processor::message_text(116)), nullptr, this,
                                        FXShell::ID_HELP_KEY, kDetailsButtonOptions, 0, 0, 0, 0, 10, 10, 2, 2);
        helpButton->setHelpText(details_text(Processor::message_text(1270)));
    }

    // The check column is added before the caption column. swapRows moves captions through
    // kNameColumn, so that index must go on matching the order used here.
    columnList->addColumn(FXWString(), kDetailsCheckColumnFlags, FXQColumn::kCheckColumn);
    columnList->addColumn(details_text(Processor::message_text(185)), kDetailsNameColumnFlags, 0);
    // A null header is allowed: the list then stays empty, and onCmdApply goes straight to the
    // base class.
    if (header) {
        for (int32_t index = 0; index < header->getNumItems(); ++index) {
            const FXQColumn* record = header->getColumn(index);
            // onCmdApply passes over columns with this same flag; the two tests have to agree, or
            // rows and header positions would fall out of step.
            if (record->flags & FXQColumn::kNotOffered) continue;
            const bool hidden = record->flags & FXQColumn::kHidden;
            const bool fixed = record->flags & FXQColumn::kFixed;
            // A fixed column's row is disabled, so a hidden one could not be switched on from here
            // and gets no row.
            if (hidden && fixed) continue;
            FXQIconItem* row = columnList->appendItem(record->caption);
            if (!row || !row->getBrowserItem()) continue;
            // The row keeps the column's id: the record itself may move
            // or go with its header item while the dialog is open.
            row->getBrowserItem()->itemWord = static_cast<uint32_t>(record->id);
            if (!hidden) columnList->setItemChecked(row, true, false);
            // A fixed column that reaches this line is shown, so its row is both checked and
            // disabled: it can change place but not be hidden.
            if (fixed) columnList->setItemEnabled(row, false, false);
        }
    }

    setWindowData(kDetailsDataList, columnList, kDetailsListText);
    setWindowData(kDetailsDataUp, up, kDetailsButtonText);
    setWindowData(kDetailsDataDown, down, kDetailsButtonText);
    setWindowData(kDetailsDataOk, ok, kDetailsButtonText);
    setWindowData(kDetailsDataCancel, cancel, kDetailsButtonText);
    setWindowDataOwner(kDetailsDataOwner);
}

FXQChooseDetailsDialog::~FXQChooseDetailsDialog() = default;

// Collects the rows in list order. nextItem takes no argument, so the list itself holds the place
// in the walk; copying the pointers first lets callers go by index and call the list freely. The
// rows still belong to the list.
std::vector<FXQIconItem*> FXQChooseDetailsDialog::rows() const {
    std::vector<FXQIconItem*> out;
    if (!columnList) return out;
    for (FXQIconItem* row = columnList->firstItem(); row; row = columnList->nextItem()) out.push_back(row);
    return out;
}

// Undoes the cast made when the row was filled, so a negative id survives: -5 is stored as
// 4294967291 and read back as -5. A row without a browser item gives -1, the value findColumn also
// uses for "not found".
int32_t FXQChooseDetailsDialog::rowColumnId(const FXQIconItem* row) {
    return row && row->getBrowserItem() ? static_cast<int32_t>(row->getBrowserItem()->itemWord) : -1;
}

long FXQChooseDetailsDialog::onCmdMoveUp(FXObject*, FXSelector, void*) {
    moveFocusRow(-1);
    return 0;
}

long FXQChooseDetailsDialog::onCmdMoveDown(FXObject*, FXSelector, void*) {
    moveFocusRow(1);
    return 0;
}

// Only the sign of step counts, and the row moves by one place. Without a focused row, or at the
// end it would move past, nothing happens: with three rows and the focus at index 2, a step of 1
// stops because 2 + 1 equals the size.
void FXQChooseDetailsDialog::moveFocusRow(int step) {
    FXQIconItem* row = columnList ? columnList->getFocusItem() : nullptr;
    if (!row) return;
    const std::vector<FXQIconItem*> all = rows();
    size_t at = 0;
    while (at < all.size() && all[at] != row) ++at;
    if (at == all.size()) return;
    if ((step < 0 && at == 0) || (step > 0 && at + 1 == all.size())) return;
    FXQIconItem* other = all[step < 0 ? at - 1 : at + 1];
    // The selection goes to the neighbour before the contents are swapped. The moved column
    // therefore stays selected in its new place, and pressing the button again carries it further.
    columnList->setItemSelected(row, false, true);
    columnList->setCurrentItem(other, true);
    columnList->setItemSelected(other, true, true);
    swapRows(row, other);
}

// The row objects keep their places in the list and trade what they hold. Anything more that is
// stored per row has to be swapped here too, or it would stay behind when its column moves.
void FXQChooseDetailsDialog::swapRows(FXQIconItem* one, FXQIconItem* two) {
    FXQBrowserItem* first = one->getBrowserItem();
    FXQBrowserItem* second = two->getBrowserItem();
    // Tested before the first swap, so that a missing item leaves both rows untouched instead of
    // half exchanged.
    if (!first || !second) return;
    FXQBrowser* model = columnList->getBrowser();
    std::swap(first->itemWord, second->itemWord);
    const FXWString text = one->getColumnText(FXQColumn::kNameColumn);
    one->setColumnText(FXQColumn::kNameColumn, two->getColumnText(FXQColumn::kNameColumn));
    two->setColumnText(FXQColumn::kNameColumn, text);
    // All four states are read before one is written. If row one took over row two's check first,
    // its own would be lost before row two could receive it.
    const bool checkedOne = model->isChecked(first);
    const bool checkedTwo = model->isChecked(second);
    const bool enabledOne = model->isEnabled(first);
    const bool enabledTwo = model->isEnabled(second);
    columnList->setItemChecked(one, checkedTwo, true);
    columnList->setItemChecked(two, checkedOne, true);
    columnList->setItemEnabled(one, enabledTwo, true);
    columnList->setItemEnabled(two, enabledOne, true);
    columnList->invalidateWhole();
}

// Places the rows one by one; header positions below "position" are final. With header A, B, C and
// rows C, A, B, the first exchange (0 and 2) gives C, B, A, the second (1 and 2) gives C, A, B,
// and B is then already in place.
long FXQChooseDetailsDialog::onCmdApply(FXObject* sender, FXSelector selector, void* data) {
    if (header && columnList) {
        FXQBrowser* model = columnList->getBrowser();
        const std::vector<FXQIconItem*> all = rows();
        size_t next = 0;
        int32_t position = 0;
        bool moved = false;
        while (next < all.size() && position < header->getNumItems()) {
            // A column that was not offered keeps its position, and the rows are laid out around
            // it.
            if (header->getColumn(position)->flags & FXQColumn::kNotOffered) {
                ++position;
                continue;
            }
            FXQIconItem* row = all[next++];
            const int32_t index = header->findColumn(rowColumnId(row));
            // A column that left the header, or a row for a column already
            // placed, moves nothing.
            if (index < position) continue;
            if (index != position) {
                header->exchangeItems(position, index, false);
                moved = true;
            }
            // showColumn and hideColumn return early when the state already fits, so the target
            // hears only about real changes. They get the position after the exchange, which is
            // where the column now stands.
            if (model->isChecked(row->getBrowserItem()))
                header->showColumn(position, true);
            else
                header->hideColumn(position, true);
            ++position;
        }
        // A new order alone shows or hides nothing: the header is laid out
        // again and the list told, or it would keep the old order.
        if (moved) {
            header->recalc();
            header->invalidateWhole();
            // Handled by FXQHeader::onCmdColumnsChanged, which passes it on to the header's target
            // as one SEL_CHANGED, however many exchanges were made.
            header->dispatchMessage(this, fxsel(SEL_COMMAND, FXQHeader::ID_COLUMNS_CHANGED), nullptr);
        }
    }
    return FXDialogBox::onCmdAccept(sender, selector, data);
}
