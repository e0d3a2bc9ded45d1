/*
 * Supplies the wizard pages' disk items: the graph view, a panel of colour controls and the list
 * of scheduled operations. Each createWidget builds the item's widget under the given parent and
 * keeps it in widget_. The items take no input, so readValue simply succeeds. The schedule stays
 * empty until refresh fills it from the library's operation list.
 */
#include "disktools/da_wizard_items.h"

#include <cstdint>

#include "appframe/text_view.h"
#include "diskaccess/operation_list.h"
#include "diskviews/da_browser.h"
#include "disktools/da_color_control.h"
#include "diskviews/da_graph_view.h"
#include "toolkit/app.h"
#include "widgets/horizontal_frame.h"
#include "widgets/vertical_frame.h"

FXQWizardDaSubitem::FXQWizardDaSubitem(FXQDaBrowser* browser, uint32_t options)
    : FXQWizardBaseSubitem(-1, FXWString(), FXWString(), options, nullptr), browser_(browser) {}

bool FXQWizardDaSubitem::readValue(void*) { return true; }

void FXQWizardDaGraphView::createWidget(FXWindow* parent, FXObject*, uint32_t) {
    widget_ = new FXQDaGraphView(parent, browser_, options_);
}

void FXQWizardDaColorPanel::createWidget(FXWindow* parent, FXObject*, uint32_t) {
    // The item's own options do not reach the frame.
    auto* frame = new FXHorizontalFrame(parent, 0x10400, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    widget_ = frame;
    for (uint32_t index : {FXQDaBrowser::COLOR_PRIMARY, FXQDaBrowser::COLOR_LOGICAL, FXQDaBrowser::COLOR_UNALLOCATED})
        new FXQDaColorControl(frame, browser_, index, 0x400);
}

FXQWizardDABaseSubitem::FXQWizardDABaseSubitem(uint32_t options)
    : FXQWizardBaseSubitem(-1, FXWString(), FXWString(), options, nullptr) {}

bool FXQWizardDABaseSubitem::readValue(void*) { return true; }

FXQWizardDASchedule::FXQWizardDASchedule(uint32_t options, uint32_t mode)
    : FXQWizardDABaseSubitem(options), mode_(mode) {}

void FXQWizardDASchedule::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    // Either of the two bits 0x3000 puts the view inside a vertical frame. The frame gets both
    // bits and drops 0x40: options 0x1460 give it 0x3420, while the view still receives 0x1460.
    if (options_ & 0x3000u) parent = new FXVerticalFrame(parent, (options_ & 0xFBFu) | 0x3000u);
    widget_ = new FXQTextView(parent, target, id, options_);
}

// Builds the library's operation list, turns each record into a line and clears the list again. It
// can be called repeatedly, as the text is replaced as a whole.
void FXQWizardDASchedule::refresh() {
    auto* view = dynamic_cast<FXQTextView*>(widget_);
    // Before createWidget there is no view, and the list is not built at all.
    if (!view) return;
    FXApp* app = view->getApp();
    if (app) app->beginWaitCursor();
    // Mode 0 lets the library size the operations first (the dialogs'
    // form); mode 1 reads the pending records as they stand.
    DaProcessor::BuildOperationList(0, mode_ == 1 ? 1 : 0);
    FXWString text;
    for (const DaProcessor::OperationRecord* record = DaProcessor::GetOperationList().first; record;
         record = record->next) {
        Processor::String line;
        DaProcessor::OperationText(record, line, 0);
        // A record's text may carry a terminator and more behind it; only the part before the
        // first one is shown.
        const int32_t nul = line.indexOf(u'\0');
        if (nul >= 0) line.truncate(nul);
        text.append(line).append(u'\n');
    }
    view->setText(text);
    // The text is complete by now: no record pointer may be used once the list is cleared.
    DaProcessor::ClearOperationList();
    if (app) app->endWaitCursor();
}
