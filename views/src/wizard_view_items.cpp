/*
 * Creates the controls that a wizard page shows for sizing, following and file browsing. For the
 * browser-based items, widget_ is the outer window placed on the page and view_ is the control
 * itself; they are the same object when no frame is needed. Those controls are built on browser_
 * and ignore the target and id passed to createWidget. The typed getters rely on createWidget
 * having run, and return null again after forgetWidget.
 */
#include "views/wizard_view_items.h"

#include "views/dir_tree_list.h"
#include "views/file_list.h"
#include "views/file_name_field.h"
#include "views/file_name_filter.h"
#include "views/file_preview.h"
#include "views/follow_box.h"
#include "views/icon_item.h"
#include "views/sizer.h"
#include "widgets/horizontal_frame.h"

namespace {

constexpr int32_t kViewLeafPad = 2;
constexpr int32_t kViewLeafSpacing = 4;
constexpr uint32_t kViewFrameFill = 0x3c00;
constexpr uint32_t kPreviewFrameOptions = 0x3800;
constexpr int32_t kPreviewWidth = 300;
constexpr int32_t kPreviewHeight = 400;
// The view fills the frame that fills the page.
constexpr uint32_t kViewFill = 0xc00;

// The frame has no padding of its own, so the view inside reaches its edges; the last two
// arguments are spacing.
FXHorizontalFrame* view_leaf_frame(FXWindow* parent, uint32_t options) {
    return new FXHorizontalFrame(parent, options, 0, 0, 0, 0, 0, 0, 0, 0, kViewLeafSpacing, kViewLeafSpacing);
}

}  // namespace

void FXQWizardSizer::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    widget_ = new FXQSizer(parent, target, id, options_);
}

void FXQWizardFollowBox::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    widget_ = new FXQFollowBox(parent, target, id, options_, 0, 0, 0, 0, kViewLeafPad, kViewLeafPad, kViewLeafPad,
                               kViewLeafPad);
}

FXQWizardBrowserSubitem::FXQWizardBrowserSubitem(FXQFileBrowser* browser, uint32_t options)
    : FXQWizardBaseSubitem(WIZARD_AUTO_VALUE, FXWString(), FXWString(), options, nullptr), browser_(browser) {}

// A view inside a frame is a second window and needs its own call. The comparison with widget_
// avoids a repeat when both are one object, and the flag test skips a view that is already
// enabled.
void FXQWizardBrowserSubitem::enable() {
    FXQWizardBaseSubitem::enable();
    if (view_ && view_ != widget_ && !(view_->getFlags() & FLAG_ENABLED)) view_->enable();
}

void FXQWizardBrowserSubitem::disable() {
    FXQWizardBaseSubitem::disable();
    if (view_ && view_ != widget_ && (view_->getFlags() & FLAG_ENABLED)) view_->disable();
}

// view_ is either widget_ or a child of it, so keeping it would leave a pointer to a window that
// has gone.
void FXQWizardBrowserSubitem::forgetWidget() {
    FXQWizardBaseSubitem::forgetWidget();
    view_ = nullptr;
}

void FXQWizardDirTreeList::createWidget(FXWindow* parent, FXObject*, uint32_t) {
    // The frame must exist first, as it is the tree's parent.
    widget_ = view_leaf_frame(parent, kViewFrameFill);
    view_ = new FXQDirTreeList(widget_, browser_, options_ | kViewFill);
}

FXQDirTreeList* FXQWizardDirTreeList::getTree() const { return static_cast<FXQDirTreeList*>(view_); }

void FXQWizardFileNameField::createWidget(FXWindow* parent, FXObject*, uint32_t) {
    // No frame here: both pointers name the field, so enable and disable leave it to the base
    // class.
    widget_ = view_ = new FXQFileNameField(parent, browser_, options_, 0, 0, 0, 0, kViewLeafPad, kViewLeafPad,
                                           kViewLeafPad, kViewLeafPad);
}

FXQFileNameField* FXQWizardFileNameField::getField() const { return static_cast<FXQFileNameField*>(view_); }

void FXQWizardFileNameFilter::createWidget(FXWindow* parent, FXObject*, uint32_t) {
    widget_ = view_ = new FXQFileNameFilter(parent, browser_, options_, 0, 0, 0, 0, kViewLeafPad, kViewLeafPad,
                                            kViewLeafPad, kViewLeafPad);
}

FXQFileNameFilter* FXQWizardFileNameFilter::getFilter() const { return static_cast<FXQFileNameFilter*>(view_); }

void FXQWizardFilePreviewPanel::createWidget(FXWindow* parent, FXObject*, uint32_t) {
    widget_ = view_leaf_frame(parent, kPreviewFrameOptions);
    // The panel starts at 300 by 400 and, unlike the tree and the file list, does not get
    // kViewFill added to its options.
    view_ = new FXQFilePreviewPanel(widget_, browser_, options_, 0, 0, kPreviewWidth, kPreviewHeight);
}

FXQFilePreviewPanel* FXQWizardFilePreviewPanel::getPanel() const { return static_cast<FXQFilePreviewPanel*>(view_); }

void FXQWizardFileList::createWidget(FXWindow* parent, FXObject*, uint32_t) {
    widget_ = view_leaf_frame(parent, kViewFrameFill);
    // Kept in a typed local because addViewStyle is called on the list before it is stored in the
    // more general view_.
    auto* list = new FXQFileList(widget_, browser_, options_ | kViewFill);
    list->addViewStyle(ICONSTYLE_DETAILS);
    view_ = list;
}

FXQFileList* FXQWizardFileList::getList() const { return static_cast<FXQFileList*>(view_); }
