/*
 * Runs a wizard: one page at a time out of a list of page records, forward with Next and back
 * along a recorded history. onNext picks an id, asks the page and the overridable hooks, pushes
 * the page being left onto the history and calls showPage, which leaves the old page, builds or
 * re-shows the new one and fills the header. A record may hold a sub-wizard instead of a page; it
 * borrows its parent's buttons and frames, and activeDialog says which dialog the button commands
 * go to. The current page is also the dialog's message target, which is how it gets to refuse a
 * step.
 */
#include "appframe/wizard_dialog.h"

#include <algorithm>
#include <iterator>

#include "appframe/gradient_frame.h"
#include "appframe/text_view.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_page.h"
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "toolkit/popup.h"
#include "widgets/drag_corner.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/mdi_menu.h"
#include "widgets/menu_command.h"
#include "widgets/menu_separator.h"
#include "widgets/packer.h"
#include "widgets/root_desktop.h"
#include "widgets/separator.h"
#include "widgets/switcher.h"
#include "widgets/vertical_frame.h"

namespace {

// The item rows span a whole id range because createPage gives each page its own id there,
// ID_ITEM_FIRST plus the record's id.
const FXMapEntry kWizardDialogMap[] = {
    fxMapRow(SEL_CLOSE, 0, &FXQWizardDialog::onClose),
    fxMapRow(SEL_COMMAND, FXQWizardDialog::ID_CANCEL_BUTTON, &FXQWizardDialog::onCancel),
    fxMapRow(SEL_COMMAND, FXQWizardDialog::ID_BACK_BUTTON, &FXQWizardDialog::onBack),
    fxMapRow(SEL_COMMAND, FXQWizardDialog::ID_NEXT_BUTTON, &FXQWizardDialog::onNext),
    fxMapRow(SEL_COMMAND, FXQWizardDialog::ID_HELP_BUTTON, &FXQWizardDialog::onHelp),
    fxMapRow(SEL_COMMAND, FXQWizardDialog::ID_QUERY_HELP_TOPIC, &FXQWizardDialog::onQueryHelpTopic),
    fxMapRow(SEL_COMMAND, FXQWizardDialog::ID_WINDOW_DATA, &FXQWizardDialog::onQueryWindowData),
    fxMapRow(SEL_COMMAND, FXQWizardDialog::ID_PAGE_TITLE, &FXQWizardDialog::onPageTitle),
    fxMapRow(SEL_COMMAND, FXQWizardDialog::ID_PAGE_DESCRIPTION, &FXQWizardDialog::onPageDescription),
    fxMapRow(SEL_COMMAND, FXQWizardDialog::ID_MENU_COMMAND, &FXQWizardDialog::onCmdMenu),
    fxMapRange(SEL_UPDATE, FXQWizardDialog::ID_ITEM_FIRST, FXQWizardDialog::ID_ITEM_LAST,
               &FXQWizardDialog::onItemUpdateMsg),
    fxMapRange(SEL_COMMAND, FXQWizardDialog::ID_ITEM_FIRST, FXQWizardDialog::ID_ITEM_LAST,
               &FXQWizardDialog::onItemCommandMsg),
    fxMapRange(SEL_CHANGED, FXQWizardDialog::ID_ITEM_FIRST, FXQWizardDialog::ID_ITEM_LAST,
               &FXQWizardDialog::onItemChangedMsg),
};

const FXMapEntry kWizardButtonMap[] = {
    fxMapRow(SEL_UPDATE, 0, &FXButton::onUpdate),
};

FXWString wizard_text(const char16_t* text) { return text ? FXWString(text) : FXWString(); }

// The buttons' captions, measured once for one shared width.
const char16_t* wizard_caption(int which) {
    // Back, Cancel and Next, plus the two captions updateHeader can put on Next in place of its
    // usual one. Measuring all five up front lets the caption change later without the button
    // needing a new width.
    switch (which) {
        case 0: return Processor::message_text(1758);
        case 1: return Processor::message_text(1761);
        case 2: return Processor::message_text(1757);
        case 3: return Processor::message_text(1762);
        default: return Processor::message_text(1759);
    }
}

constexpr uint32_t kButtonOptions = 0x6100;
constexpr uint32_t kNextOptions = 0xc006100;

}  // namespace

FX_CLASS_RECORD(FXQWizardButton, FXButton, kWizardButtonMap, 0)

FXQWizardButton::FXQWizardButton(FXWindow* parent, const FXWString& text, FXObject* target, uint32_t selector,
                                 uint32_t options)
    : FXButton(parent, text, nullptr, target, selector, options, 0, 0, 0, 0, 2, 2, 2, 2) {}

// The wish is noted even while the button is locked, and unlock carries it out. Enabling during a
// page change therefore is not lost, and does not open the button too early.
void FXQWizardButton::enable() {
    enableState |= WANTED;
    if (!(enableState & LOCKED)) FXButton::enable();
}

void FXQWizardButton::disable() {
    enableState &= ~WANTED;
    FXButton::disable();
}

void FXQWizardButton::lock() {
    enableState |= LOCKED;
    FXButton::disable();
}

// Applies the last wish made: lock, enable, unlock ends enabled, while lock, disable, unlock ends
// disabled.
void FXQWizardButton::unlock() {
    enableState &= ~LOCKED;
    if (enableState & WANTED) FXButton::enable();
}

FX_ABSTRACT_CLASS_RECORD(FXQWizardDialog, FXDialogBox, kWizardDialogMap, std::size(kWizardDialogMap))

// The dialog box gets the options without the navigation buttons' bits,
// which the wiper passes in the dialog options.
FXQWizardDialog::FXQWizardDialog(FXApp* app, const FXWString& caption, FXIcon* side, FXIcon* header, FXIcon* side2,
                                 const FXWString& wizardTitle, const FXWString& wizardDescription,
                                 uint32_t buttonOptions, uint32_t dialogOptions, int32_t x, int32_t y, int32_t w,
                                 int32_t h, int32_t hspacing, int32_t vspacing)
    : FXDialogBox(app, caption, dialogOptions & ~WIZARD_BUTTONS, x, y, w, h, 0, 0, 0, 0, hspacing, vspacing),
      sideImage(side), headerImage(header), sideImage2(side2), title(wizardTitle), description(wizardDescription) {
    buildLayout((buttonOptions | dialogOptions) & WIZARD_BUTTONS, dialogOptions);
}

FXQWizardDialog::FXQWizardDialog(FXWindow* owner, const FXWString& caption, FXIcon* side, FXIcon* header,
                                 FXIcon* side2, const FXWString& wizardTitle, const FXWString& wizardDescription,
                                 uint32_t buttonOptions, uint32_t dialogOptions, int32_t x, int32_t y, int32_t w,
                                 int32_t h, int32_t hspacing, int32_t vspacing)
    : FXDialogBox(owner, caption, dialogOptions & ~WIZARD_BUTTONS, x, y, w, h, 0, 0, 0, 0, hspacing, vspacing),
      sideImage(side), headerImage(header), sideImage2(side2), title(wizardTitle), description(wizardDescription) {
    buildLayout((buttonOptions | dialogOptions) & WIZARD_BUTTONS, dialogOptions);
}

// Builds the button row, the two layouts and the header, or, for an embedded wizard, makes no
// widgets at all and points at those of its parent. currentId starts at kNoPage, so the first Next
// has no page to leave and adds nothing to the history.
void FXQWizardDialog::buildLayout(uint32_t navigation, uint32_t dialogOptions) {
    activeDialog = this;
    pageCount = 0;
    currentId = kNoPage;
    sectionHeadId = -1;
    if (dialogOptions & WIZARD_EMBEDDED) {
        auto* parent = dynamic_cast<FXQWizardDialog*>(getOwner());
        if (!parent) fxfatal("FXQWizardDialog::buildLayout: an embedded wizard needs a wizard as its owner");
        parentWizard = parent;
        // These pointers are copied once, so the parent must have built its own layout before the
        // embedded wizard is constructed. releaseFromParent clears them again when the parent goes
        // first.
        cancelButton = parent->cancelButton;
        nextButton = parent->nextButton;
        backButton = parent->backButton;
        helpButton = parent->helpButton;
        headerFrame = parent->headerFrame;
        layoutSwitcher = parent->layoutSwitcher;
        sideImageLabel = parent->sideImageLabel;
        fullLayout = parent->fullLayout;
        normalLayout = parent->normalLayout;
        headerTextColumn = parent->headerTextColumn;
        sideColumn = parent->sideColumn;
        headerRow = parent->headerRow;
        titleView = parent->titleView;
        descriptionView = parent->descriptionView;
        headerImageLabel = parent->headerImageLabel;
        sideImage2Label = parent->sideImage2Label;
        return;
    }
    FXComposite* buttonParent = this;
    if (dialogOptions & WIZARD_GRIP) {
        auto* bottom = new FXHorizontalFrame(this, 0x401, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
        new FXDragCorner(bottom);
        buttonParent = bottom;
    }
    auto* row = new FXHorizontalFrame(buttonParent, 5, 0, 0, 0, 0, 10, 10, 4, 4);
    // The key given here (1 Cancel, 2 Next, 3 Back, 4 Help) is what updateHeader uses later to
    // change a button's tip, so the two places must agree.
    auto button = [&](uint32_t id, const char16_t* caption, int32_t key, int32_t tip, uint32_t options) {
        auto* made = new FXQWizardButton(row, wizard_text(caption), this, id, options);
        setWindowData(key, made, tip);
        return made;
    };
    if ((navigation & WIZARD_HELP) && getApp()->hasAppString())
        helpButton = button(ID_HELP_BUTTON, Processor::message_text(1760), 4, 1270, kButtonOptions);
    if (navigation & WIZARD_BACK) {
        new FXPacker(row, 0x300, 0, 0, 10, 10, 2, 2, 2, 2);
        backButton = button(ID_BACK_BUTTON, Processor::message_text(1757), 3, 1267, kButtonOptions);
    }
    if (navigation & WIZARD_NEXT) nextButton = button(ID_NEXT_BUTTON, Processor::message_text(1761), 2, 1271, kNextOptions);
    if (navigation & WIZARD_CANCEL) {
        new FXPacker(row, 0x300, 0, 0, 10, 10, 2, 2, 2, 2);
        cancelButton = button(ID_CANCEL_BUTTON, Processor::message_text(1758), 1, 1268, kButtonOptions);
    }
    new FXHorizontalSeparator(this, 0x8401, 0, 0, 0, 0, 1, 1, 0, 0);
    layoutSwitcher = new FXSwitcher(this, 0xc00);
    // The order of the switcher's children counts: the full layout is child 0 and the normal one
    // child 1, and updateHeader selects them by these numbers.
    fullLayout = new FXHorizontalFrame(layoutSwitcher, 0xc00, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    sideColumn = new FXVerticalFrame(fullLayout, 0x3800);
    sideImageLabel = new FXLabel(sideColumn, FXWString(), sideImage, 0x400);
    sideImage2Label = new FXLabel(sideColumn, FXWString(), sideImage2, 0x18);
    normalLayout = new FXVerticalFrame(layoutSwitcher, 0xc00);
    headerFrame = new FXQGradientFrame(normalLayout, 0x100400, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    headerFrame->setColor(0xffa05446);
    headerFrame->setBackColor(0xffd78778);
    headerRow = new FXHorizontalFrame(headerFrame, 0x400, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
    headerTextColumn = new FXVerticalFrame(headerRow, 0x400, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    titleView = new FXQTextView(headerTextColumn, nullptr, 0, 0x250400);
    titleView->setDefaultTextColor(0xfffffafa);
    descriptionView = new FXQTextView(headerTextColumn, nullptr, 0, 0x250420);
    descriptionView->setDefaultTextColor(0xfffff0f0);
    headerImageLabel = new FXLabel(headerRow, FXWString(), headerImage, 4, 0, 0, 0, 0, 2, 2, 2, 2);
    if (!getOwner()) getApp()->setMainWindow(this);
}

// An embedded wizard and its parent may go in either order: each tells the
// other, so that neither reaches the other's memory or frames afterwards.
FXQWizardDialog::~FXQWizardDialog() {
    for (auto& record : pages)
        if (record->kind == 2 && record->subWizard) record->subWizard->releaseFromParent();
    if (parentWizard) parentWizard->forgetSubWizard(this);
    deletePages();
    for (auto& record : pages) {
        // The dialog owns the item chain of a kind 0 record unless PAGE_BORROWED_ITEMS is set. The
        // chains go after deletePages, since the pages were given these items as their root.
        if (record->kind == 0 && !(record->flags & PAGE_BORROWED_ITEMS)) FXQWizardBaseItem::deleteChain(record->rootItem);
        record->rootItem = nullptr;
    }
    pages.clear();
    history.clear();
    if (!getOwner() && getApp()->getMainWindow() == this) getApp()->setMainWindow(nullptr);
}

// Deletes the pages for good, hidden ones included, without the leaving hooks. Each page hears
// ID_DESTROYING while it is still whole, and the dialog's target is cleared first if it is that
// page, so no later message goes to freed memory.
void FXQWizardDialog::deletePages() {
    for (auto& record : pages) {
        if (record->page) {
            record->page->dispatchMessage(this, fxsel(SEL_COMMAND, FXQWizardPage::ID_DESTROYING), nullptr);
            if (getTarget() == record->page) setTarget(nullptr);
            delete record->page;
            record->page = nullptr;
        }
        delete record->host;
        record->host = nullptr;
    }
}

// Called by the parent's destructor. Nested sub-wizards let go first, because they stand in the
// same borrowed frames; then the pages are deleted and this dialog is left without a parent.
void FXQWizardDialog::releaseFromParent() {
    for (auto& record : pages)
        if (record->kind == 2 && record->subWizard) record->subWizard->releaseFromParent();
    // The frames stand in the parent's layouts, still whole at this point.
    deletePages();
    parentWizard = nullptr;
    activeDialog = this;
    // The parent deletes the widgets themselves. The null checks before using a button or header
    // widget elsewhere rely on these pointers being cleared.
    cancelButton = nextButton = backButton = helpButton = nullptr;
    headerFrame = nullptr;
    layoutSwitcher = nullptr;
    sideImageLabel = sideImage2Label = headerImageLabel = nullptr;
    fullLayout = nullptr;
    normalLayout = headerTextColumn = sideColumn = nullptr;
    headerRow = nullptr;
    titleView = descriptionView = nullptr;
}

// Counterpart of releaseFromParent for a sub-wizard that goes first. Both places that may still
// point at it are cleared: the page records and activeDialog, which would otherwise receive the
// next button command.
void FXQWizardDialog::forgetSubWizard(FXQWizardDialog* sub) {
    for (auto& record : pages)
        if (record->subWizard == sub) record->subWizard = nullptr;
    if (activeDialog == sub) activeDialog = this;
}

// The first call fixes the shared button width and then shows the first page by sending itself a
// Next. The created state is read before the base class changes it. An embedded wizard does
// nothing here, as its parent's window carries it.
void FXQWizardDialog::create() {
    const bool first = !created();
    if (parentWizard) return;
    if (first && !buttonsMeasured) {
        buttonsMeasured = true;
        FXQWizardButton probe(this, FXWString(), nullptr, 0, kButtonOptions);
        int32_t widest = 0;
        for (int which = 0; which < 5; ++which) {
            probe.setText(wizard_text(wizard_caption(which)));
            widest = std::max(widest, probe.getDefaultWidth());
        }
        // The widest caption plus 10, but at least 70: a widest of 48 gives 70, one of 81 gives
        // 91.
        const int32_t width = std::max(widest + 10, 70);
        for (FXQWizardButton* b : {cancelButton, nextButton, backButton, helpButton})
            if (b) b->setWidth(width);
    }
    FXDialogBox::create();
    if (first) {
        dispatchMessage(this, fxsel(SEL_COMMAND, ID_NEXT_BUTTON), nullptr);
        recalc();
    }
}

// Takes a page off the screen. A normal leave runs the hooks first and merely hides a PAGE_KEEP
// page, so that it comes back with its state; with destroying set the hooks are skipped and kept
// pages go too. A record held by a sub-wizard is left to that wizard.
void FXQWizardDialog::leavePage(pageInfo* record, bool destroying) {
    if (!record || !record->page) return;
    if (record->kind == 2 && record->subWizard) return;
    if (!destroying) {
        beforeLeavePage(currentId);
        record->page->dispatchMessage(this, fxsel(SEL_COMMAND, FXQWizardPage::ID_LEAVING), nullptr);
        if (record->flags & PAGE_KEEP) {
            if (record->host) record->host->hide();
            return;
        }
    }
    record->page->dispatchMessage(this, fxsel(SEL_COMMAND, FXQWizardPage::ID_DESTROYING), nullptr);
    FXPacker* host = record->host;
    FXQWizardPage* page = record->page;
    // Cleared before anything is destroyed, so that code reached from host->destroy() does not
    // find a page that is half gone.
    record->host = nullptr;
    record->page = nullptr;
    // The host goes before the page because showPage made the page the host's target.
    if (host) {
        host->destroy();
        delete host;
    }
    delete page;
    if (getTarget() == page) setTarget(nullptr);
}

void FXQWizardDialog::destroyPages() {
    for (auto& record : pages) {
        if (record->kind == 2 && record->subWizard) record->subWizard->destroyPages();
        if (record->page) leavePage(record.get(), true);
    }
}

// Showing kFinished first gives the current page a normal leave with its hooks; destroyPages then
// removes what is left, mainly pages kept hidden. An embedded wizard has no window of its own, so
// the base class is not called for it.
void FXQWizardDialog::destroy() {
    if (created() || parentWizard) {
        if (currentId != kFinished) showPage(kFinished);
        destroyPages();
    }
    if (!parentWizard) FXDialogBox::destroy();
}

void FXQWizardDialog::show() {
    if (parentWizard)
        parentWizard->show();
    else
        FXDialogBox::show();
}

void FXQWizardDialog::hide() {
    if (parentWizard)
        parentWizard->hide();
    else
        FXDialogBox::hide();
}

// A pane of the dialog's own: the shared one serves every window and would
// keep the command, aimed at this dialog, after the dialog is gone. The
// top window deletes a pane that is not the shared one when it is destroyed.
FXPopup* FXQWizardDialog::getWindowMenu() {
    FXWindow* root = getApp()->getRootWindow();
    if (!root) return nullptr;
    auto* menu = new FXMDIMenu(root, FXRootMDIClient::of(getApp()));
    new FXMenuSeparator(menu);
    // Arrives at onCmdMenu, which calls the onMenuCommand hook.
    new FXMenuCommand(menu, wizard_text(Processor::message_text(0)), nullptr, this, ID_MENU_COMMAND);
    return menu;
}

// Stores a copy without host and page, since widgets belong to the dialog that made them. The
// rootItem pointer is copied as it is, so for a kind 0 record the item chain passes to this dialog
// unless PAGE_BORROWED_ITEMS is set. If two records have the same id, findPage returns the one
// added first.
void FXQWizardDialog::addPage(const pageInfo& record) {
    auto copy = std::make_unique<pageInfo>(record);
    copy->host = nullptr;
    copy->page = nullptr;
    if (copy->id > highestId) highestId = copy->id;
    pages.push_back(std::move(copy));
    ++pageCount;
}

// An embedded wizard just remembers the image; the label belongs to the parent and keeps its own.
// The two setters below work the same way.
void FXQWizardDialog::setSideImage(FXIcon* image) {
    sideImage = image;
    if (!parentWizard && sideImageLabel) sideImageLabel->setIcon(image);
}

void FXQWizardDialog::setHeaderImage(FXIcon* image) {
    headerImage = image;
    if (!parentWizard && headerImageLabel) headerImageLabel->setIcon(image);
}

void FXQWizardDialog::setSideImage2(FXIcon* image) {
    sideImage2 = image;
    if (!parentWizard && sideImage2Label) sideImage2Label->setIcon(image);
}

void FXQWizardDialog::setHeaderColors(FXColor gradient, FXColor back) {
    if (!headerFrame) return;
    headerFrame->setColor(gradient);
    headerFrame->setBackColor(back);
}

void FXQWizardDialog::setHeaderTextColor(FXColor colour) {
    if (titleView) titleView->setDefaultTextColor(colour);
    if (descriptionView) descriptionView->setDefaultTextColor(colour);
}

FXQWizardPage* FXQWizardDialog::currentPage() {
    pageInfo* record = findPage(currentId);
    return record ? record->page : nullptr;
}

void FXQWizardDialog::refreshCurrentPage() {
    if (FXQWizardPage* page = currentPage()) page->dispatchMessage(this, fxsel(SEL_CHANGED, 0), nullptr);
}

// Saves the wanted state of Next, not the visible one, so a lock in force does not count as
// disabled. There is one saved value: calls must come in pairs with endBusy and must not be
// nested.
void FXQWizardDialog::beginBusy() {
    savedNextEnabled = nextButton && (nextButton->enableState & FXQWizardButton::WANTED);
    getApp()->beginWaitCursor();
    if (nextButton) nextButton->disable();
}

void FXQWizardDialog::endBusy() {
    getApp()->endWaitCursor();
    if (nextButton && savedNextEnabled) nextButton->enable();
}

// With a highestId of 3, page 2 leads to 3 and page 3 to kFinished. Gaps are left to
// nextValidPage.
int32_t FXQWizardDialog::nextPageId(int32_t id) { return id < highestId ? id + 1 : kFinished; }

// An ordinary page goes back to the last history entry. A section head jumps over its section:
// with the history 1 (no section), 10 (head and member), 11 (member) and 10 current again, entry
// 11 is passed as a member, 10 as the page itself, and the answer is 1. Another head on the way
// also stops the walk.
int32_t FXQWizardDialog::prevPageId(int32_t id) {
    if (history.empty()) return kNoPage;
    pageInfo* record = findPage(id);
    if (!record || !(record->flags & PAGE_SECTION_HEAD)) return history.back().requestedId;
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        if (!(entry->flags & PAGE_SECTION_MEMBER)) return entry->requestedId;
        if ((entry->flags & PAGE_SECTION_HEAD) && entry->requestedId != id) return entry->requestedId;
    }
    // Every entry belongs to the section: back to where the walk began.
    return history.front().requestedId;
}

// Hook that lets several ids share one record. findPage looks up the mapped id but notes the one
// asked for, and the history keeps the latter.
int32_t FXQWizardDialog::mapPageId(int32_t id) { return id; }
void FXQWizardDialog::onFinish() {}
void FXQWizardDialog::onMenuCommand() {}
FXApp* FXQWizardDialog::getWizardApp() { return getApp(); }
FXWString FXQWizardDialog::getAuxString() { return FXWString(); }
long FXQWizardDialog::onItemUpdate(FXObject*, int32_t, void*) { return 1; }
long FXQWizardDialog::onItemCommand(FXObject*, int32_t, void*) { return 1; }
long FXQWizardDialog::onItemChanged(FXObject*, int32_t, void*) { return 1; }
// Hook asked by onNext about the page to come. A positive answer accepts it, 0 stays on the
// current page and a negative one redirects: -7 means try page 7.
int32_t FXQWizardDialog::validatePage(int32_t) { return 1; }
int32_t FXQWizardDialog::canGoBack(int32_t) { return 1; }
void FXQWizardDialog::beforeShowPage(int32_t) {}
void FXQWizardDialog::beforeLeavePage(int32_t) {}
void FXQWizardDialog::afterShowPage(int32_t) {}
int32_t FXQWizardDialog::canClose() { return 1; }
int32_t FXQWizardDialog::canFinish() { return 1; }

// Not a pure lookup: it writes the id asked for into the record's requestedId. The pointer stays
// valid when pages are added, because the list holds the records by unique_ptr. Returns null when
// no record fits.
FXQWizardDialog::pageInfo* FXQWizardDialog::findPage(int32_t id) {
    const int32_t mapped = mapPageId(id);
    for (auto& record : pages)
        if (record->id == mapped) {
            record->requestedId = id;
            return record.get();
        }
    return nullptr;
}

// A start of 0 means the page after the current one; any other value is tried itself first. With
// records 3 and 5 and page 3 current, it tries 4, finds no record and returns 5. Running out of
// ids gives kFinished.
int32_t FXQWizardDialog::nextValidPage(int32_t start) {
    int32_t c = start == 0 ? nextPageId(currentId) : start;
    // Ids run up to highestId, so the walk ends; the bound guards overrides.
    for (int32_t steps = 0; c != kFinished && !findPage(c); ++steps) {
        if (steps > 10001) return kFinished;
        c = nextPageId(c);
    }
    return c;
}

// Keeps the buttons dead while pages change, yet pages may go on enabling and disabling them; the
// wishes take effect at unlockButtons. The lock is a bit, not a count, so each way out of a
// handler after this call has to unlock.
void FXQWizardDialog::lockButtons() {
    for (FXQWizardButton* b : {cancelButton, nextButton, backButton, helpButton})
        if (b) b->lock();
}

void FXQWizardDialog::unlockButtons() {
    for (FXQWizardButton* b : {cancelButton, nextButton, backButton, helpButton})
        if (b) b->unlock();
}

namespace {

// Without a page nobody objects, so the answer is 1; otherwise 0 from the page refuses the step.
long wizard_ask_page(FXObject* page, FXObject* sender, uint32_t id) {
    return page ? page->dispatchMessage(sender, fxsel(SEL_COMMAND, id), nullptr) : 1;
}

}  // namespace

// The return value is a signal between nested wizards. Non-zero means the command was dealt with,
// even if the page refused to move; 0 means this wizard has reached its end. A parent that gets 0
// from its sub-wizard takes over as the active dialog and moves on to its own next page.
long FXQWizardDialog::onNext(FXObject*, FXSelector, void*) {
    if (activeDialog && activeDialog != this) {
        if (activeDialog->dispatchMessage(this, fxsel(SEL_COMMAND, ID_NEXT_BUTTON), nullptr)) return 1;
        activeDialog = this;
    }
    if (getTarget() && !wizard_ask_page(getTarget(), this, FXQWizardPage::ID_CAN_GO_NEXT)) return 1;
    lockButtons();
    int32_t d = 0;
    std::vector<int32_t> tried;
    for (;;) {
        d = nextValidPage(d);
        // Just the outermost wizard finishes here. An embedded one goes on through the loop with
        // kFinished, shows it, which leaves its last page, and returns 0 to its parent.
        if (d == kFinished && !parentWizard) {
            if (!canFinish()) {
                unlockButtons();
                return 1;
            }
            // Leaves the last page first, so its leaving hook and message have run before
            // onFinish.
            showPage(kFinished);
            onFinish();
            if (getOwner())
                FXDialogBox::onCmdAccept(this, fxsel(SEL_COMMAND, ID_ACCEPT), nullptr);
            else
                onClose(this, fxsel(SEL_CLOSE, 0), nullptr);
            unlockButtons();
            return 0;
        }
        // A redirect back to a page already tried would never end: stay.
        for (int32_t seen : tried)
            if (seen == d) {
                unlockButtons();
                return 1;
            }
        tried.push_back(d);
        getApp()->beginWaitCursor();
        const int32_t rc = validatePage(d);
        getApp()->endWaitCursor();
        if (rc == 0) {
            unlockButtons();
            return 1;
        }
        // The redirect goes through nextValidPage again, so with -7 and no record 7 the next
        // existing page is tried.
        if (rc < 0) {
            d = -rc;
            continue;
        }
        break;
    }
    if (currentId != kNoPage && currentId != kFinished) {
        if (pageInfo* record = findPage(currentId)) {
            // The history gets a copy without the widget pointers, because showPage below may
            // delete that page and its host.
            pageInfo entry = *record;
            entry.host = nullptr;
            entry.page = nullptr;
            entry.requestedId = currentId;
            // A section head opens its section, a member leaves the current one as it is, and a
            // page with neither flag ends it. The entry records the result, so that onBack can
            // restore it.
            if (record->flags & PAGE_SECTION_HEAD)
                sectionHeadId = currentId;
            else if (!(record->flags & PAGE_SECTION_MEMBER))
                sectionHeadId = -1;
            entry.sectionHead = sectionHeadId;
            history.push_back(std::move(entry));
        }
    }
    getApp()->beginWaitCursor();
    showPage(d);
    getApp()->endWaitCursor();
    unlockButtons();
    return currentId != kFinished;
}

// Here the page is asked before the sub-wizard, which then gets the first chance to step back. It
// answers 0 when its own history is empty, and this dialog goes back itself.
long FXQWizardDialog::onBack(FXObject*, FXSelector, void*) {
    if (getTarget() && !wizard_ask_page(getTarget(), this, FXQWizardPage::ID_CAN_GO_BACK)) return 1;
    if (activeDialog && activeDialog != this &&
        activeDialog->dispatchMessage(this, fxsel(SEL_COMMAND, ID_BACK_BUTTON), nullptr))
        return 1;
    lockButtons();
    activeDialog = this;
    if (history.empty()) {
        // Back at kNoPage, an embedded wizard starts afresh: showPage in the parent sees this
        // state and enters it with Next rather than Back.
        if (parentWizard) showPage(kNoPage);
        unlockButtons();
        return 0;
    }
    const int32_t t = prevPageId(currentId);
    // Keep what goes, so that a refused Back leaves the path as it was.
    std::vector<pageInfo> removed;
    const int32_t savedHead = sectionHeadId;
    // Takes off everything down to and including the target, which becomes the current page again.
    // With the history 1, 2, 3 and t = 2, the history keeps 1 and removed holds 3, 2; a refusal
    // puts them back in reverse, as 2, 3.
    while (!history.empty()) {
        removed.push_back(std::move(history.back()));
        history.pop_back();
        if (removed.back().requestedId == t) break;
    }
    sectionHeadId = history.empty() ? -1 : history.back().sectionHead;
    if (canGoBack(t)) {
        // The page being left may have disabled Next; the page returned to starts with it enabled.
        if (nextButton) nextButton->enable();
        showPage(t);
        unlockButtons();
        return 1;
    }
    for (auto entry = removed.rbegin(); entry != removed.rend(); ++entry) history.push_back(std::move(*entry));
    sectionHeadId = savedHead;
    unlockButtons();
    return 1;
}

// With an owner the dialog ends as cancelled; without one this is the same as closing, which
// canClose may still refuse.
long FXQWizardDialog::onCancel(FXObject*, FXSelector, void*) {
    if (getTarget() && !wizard_ask_page(getTarget(), this, FXQWizardPage::ID_CAN_CANCEL)) return 1;
    if (getOwner())
        FXDialogBox::onCmdCancel(this, fxsel(SEL_COMMAND, ID_CANCEL), nullptr);
    else
        onClose(this, fxsel(SEL_CLOSE, 0), nullptr);
    return 1;
}

// Also the end of a finished wizard without an owner. The page may take the message over by
// answering non-zero, and canClose may refuse. The dialog is then hidden, not deleted, after the
// modal loop is told to stop with 0.
long FXQWizardDialog::onClose(FXObject*, FXSelector, void*) {
    if (getTarget() && getTarget()->dispatchMessage(this, fxsel(SEL_CLOSE, getSelector()), nullptr)) return 1;
    if (!canClose()) return 1;
    getApp()->stopModal(this, 0);
    hide();
    return 1;
}

long FXQWizardDialog::onHelp(FXObject* sender, FXSelector selector, void* data) {
    if (activeDialog && activeDialog != this) return activeDialog->dispatchMessage(sender, selector, data);
    if (getTarget() && !wizard_ask_page(getTarget(), this, FXQWizardPage::ID_CAN_HELP)) return 1;
    return FXShell::onCmdHelp(sender, selector, data);
}

long FXQWizardDialog::onQueryHelpTopic(FXObject* sender, FXSelector selector, void* data) {
    if (activeDialog && activeDialog != this) return activeDialog->dispatchMessage(sender, selector, data);
    pageInfo* record = findPage(currentId);
    // A topic of 0 means the page has none, and the base class answers instead.
    if (record && record->helpTopic) return record->helpTopic;
    return FXShell::onQueryHelpTopic(sender, selector, data);
}

long FXQWizardDialog::onQueryWindowData(FXObject*, FXSelector, void*) { return getWindowData(this); }

// updateHeader sends this when the record has no title, with data pointing to the empty string
// that the page may fill in.
long FXQWizardDialog::onPageTitle(FXObject* sender, FXSelector selector, void* data) {
    if (activeDialog && activeDialog != this) return activeDialog->dispatchMessage(sender, selector, data);
    return getTarget() ? getTarget()->dispatchMessage(this, selector, data) : 0;
}

long FXQWizardDialog::onPageDescription(FXObject*, FXSelector selector, void* data) {
    return getTarget() ? getTarget()->dispatchMessage(this, selector, data) : 0;
}

long FXQWizardDialog::onCmdMenu(FXObject*, FXSelector, void*) {
    onMenuCommand();
    return 1;
}

// The hook receives the current page's id, not the selector with the item's id; the two handlers
// below do the same.
long FXQWizardDialog::onItemUpdateMsg(FXObject* sender, FXSelector, void* data) {
    return onItemUpdate(sender, currentId, data);
}

long FXQWizardDialog::onItemCommandMsg(FXObject* sender, FXSelector, void* data) {
    return onItemCommand(sender, currentId, data);
}

long FXQWizardDialog::onItemChangedMsg(FXObject* sender, FXSelector, void* data) {
    return onItemChanged(sender, currentId, data);
}

// Leaves the current page and shows the given one; the same id again does nothing. The old page is
// left while currentId still names it, since leavePage passes that id to beforeLeavePage. kNoPage
// and kFinished are states without a page, so for them the work ends after leaving.
void FXQWizardDialog::showPage(int32_t id) {
    if (id == currentId) return;
    if (pageInfo* leaving = findPage(currentId)) leavePage(leaving, false);
    currentId = id;
    if (id == kNoPage || id == kFinished) return;
    pageInfo* record = findPage(id);
    if (!record) return;
    if (record->kind == 2 && record->subWizard) {
        FXQWizardDialog* sub = record->subWizard;
        activeDialog = sub;
        // A sub-wizard not yet started is entered with Next and shows its first page. One that was
        // run to its end stands at kFinished, and Back brings up the last page of its own history.
        sub->dispatchMessage(this, fxsel(SEL_COMMAND, sub->currentId == kNoPage ? ID_NEXT_BUTTON : ID_BACK_BUTTON),
                             nullptr);
        return;
    }
    activeDialog = this;
    // Pages are built when first needed. A page that was kept hidden by PAGE_KEEP is shown again
    // instead.
    if (!record->page) {
        FXComposite* area = (record->flags & PAGE_FULL_LAYOUT) ? static_cast<FXComposite*>(fullLayout)
                                                               : static_cast<FXComposite*>(normalLayout);
        if (!area) return;
        record->host = new FXPacker(area, 0xc00, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
        // May be null when the page cannot be made; the host stays, and the code below works with
        // it alone.
        record->page = createPage(record);
        record->host->setTarget(record->page);
    } else if (record->host) {
        record->host->show();
    }
    // Return on a page is Next's, whatever took the default on the page
    // shown before; the page's chosen widget takes the focus.
    if (nextButton) nextButton->setDefault(1);
    FXWindow* focus = record->page ? record->page->getInitialFocus() : record->host->findDefaultWindow();
    if (focus) focus->dispatchMessage(this, fxsel(SEL_FOCUS_SELF, 0), nullptr);
    beforeShowPage(currentId);
    // The target must be set before updateHeader, whose questions for a missing title or
    // description are passed on to it. From here on the page can also refuse Next, Back and
    // Cancel.
    setTarget(record->page);
    updateHeader(record);
    if (headerRow) headerRow->recalc();
    // An embedded wizard has no window of its own, so the parent's state decides as well.
    if (created() || (parentWizard && parentWizard->created())) record->host->create();
    afterShowPage(currentId);
    if (record->page) record->page->dispatchMessage(this, fxsel(SEL_COMMAND, FXQWizardPage::ID_SHOWN), nullptr);
    record->host->recalc();
}

// Makes the page object from its class record: kind 0 uses the built-in choose page, other kinds
// name their class. Returns null, with nothing left behind, when there is no class, when the class
// is not a page or when the page answers 0 to ID_CREATE.
FXQWizardPage* FXQWizardDialog::createPage(pageInfo* record) {
    const FXMetaClass* meta = record->kind == 0 ? &FXQWizardChoosePage::metaClass : record->pageClass;
    FXObject* made = meta ? meta->makeInstance() : nullptr;
    if (!made) return nullptr;
    auto* page = dynamic_cast<FXQWizardPage*>(made);
    if (!page) {
        delete made;
        return nullptr;
    }
    if (record->kind != 1) page->setRootItem(record->rootItem);
    page->setContext(record->context);
    // Lives on the stack, so the page must copy what it needs while it handles ID_CREATE. Page 3
    // gets the id ID_ITEM_FIRST + 3.
    FXQWizardPage::CreationRecord creation{
        this, record->id, record->host, this, static_cast<int32_t>(ID_ITEM_FIRST) + record->id, record->flags,
        record->extra};
    if (!page->dispatchMessage(this, fxsel(SEL_COMMAND, FXQWizardPage::ID_CREATE), &creation)) {
        delete page;
        return nullptr;
    }
    // The values stored in the record are applied after ID_CREATE has been handled, not before.
    for (const auto& [key, value] : record->itemData) page->changeItemData(key, value);
    return page;
}

// Sets title, description, colours, layout, captions and tips for the page. Empty texts are first
// asked for with a message to this dialog, which hands it to the page.
void FXQWizardDialog::updateHeader(pageInfo* record) {
    FXWString pageTitle = record->title;
    if (pageTitle.isEmpty()) dispatchMessage(this, fxsel(SEL_COMMAND, ID_PAGE_TITLE), &pageTitle);
    FXWString pageDescription = record->description;
    if (pageDescription.isEmpty()) dispatchMessage(this, fxsel(SEL_COMMAND, ID_PAGE_DESCRIPTION), &pageDescription);
    // Titles and descriptions are mark-up, so tags in them take effect. The bold tag needs no
    // closing one, as setText starts each text from the initial style.
    if (titleView) titleView->setText(FXWString(u"<bold>") + pageTitle);
    if (descriptionView)
        descriptionView->setText(FXWString(u"<indent value=3>") + pageDescription + FXWString(u"</indent>"));
    if (record->flags & PAGE_FULL_LAYOUT) {
        for (FXWindow* w : {static_cast<FXWindow*>(sideImageLabel), static_cast<FXWindow*>(sideImage2Label),
                            static_cast<FXWindow*>(sideColumn)})
            if (w) w->setBackColor(record->backColor);
        if (layoutSwitcher) layoutSwitcher->setCurrent(0);
    } else {
        for (FXWindow* w : {static_cast<FXWindow*>(headerImageLabel), static_cast<FXWindow*>(titleView),
                            static_cast<FXWindow*>(headerTextColumn), static_cast<FXWindow*>(descriptionView),
                            static_cast<FXWindow*>(headerRow)})
            if (w) w->setBackColor(record->backColor);
        if (layoutSwitcher) layoutSwitcher->setCurrent(1);
    }
    // buildLayout registered the button tips with the wizard that made the buttons, so an embedded
    // wizard has to change them there.
    FXShell* shell = parentWizard ? static_cast<FXShell*>(parentWizard) : static_cast<FXShell*>(this);
    if (cancelButton) {
        cancelButton->setText(wizard_text(Processor::message_text(1758)));
        shell->changeWindowData(1, 1268);
    }
    if (nextButton) {
        // The start caption wins if both flags are set. With neither, pages in the normal layout
        // and page 0 get the usual caption, while a full-layout page with another id keeps
        // whatever the page before it left.
        if (record->flags & PAGE_START_CAPTION) {
            nextButton->setText(wizard_text(Processor::message_text(1759)));
            shell->changeWindowData(2, 1269);
        } else if (record->flags & PAGE_FINISH_CAPTION) {
            nextButton->setText(wizard_text(Processor::message_text(1762)));
            shell->changeWindowData(2, 1273);
        } else if (!((record->flags & PAGE_FULL_LAYOUT) && record->id != 0)) {
            nextButton->setText(wizard_text(Processor::message_text(1761)));
            shell->changeWindowData(2, 1271);
        }
    }
    if (backButton) {
        // An embedded wizard on its first page can still go back if its parent has a history.
        // While the buttons are locked, this merely sets the wish that unlockButtons applies.
        const bool back = !history.empty() || (parentWizard && !parentWizard->history.empty());
        if (back)
            backButton->enable();
        else
            backButton->disable();
    }
}
